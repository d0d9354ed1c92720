/*
 * Stands the figures of a fixed table before a camera, fells the last one, lets the simulation
 * settle, then compares where the hands were drawn with where the props are. Table and checks are
 * tied by index: the entry at i in `FIGURES` becomes `people[i]`, and each check block picks its
 * figure by number. A figure that could not be placed leaves its slot empty, and its block is
 * skipped. The crowd is cleared first, and the automatic spawning and the camera in use are put
 * back at the end.
 */
#include "src/npc/scenarios/npc_props_scenario.h"

#include <array>
#include <cmath>
#include <string>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/bike/contracts/rider_pose.h"
#include "src/essais/capture_director.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_dropped_prop.h"
#include "src/npc/npc_ground.h"
#include "src/npc/npc_props.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/scenarios/npc_sites.h"
#include "src/profiles/content_policy.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

// `side` and `ahead` are measured on the ground from the point under the camera, so the camera's
// pitch does not change them.
struct Figure {
    const char* who;
    std::array<const char*, 3> props;  // nullptr past the last
    float side;                         // m right of the camera's line of sight
    float ahead;                        // m ahead of the camera
};

// The order matters: `run` reads entries 0, 2, 3 and 4 by number for its checks. The umbrella,
// entry 1, has no pose check and shows in the capture alone.
constexpr std::array<Figure, 5> FIGURES = {{
    {"téléphone", {"telephone", nullptr, nullptr}, -2.4f, 6.5f},
    {"parapluie", {"parapluie", nullptr, nullptr}, -1.2f, 7.5f},
    {"poussette", {"poussette", nullptr, nullptr}, 0.0f, 6.5f},
    {"chien", {"chien", "laisse", nullptr}, 1.4f, 7.5f},
    {"à terre", {"telephone", "cabas", nullptr}, 2.6f, 6.0f},
}};

// The product applies roll first, then pitch, then yaw. Pitch thus tilts about the camera's own
// level axis whatever the heading, and the horizon stays straight.
glm::mat3 camera_basis(double yaw_deg, double pitch_deg) {
    const glm::vec3 e = CaptureDirector::camera_rotation(yaw_deg, pitch_deg);
    return glm::mat3(glm::rotate(glm::mat4(1.0f), e.y, {0, 1, 0}) * glm::rotate(glm::mat4(1.0f), e.x, {1, 0, 0}) *
                     glm::rotate(glm::mat4(1.0f), e.z, {0, 0, 1}));
}

// Where a bone of `npc` was drawn last frame, in the world.
glm::vec3 drawn_bone(const NPCBase& npc, std::string_view bone) {
    // Reads the final pose, not the animated one, so that what the arm pose did to the hands is
    // part of the measure. The pedestrian must have a skeleton, which is checked before it enters
    // `people`.
    const int i = RiderPose::bone(*npc.skeleton, bone);
    return npc.skeleton->global_transform().xform(npc.skeleton->bone_final_pose(i).origin);
}

// For points kept in the skeleton's space, such as the arm pose's push targets.
glm::vec3 in_world(const NPCBase& npc, glm::vec3 skeleton_point) { return npc.skeleton->global_transform().xform(skeleton_point); }

}  // namespace

