/*
 * Lines up walkers in front of a camera and compares the tints their nearest meshes are drawn with
 * against the looks they were given. The spawner is silenced first, so that only the placed
 * walkers are in the picture. After a settling wait the drawn tints are read back, distinct top
 * colours are counted and a capture is taken. With rendering on, the visible chest positions are
 * then written beside the picture, while walkers and camera still stand as they were captured.
 */
#include "src/npc/scenarios/npc_outfits_scenario.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/atomic_file.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/capture_director.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_ground.h"
#include "src/npc/npc_look.h"
#include "src/npc/npc_model_setup.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/scenarios/npc_sites.h"
#include "src/socle/captures_folder.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

// Picked by index modulo ten, so both rows show the same silhouettes in the same order and differ
// by seed: walker 13 is "lyceen" in the second row.
constexpr std::array<std::string_view, 10> SILHOUETTES = {"etudiante", "cadre", "retraitee", "lyceen", "mere",
                                                          "parka", "pere", "jeune_femme", "etudiant", "doudoune"};

// Applies roll, then pitch, then yaw. The first column is the camera's right and minus the third
// its view direction, from which run lays out the rows.
glm::mat3 camera_basis(double yaw_deg, double pitch_deg) {
    const glm::vec3 e = CaptureDirector::camera_rotation(yaw_deg, pitch_deg);
    return glm::mat3(glm::rotate(glm::mat4(1.0f), e.y, {0, 1, 0}) * glm::rotate(glm::mat4(1.0f), e.x, {1, 0, 0}) *
                     glm::rotate(glm::mat4(1.0f), e.z, {0, 0, 1}));
}

// Null without a model or without a mesh of that name; if several carry it, the last one visited
// is returned.
engine::MeshInstance3D* near_level(NPCBase& npc) {
    engine::MeshInstance3D* found = nullptr;
    if (npc.model) {
        NpcModelSetup::each_mesh(*npc.model, [&](engine::MeshInstance3D& m) {
            if (m.name() == "LOD0") found = &m;
        });
    }
    return found;
}

// The middle of the walker's chest as its skeleton stands now; nothing without the bone.
std::optional<glm::vec3> chest_of(NPCBase& npc) {
    engine::Skeleton3D* skeleton = npc.model ? NpcModelSetup::first_skeleton(*npc.model) : nullptr;
    // A missing skeleton and a missing bone both end as -1 and share one exit.
    const int bone = skeleton ? skeleton->find_bone(NpcOutfitsScenario::CHEST_BONE) : -1;
    if (bone < 0) return std::nullopt;
    // The bone's pose is relative to the skeleton, so the skeleton's own transform takes it into
    // the world.
    return skeleton->global_transform().xform(skeleton->bone_global_pose(bone).origin);
}

// Where a point shows in the camera's picture, as the picture check reads it (see the header);
// nothing behind the camera.
std::optional<glm::vec2> in_view(glm::vec3 world, const engine::Camera3D& camera) {
    const glm::vec3 seen = camera.global_transform().inverse().xform(world);
    // The camera looks along negative z, so this also drops points less than 0.1 m in front of it,
    // where the division below would blow up.
    if (seen.z > -0.1f) return std::nullopt;
    const float slope = std::tan(glm::radians(camera.settings().fov) * 0.5f);
    // Both axes share one scale and the picture's aspect is not applied. With a field of view of
    // 90° the slope is 1, and a point 2 m to the right and 4 m ahead gives x = 0.5. Points beyond
    // the picture's edge are not cut off here.
    return glm::vec2(seen.x, seen.y) / (-seen.z * slope);
}

// Whether another walker, nearer the camera, stands across the line of sight to `target`: the
// line passes within NpcOutfitsScenario::SIGHT_CLEAR of its vertical axis below its head.
bool hidden(const std::vector<engine::ObjectRef<NPCBase>>& people, const NPCBase& self, glm::vec3 eye, glm::vec3 target) {
    // Distances are measured on the ground plane; height is handled separately below.
    const glm::vec2 e(eye.x, eye.z), t(target.x, target.z);
    const float reach = glm::length(t - e);
    // Eye and target one above the other leave no direction to divide by.
    if (reach < 1e-3f) return false;
    for (const engine::ObjectRef<NPCBase>& ref : people) {
        const NPCBase* other = ref.get();
        if (!other || other == &self) continue;
        const glm::vec3 foot = other->global_position();
        const float along = glm::dot(glm::vec2(foot.x, foot.z) - e, (t - e) / reach);
        // Walkers behind the eye or farther than the target cannot cover it.
        if (along <= 0.0f || along >= reach) continue;
        const glm::vec2 nearest = e + (t - e) * (along / reach);
        // Height of the sight line above the other walker's feet. From an eye at 1.7 m to a chest
        // at 1.3 m, halfway along over level ground, it is 1.5 m; only a line lower than the head
        // top is blocked.
        const float height = eye.y + (target.y - eye.y) * (along / reach) - foot.y;
        if (glm::length(glm::vec2(foot.x, foot.z) - nearest) < NpcOutfitsScenario::SIGHT_CLEAR && height < NpcOutfitsScenario::HEAD_TOP) return true;
    }
    return false;
}