engine::Task<void> NpcPropsScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    ContentPolicy* policy = ContentPolicy::find(tree);
    if (!r._check(policy != nullptr, "règles du public disponibles")) co_return;
    engine::ObjectRef<NPCSpawner> spawner(dynamic_cast<NPCSpawner*>(tree.registered(NPCSpawner::NODE_NAME)));
    const NpcSite& site = SITES[1];
    const glm::dvec2 xz = TerrainManager::gps_to_world(site.lon, site.lat);
    // Nothing has been changed yet at this point, so leaving here needs no putting back.
    if (!co_await r._wait_area(xz, AREA, std::string(site.id))) co_return;
    const bool auto_spawn = spawner && spawner->auto_spawn;
    if (spawner) {
        // Switched off as the crowd is removed, so that no new walkers come into the picture or
        // among the five.
        spawner->auto_spawn = false;
        spawner->despawn_all();
    }

    // The camera on the square, looking across it.
    const glm::vec3 eye_ground(static_cast<float>(xz.x), 0.0f, static_cast<float>(xz.y));
    const auto terrain = static_cast<float>(TerrainManager::get_height_at({xz.x, 0.0, xz.y}));
    // The height is asked for from one metre above the terrain, because `eye_ground` itself lies
    // at y = 0.
    const float ground = static_cast<float>(NpcGround::height_at(eye_ground + glm::vec3(0.0f, terrain + 1.0f, 0.0f)));
    const glm::mat3 basis = camera_basis(site.yaw, PITCH);
    const glm::vec3 eye = glm::vec3(eye_ground.x, ground + static_cast<float>(EYE), eye_ground.z);
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::Node* scene = tree.current_scene() ? tree.current_scene() : tree.root();
    engine::ObjectRef<engine::Camera3D> camera(scene->emplace_child<engine::Camera3D>("CameraAccessoires"));
    camera->set_global_transform({basis, eye});
    camera->make_current();
    glm::vec3 forward = -basis[2];
    // The view is pitched down by 6°. Flattened and normalised, `forward` keeps the table's
    // distances true on the ground.
    forward = glm::normalize(glm::vec3(forward.x, 0.0f, forward.z));
    // The cross product of `forward` and up: looking along (0, 0, -1), right is (1, 0, 0).
    const glm::vec3 right(-forward.z, 0.0f, forward.x);

    // The five, facing the camera, held where they stand.
    std::array<engine::ObjectRef<NPCBase>, FIGURES.size()> people;
    // A copy, so the value survives the change of kind made for the blow.
    const std::string before = policy->kind();
    for (size_t i = 0; i < FIGURES.size(); ++i) {
        const Figure& f = FIGURES[i];
        glm::vec3 at = eye_ground + forward * f.ahead + right * f.side;
        // `at.y` is still 0 here, so adding `ground + 1` asks from one metre above the square's
        // level, and each figure gets the height of its own spot.
        at.y = static_cast<float>(NpcGround::height_at(at + glm::vec3(0.0f, ground + 1.0f, 0.0f)));
        NPCBase* npc = PedestrianScenes::spawn_facing(tree, at, eye_ground, PedestrianScenes::DEFAULT_SCENE, 7000 + i);
        // On failure the slot in `people` stays empty; the blocks below test for that, so one
        // missing figure does not stop the others.
        if (!r._check(npc && npc->skeleton, engine::format("passant « %s » placé", f.who))) continue;
        PedestrianProfile p;
        p.id = "passant_accessoires";
        p.behaviour = "marche";
        for (const char* prop : f.props) {
            // The red part grows with the index, from 0.15 for the first figure to 0.75 for the
            // fifth, which tells their props apart in the picture.
            if (prop) p.props.push_back({prop, glm::vec4(0.15f + 0.15f * static_cast<float>(i), 0.3f, 0.55f, 1.0f)});
        }
        npc->configure(p);
        npc->hold("ride");
        people[i] = npc;
    }
    if (NPCBase* felled = people[4].get()) {
        // Set before the blow, so that it is already there when the fall starts.
        felled->set_meta("stay_down", true);
        // The kind is changed for the blow alone and set back before the check, so the rest of the
        // scenario runs under the profile it started with.
        policy->set_kind("adulte");
        const std::string_view hit = felled->take_hit(nullptr, 2.2, glm::normalize(-forward));
        policy->set_kind(before);
        // `hit` is a string_view, which need not end in a null character, hence the explicit
        // length in the format.
        r._check(hit == "down", engine::format("coup de 2,2 : « %.*s »", static_cast<int>(hit.size()), hit.data()));
    }
    // The blocks below read poses and props as they are after this wait; measured any earlier, the
    // hands would not have reached their grips.
    co_await r._wait_sim(SETTLE);

    // What the skeletons were drawn with.
    if (NPCBase* caller = people[0].get(); caller && caller->prop("telephone")) {
        const glm::vec3 hand = drawn_bone(*caller, "RightHand");
        const float d = glm::length(caller->prop("telephone")->global_position() - hand);
        r._check(d < HAND_SLACK, engine::format("téléphone dans la main droite (%.3f m)", d));
    }
    if (NPCBase* pusher = people[2].get(); pusher && pusher->arm_pose) {
        // The targets come from the arm pose itself, in skeleton space; this measures how near the
        // drawn hands came to them.
        const float left = glm::length(drawn_bone(*pusher, "LeftHand") - in_world(*pusher, pusher->arm_pose->push_left));
        const float right_hand = glm::length(drawn_bone(*pusher, "RightHand") - in_world(*pusher, pusher->arm_pose->push_right));
        r._check(pusher->arm_pose->mode == NpcArmPose::Mode::PUSH && left < HAND_SLACK && right_hand < HAND_SLACK,
                 engine::format("mains sur la poussette (%.3f m, %.3f m)", left, right_hand));
    }
    if (NPCBase* walker = people[3].get(); walker && walker->arm_pose) {
        const engine::Node3D* leash = walker->arm_pose->leash.get();
        const engine::Node3D* collar = walker->arm_pose->leash_target.get();
        if (r._check(leash && collar, "laisse et collier")) {
            // The leash runs along its own z axis from 0 to 1, so its transform takes (0, 0, 1) to
            // the far end, whatever its length. Its origin is the end in the hand.
            const float end = glm::length(leash->global_transform().xform({0.0f, 0.0f, 1.0f}) - collar->global_position());
            const float start = glm::length(leash->global_position() - drawn_bone(*walker, "LeftHand"));
            r._check(end < LEASH_SLACK && start < LEASH_SLACK, engine::format("laisse de la main au collier (%.3f m, %.3f m)", start, end));
        }
    }
    if (NPCBase* felled = people[4].get()) {
        r._check(felled->is_in_state("Knockdown") && felled->collision_layer() == engine::physics::NO_LAYERS,
                 engine::format("passant à terre, hors des requêtes (%.*s)", static_cast<int>(felled->current_state().size()),
                                felled->current_state().data()));
        int lying = 0;
        for (int i = 0; i < NpcDroppedProp::live_count(); ++i) {
            const glm::vec3 p = NpcDroppedProp::live(i)->global_position();
            // The ground is sought from a metre above the prop. With ground at 5.0, a prop at 5.3
            // is lying and one at 5.5 is not.
            if (p.y < static_cast<float>(NpcGround::height_at(p + glm::vec3(0.0f, 1.0f, 0.0f))) + LYING) ++lying;
        }
        // Both halves are needed: the pedestrian no longer holds the two props, and at least two
        // dropped ones are down on the ground.
        r._check(felled->prop("telephone") == nullptr && felled->prop("cabas") == nullptr && lying >= 2,
                 engine::format("téléphone et cabas tombés au sol (%d)", lying));
    }
    co_await r._capture(NAME);

    for (engine::ObjectRef<NPCBase>& p : people) {
        if (NPCBase* npc = p.get()) npc->queue_free();
    }
    // Dropped props are kept in a list of their own, apart from the pedestrian who let them go, so
    // they are cleared separately.
    NpcDroppedProp::clear();
    if (spawner) spawner->auto_spawn = auto_spawn;
    if (camera) camera->queue_free();
    if (shown) shown->make_current();
}

}  // namespace game