// Beside the capture, one line "a b" per walker whose chest is in view and not hidden behind
// another, for the picture check.
void write_chests(std::vector<engine::ObjectRef<NPCBase>>& people, const engine::Camera3D& camera) {
    std::string text;
    for (engine::ObjectRef<NPCBase>& ref : people) {
        NPCBase* npc = ref.get();
        if (!npc) continue;
        const std::optional<glm::vec3> chest = chest_of(*npc);
        // Walkers without a chest bone or standing behind another get no line, so the file may
        // hold fewer lines than there are walkers.
        if (!chest || hidden(people, *npc, camera.global_position(), *chest)) continue;
        if (const std::optional<glm::vec2> at = in_view(*chest, camera)) text += engine::format("%.5f %.5f\n", at->x, at->y);
    }
    const std::filesystem::path path = CapturesFolder::path() / (std::string("scenario_") + NpcOutfitsScenario::NAME + "_poitrines.txt");
    if (!engine::io::write_file_atomic(path, text, "NpcOutfitsScenario")) return;
    engine::log::report("PNJ_TENUES poitrines -> " + path.string());
}

}  // namespace

// The order matters: the place is built before ground heights are read, the walkers settle before
// their meshes are inspected, and they are freed only after the capture and the chest file.
engine::Task<void> NpcOutfitsScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    engine::ObjectRef<NPCSpawner> spawner(dynamic_cast<NPCSpawner*>(tree.registered(NPCSpawner::NODE_NAME)));
    const NpcSite& site = SITES[1];
    const glm::dvec2 xz = TerrainManager::gps_to_world(site.lon, site.lat);
    if (!co_await r._wait_area(xz, AREA, std::string(site.id))) co_return;
    const bool auto_spawn = spawner && spawner->auto_spawn;
    if (spawner) {
        // Spawning stops before the crowd is removed, so the spawner does not refill the place.
        spawner->auto_spawn = false;
        spawner->despawn_all();
    }
    if (!r._check(engine::World3D::current().render != nullptr, "moteur de rendu présent")) co_return;

    const glm::vec3 eye_ground(static_cast<float>(xz.x), 0.0f, static_cast<float>(xz.y));
    const auto terrain = static_cast<float>(TerrainManager::get_height_at({xz.x, 0.0, xz.y}));
    // The terrain height only gives a starting point 1 m up; the level used for the camera is the
    // one NpcGround finds from there.
    const float ground = static_cast<float>(NpcGround::height_at(eye_ground + glm::vec3(0.0f, terrain + 1.0f, 0.0f)));
    const glm::mat3 basis = camera_basis(site.yaw, -8.0);
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::Node* scene = tree.current_scene() ? tree.current_scene() : tree.root();
    engine::ObjectRef<engine::Camera3D> camera(scene->emplace_child<engine::Camera3D>("CameraTenues"));
    camera->set_global_transform({basis, glm::vec3(eye_ground.x, ground + 1.7f, eye_ground.z)});
    camera->make_current();
    glm::vec3 forward = -basis[2];
    // Flattened and normalised again because the camera is pitched; otherwise the row distances
    // would shrink and the rows would leave the level plane.
    forward = glm::normalize(glm::vec3(forward.x, 0.0f, forward.z));
    const glm::vec3 right(-forward.z, 0.0f, forward.x);

    // Two rows of ten, dressed as the spawner dresses its walkers (or all in the first one's look,
    // for the picture check's own test that it tells one look from many).
    const bool one_look = engine::os::UserArgs::current().has_flag(ONE_LOOK_FLAG);
    std::vector<engine::ObjectRef<NPCBase>> people;
    for (int i = 0; i < PEOPLE; ++i) {
        const std::string_view silhouette = SILHOUETTES[static_cast<size_t>(i) % SILHOUETTES.size()];
        const int row = i / 10;
        // The first row stands 7 m away from -4.5 to 4.5 m across; the second is 2.5 m farther and
        // shifted by half a metre, so it shows through the gaps. Walker 13 lands 9.5 m ahead and 1
        // m to the left.
        glm::vec3 at = eye_ground + forward * (7.0f + 2.5f * static_cast<float>(row)) +
                       right * (-4.5f + 1.0f * static_cast<float>(i % 10) + 0.5f * static_cast<float>(row));
        at.y = static_cast<float>(NpcGround::height_at(at + glm::vec3(0.0f, ground + 1.0f, 0.0f)));
        const std::string scene_path = "scenes/npcs/pnj_" + std::string(silhouette);
        // The same seed serves the spawn and the look, so each walker is drawn from its own
        // repeatable number.
        const uint64_t seed = SEED + static_cast<uint64_t>(i);
        NPCBase* npc = PedestrianScenes::spawn_facing(tree, at, eye_ground, scene_path, seed);
        // A walker that could not be placed is skipped here, which also makes the count check
        // against PEOPLE fail later.
        if (!r._check(npc && npc->model, engine::format("passant %d (%.*s) placé", i, static_cast<int>(silhouette.size()),
                                                          silhouette.data()))) {
            continue;
        }
        PedestrianProfile p;
        p.id = "passant_tenues";
        p.scene = scene_path;
        p.behaviour = "marche";
        npc->configure(NpcLook::dress(p, one_look ? NpcLook::make(SEED, SILHOUETTES[0]) : NpcLook::make(seed, silhouette)));
        npc->hold("ride");
        people.emplace_back(npc);
    }
    co_await r._wait_sim(SETTLE);

    // What the near levels are drawn with.
    std::vector<glm::vec4> tops;
    int matching = 0, checked = 0;
    for (engine::ObjectRef<NPCBase>& ref : people) {
        NPCBase* npc = ref.get();
        if (!npc || !npc->profile.look) continue;
        const engine::MeshInstance3D* lod = near_level(*npc);
        if (!r._check(lod && NpcModelSetup::drawn_as_body(*lod), engine::format("%s dessiné par parties", npc->name().c_str()))) continue;
        ++checked;
        bool same = true;
        for (const std::string_view region : NpcLook::REGIONS) {
            const std::optional<glm::vec4> tint = npc->profile.look->tint(region);
            // A region for which no drawn tint can be read counts as a mismatch, and one mismatch
            // is enough to reject the walker.
            const std::optional<glm::vec4> drawn = NpcModelSetup::drawn_tint(*lod, region);
            // A region the look leaves untinted shows the model's colour (alpha 0).
            same = same && drawn && (tint ? drawn->a > 0.0f && glm::length(glm::vec3(*tint) - glm::vec3(*drawn)) < SAME : drawn->a == 0.0f);
        }
        if (same) ++matching;
        if (const std::optional<glm::vec4> top = NpcModelSetup::drawn_tint(*lod, "haut"); top && top->a > 0.0f) {
            bool known = false;
            // A top within SAME of one already kept is the same colour. Untinted tops, with alpha
            // 0, never reach this list.
            for (const glm::vec4& t : tops) known = known || glm::length(glm::vec3(t) - glm::vec3(*top)) < SAME;
            if (!known) tops.push_back(*top);
        }
    }
    // Comparing matching with checked alone would pass at 0 of 0, hence the demand that all
    // walkers were checked.
    r._check(checked == PEOPLE && matching == checked,
             engine::format("couleurs des tenues dessinées comme leurs looks (%d sur %d)", matching, checked));
    r._check(static_cast<int>(tops.size()) >= TOP_COLOURS, engine::format("hauts de %d couleurs (%d voulues)", static_cast<int>(tops.size()), TOP_COLOURS));
    co_await r._capture(NAME);
    // Without rendering there is no picture for the positions to refer to.
    if (!engine::os::Machine::is_headless() && camera) write_chests(people, *camera.get());

    for (engine::ObjectRef<NPCBase>& p : people) {
        if (NPCBase* npc = p.get()) npc->queue_free();
    }
    if (spawner) spawner->auto_spawn = auto_spawn;
    if (camera) camera->queue_free();
    if (shown) shown->make_current();
}

}  // namespace game
