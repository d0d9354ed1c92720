/*
 * Runs the pedestrian scenario as three coroutines in a fixed order: one pedestrian per scene
 * standing then walking, twelve demonstration pedestrians with props, then crowds of 0, 15, 30 and
 * 60. The run first stops the spawner's own population loop and flattens the camera's axes into a
 * Frame, from which the first two phases place their people. Objects can vanish at any wait, so
 * they are held by ObjectRef and looked up again afterwards. Animated checks are started without
 * being awaited and run alongside the waits of the phase that started them. Verdicts go through
 * the runner's _check, while measurements are only logged.
 */
#include "src/npc/scenarios/npc_walk_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/render/render_server.h"
#include "engine/render/view_math.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/contracts/animated_character.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_dropped_prop.h"
#include "src/npc/npc_props.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/npc_trace.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/player.h"
#include "src/systems/contracts/world_clock.h"

namespace game {

namespace {

using W = NpcWalkScenario;

constexpr glm::vec3 UP1{0.0f, 1.0f, 0.0f};

// What the runner's animated check reads of a pedestrian: its skeleton, its animation player
// and the clip it shows. A child of the pedestrian, so it goes with it.
class NpcAnimatedView : public engine::Node, public AnimatedCharacter {
public:
    explicit NpcAnimatedView(NPCBase& npc) : engine::Node("VueAnimee"), npc_(&npc) {}
    // The accessors answer null once the pedestrian is gone, so a check still running can ask
    // without touching a freed object.
    [[nodiscard]] engine::Skeleton3D* skeleton() const override { return npc_ ? npc_->skeleton : nullptr; }
    [[nodiscard]] engine::anim::AnimationPlayer* anim_player() const override { return npc_ ? npc_->anim_player : nullptr; }
    [[nodiscard]] std::optional<std::vector<std::string>> playing_clips() const override {
        // No clip is reported as nullopt rather than as a list holding an empty name.
        if (!npc_ || npc_->current_animation().empty()) return std::nullopt;
        return std::vector<std::string>{std::string(npc_->current_animation())};
    }

private:
    engine::ObjectRef<NPCBase> npc_;
};

// Starts the animated check of a pedestrian without waiting for it.
void check_animated(ScenarioLauncher& r, NPCBase& npc, const char* clip, const std::string& who, double min_motion) {
    // The view is made a child of the pedestrian, which owns it; the raw pointer is used only to
    // start the check.
    auto* view = npc.emplace_child<NpcAnimatedView>(npc);
    r.start(r._check_animated(*view, npc.model, {clip}, who, min_motion));
}

// Whether the camera's view holds `p`.
bool in_view(const engine::Camera3D& camera, glm::vec3 p) {
    const engine::Transform3D xf = camera.global_transform();
    // This ratio stands in when there is no renderer or the viewport has no size yet, which also
    // avoids a division by zero.
    float aspect = 16.0f / 9.0f;
    if (const engine::render::RenderServer* rs = engine::World3D::current().render) {
        const glm::ivec2 size = rs->viewport_get_size(rs->main_viewport());
        if (size.x > 0 && size.y > 0) aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    }
    // The inverse of the camera's transform is the view matrix, so the frustum planes come out in
    // world space and p needs no conversion.
    const engine::render::Frustum f(engine::render::camera_projection(camera.settings(), aspect) * glm::inverse(xf.to_mat4()));
    // A radius of zero reduces the sphere to a point: a body whose tested point lies just outside
    // the edge counts as out of view.
    return f.intersects_sphere(p, 0.0f);
}

std::string vec_text(glm::vec3 p) { return engine::format("(%.2f, %.2f, %.2f)", p.x, p.y, p.z); }

// A node queued for deletion still exists until it is really freed, so a non-null pointer alone
// does not mean the pedestrian still takes part.
bool alive(const NPCBase* npc) { return npc && !npc->is_queued_for_deletion(); }

// "#rrggbb" to a colour; white for anything else.
glm::vec4 colour(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') return glm::vec4(1.0f);
    // Reads two hex digits as a value from 0 to 1: in "#7a5030" the pair at 1 is 7a, or 122, which
    // gives 122 / 255 = 0.48.
    const auto channel = [&](size_t at) {
        char* end = nullptr;
        const std::string part(hex.substr(at, 2));
        const long v = std::strtol(part.c_str(), &end, 16);
        // strtol stops at the first character it cannot read; if that is not the end of the pair,
        // this channel alone becomes 1.
        return end && *end == '\0' ? static_cast<float>(v) / 255.0f : 1.0f;
    };
    return {channel(1), channel(3), channel(5), 1.0f};
}

// --- meshes and textures

struct TextureSeen {
    // The id is what tells textures apart; the name is only a label for the log.
    engine::render::TextureId id;
    std::string name;   // the material that uses it first (the model files name no texture)
};

void add_texture(std::vector<TextureSeen>& out, engine::render::TextureId id, const std::string& name) {
    if (!id.is_valid()) return;
    // A texture shared by several materials is kept once, so its memory is not counted twice in
    // the total.
    if (std::any_of(out.begin(), out.end(), [&](const TextureSeen& t) { return t.id == id; })) return;
    out.push_back({id, name});
}

// The textures of a material: a standard one's albedo, a shader one's "atlas".
void collect_material(const engine::render::RenderServer& rs, engine::render::MaterialId m, const std::string& name,
                      std::vector<TextureSeen>& out) {
    if (!m.is_valid()) return;
    // The standard form is tried first; a shader material is searched for its parameter only when
    // the id is not a standard one.
    if (const engine::render::StandardMaterial* s = rs.material_get_standard(m)) {
        add_texture(out, s->albedo_texture, name);
    } else if (const engine::render::ShaderValue* atlas = rs.material_get_param(m, "atlas")) {
        // A parameter of that name holding something other than a texture is passed over.
        if (const auto* id = std::get_if<engine::render::TextureId>(atlas)) add_texture(out, *id, name);
    }
}

// "part=triangles" of each mesh part under `model`; their textures into `textures`.
std::string mesh_parts(const engine::Node& model, const engine::render::RenderServer* rs, std::vector<TextureSeen>& textures) {
    std::string parts;
    // A lambda cannot name itself, so it receives itself as its first argument in order to
    // recurse. The walk goes depth first, each parent before its children.
    const auto visit = [&](const auto& self, const engine::Node& node) -> void {
        if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(&node); mi && mi->mesh()) {
            const engine::Mesh& mesh = *mi->mesh();
            if (!parts.empty()) parts += ' ';
            parts += engine::format("%s=%d", mi->name().c_str(), static_cast<int>(mesh.triangle_count()));
            if (rs) {
                // The override is collected first, so a texture shared with a surface is listed
                // under the mesh node's name. The surfaces are still read after it.
                if (mi->material_override()) collect_material(*rs, mi->material_override()->id(), mi->name(), textures);
                for (int i = 0; i < mesh.surface_count(); ++i) {
                    // An override set on the instance wins over the material stored in the mesh
                    // for that surface.
                    const auto over = mi->surface_override_material(i);
                    const std::string& surface = mesh.surface_name(i);
                    // A surface without a name borrows the node's, so that the log line still
                    // points at something.
                    collect_material(*rs, over ? over->id() : mesh.surface_material(i), surface.empty() ? mi->name() : surface, textures);
                }
            }
        }
        for (const auto& child : node.get_children()) self(self, *child);
    };
    visit(visit, model);
    return parts;
}

void print_textures(const engine::render::RenderServer* rs, const std::vector<TextureSeen>& textures) {
    double total = 0.0;
    int shown = 0;
    for (const TextureSeen& t : textures) {
        // Without a renderer the size is zero, so each texture is skipped and the summary reports
        // 0 textures and 0.0 Mo.
        const glm::ivec2 size = rs ? rs->texture_get_size(t.id) : glm::ivec2(0);
        if (size.x <= 0 || size.y <= 0) continue;
        const engine::render::TextureFormat format = rs->texture_get_format(t.id);
        // One byte per pixel for r8 and four for any other format: a 1024 × 1024 texture counts as
        // 1.00 Mo or 4.00 Mo. Mip levels are not added.
        const int channels = format == engine::render::TextureFormat::r8 ? 1 : 4;
        const double mib = static_cast<double>(size.x) * size.y * channels / 1048576.0;
        engine::log::report(engine::format("NPC texture %s %dx%d %d %.2f Mo", t.name.c_str(), size.x, size.y, static_cast<int>(format), mib));
        total += mib;
        ++shown;
    }
    engine::log::report(engine::format("NPC textures : %d, %.1f Mo", shown, total));
}

// --- props

glm::vec3 skeleton_point(const NPCBase& npc, glm::vec3 p) { return npc.skeleton->global_transform().xform(p); }

// World position of a bone, given its name without the prefix. The pose is relative to the
// skeleton, so it goes through the skeleton's global transform.
glm::vec3 bone_position(const NPCBase& npc, std::string_view bone) {
    const int i = npc.skeleton->find_bone(std::string(NpcProps::PREFIX) + std::string(bone));
    // A missing bone is placed at infinity, so a test of the form "distance below a limit" fails
    // instead of passing by accident.
    if (i < 0) return glm::vec3(std::numeric_limits<float>::infinity());
    return npc.skeleton->global_transform().xform(npc.skeleton->bone_global_pose(i).origin);
}

const char* mode_name(NpcArmPose::Mode m) {
    switch (m) {
        case NpcArmPose::Mode::NONE: return "NONE";
        case NpcArmPose::Mode::PHONE: return "PHONE";
        case NpcArmPose::Mode::UMBRELLA: return "UMBRELLA";
        case NpcArmPose::Mode::PUSH: return "PUSH";
        case NpcArmPose::Mode::LEASH: return "LEASH";
        case NpcArmPose::Mode::TALK: return "TALK";
        case NpcArmPose::Mode::SIT: return "SIT";
        case NpcArmPose::Mode::FIGHT: return "FIGHT";
        case NpcArmPose::Mode::WAVE: return "WAVE";
    }
    // Reached only by a value outside the enumerators listed; the switch has no default, which
    // lets the compiler point out one that was forgotten.
    return "?";
}

// The hand that holds a prop, or nullopt when the table of held props lacks it; prop_checks uses
// the empty answer to move on to its next kind of prop.
std::optional<NpcArmPose::Side> hand_of(std::string_view prop) {
    for (const auto& [name, side] : NpcProps::IN_HAND) {
        if (name == prop) return side;
    }
    return std::nullopt;
}

std::optional<std::string_view> bone_of(std::string_view prop) {
    for (const NpcProps::OnBone& b : NpcProps::ON_BONE) {
        if (b.name == prop) return b.bone;
    }
    return std::nullopt;
}

bool pushed(std::string_view prop) { return std::find(NpcProps::PUSHED.begin(), NpcProps::PUSHED.end(), prop) != NpcProps::PUSHED.end(); }

double angle_deg(glm::vec3 a, glm::vec3 b) {
    const float la = glm::length(a), lb = glm::length(b);
    // A vector with almost no length has no direction; it gives 0°, as if nothing had turned.
    if (la < 1e-6f || lb < 1e-6f) return 0.0;
    // Rounding can push the cosine slightly past 1, where acos returns NaN, hence the clamp.
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * 180.0 / std::numbers::pi;
}

// The prop checks of one pedestrian, a frame on.
engine::Task<void> prop_checks(ScenarioLauncher& r, engine::ObjectRef<NPCBase> ref, std::string prefix) {
    co_await engine::next_frame();
    // The pointer is taken after the wait and no other wait follows, so it can be used down to the
    // end of the coroutine.
    NPCBase* npc = ref.get();
    if (!alive(npc)) co_return;
    // The prefix was passed by value and lives in the coroutine's frame, so this pointer into it
    // holds for the whole body.
    const char* pre = prefix.c_str();
    NpcArmPose* pose = npc->arm_pose;
    // One computed hand is enough to go on; the check below stops the coroutine otherwise, because
    // the rest reads both the pose and the skeleton.
    const bool hands = pose && npc->skeleton && (pose->last_hand[0] || pose->last_hand[1]);
    if (!r._check(hands, engine::format("%sbras calculés (NpcArmPose)", pre))) co_return;
    // Distance in world space from a hand to p. The pose stores hands in skeleton space, hence the
    // conversion; a hand that was not computed is infinitely far and fails its check.
    const auto gap_to = [&](NpcArmPose::Side s, glm::vec3 p) {
        const std::optional<glm::vec3>& h = pose->last_hand[static_cast<size_t>(s)];
        return h ? glm::length(skeleton_point(*npc, *h) - p) : std::numeric_limits<float>::infinity();
    };
    std::string names;
    for (const auto& [name, node] : npc->props) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    r._check(!npc->props.empty(), engine::format("%saccessoires posés (%s)", pre, names.c_str()));
    for (const auto& [name, node] : npc->props) {
        // Hidden props are not judged, although their names appear in the list above.
        if (!node || !node->is_visible_in_tree()) continue;
        const char* prop = name.c_str();
        const glm::vec3 at = node->global_position();
        // The first kind that matches decides which check applies: held in a hand, fixed to a
        // bone, the bike, another pushed object, then the leash.
        if (const auto side = hand_of(name)) {
            const float gap = gap_to(*side, at);
            r._check(gap < W::HAND_GAP, engine::format("%s%s dans la main (écart %.2f m)", pre, prop, gap));
        } else if (const auto bone = bone_of(name)) {
            r._check(glm::length(bone_position(*npc, *bone) - at) < W::BONE_GAP, engine::format("%s%s fixé à son os", pre, prop));
        } else if (name == NpcProps::BIKE) {
            // The larger of the two gaps is kept, so both hands have to be near the handlebar:
            // 0.02 m on the left and 0.30 m on the right counts as 0.30 m.
            const float gap = std::max(gap_to(NpcArmPose::Side::Left, skeleton_point(*npc, pose->push_left)),
                                       gap_to(NpcArmPose::Side::Right, skeleton_point(*npc, pose->push_right)));
            r._check(gap < W::HAND_GAP, engine::format("%smains sur le guidon du vélo (écart max %.2f m)", pre, gap));
            // The absolute value catches a bike sunk into the ground as well as one floating above
            // it.
            const double off = std::abs(at.y - ScenarioLauncher::_drawn_ground(at));
            r._check(off <= W::ON_GROUND, engine::format("%svélo sur le sol (écart %.2f m)", pre, off));
        } else if (pushed(name)) {
            const engine::Transform3D xf = node->global_transform();
            const glm::vec3 left = xf.xform(NpcProps::HANDLE);
            // The second grip mirrors the first across the prop's own x axis, and both then go to
            // world space with the prop's transform.
            const glm::vec3 right = xf.xform(glm::vec3(-NpcProps::HANDLE.x, NpcProps::HANDLE.y, NpcProps::HANDLE.z));
            const float gap = std::max(gap_to(NpcArmPose::Side::Left, left), gap_to(NpcArmPose::Side::Right, right));
            r._check(gap < W::GRIP_GAP, engine::format("%smains sur la poignée du %s (écart max %.2f m)", pre, prop, gap));
            // Signed height of the prop's origin over the body's position: positive means the
            // wheels are higher than the feet.
            const float wheels = at.y - npc->body_position().y;
            r._check(std::abs(wheels) <= W::WHEELS_GAP, engine::format("%sroues du %s au niveau des pieds (%.3f m)", pre, prop, wheels));
            const double off = std::abs(at.y - ScenarioLauncher::_drawn_ground(at));
            r._check(off <= W::ON_GROUND, engine::format("%s%s sur le sol (écart %.2f m)", pre, prop, off));
        } else if (name == NpcProps::LEASH && pose->leash_target) {
            const float gap = gap_to(NpcArmPose::Side::Left, at);
            r._check(gap < W::GRIP_GAP, engine::format("%slaisse dans la main gauche (écart %.2f m)", pre, gap));
        }
    }
    // With no arm mode there is no arm to compare with its rest direction, so the last check does
    // not apply.
    if (pose->mode == NpcArmPose::Mode::NONE) co_return;
    // Pushing and holding a leash are judged on the left arm, and the remaining modes on the right
    // one.
    const bool left = pose->mode == NpcArmPose::Mode::PUSH || pose->mode == NpcArmPose::Mode::LEASH;
    const char* side = left ? "Left" : "Right";
    const int arm = npc->skeleton->find_bone(engine::format("mixamorig_%sArm", side));
    const int fore = npc->skeleton->find_bone(engine::format("mixamorig_%sForeArm", side));
    const std::optional<glm::vec3>& dir = pose->last_arm_dir[left ? 0 : 1];
    // The angle stays at 0 when a bone is missing or the pose gave no direction, so such a case is
    // judged as an arm that never left its rest.
    double angle = 0.0;
    if (arm >= 0 && fore >= 0 && dir) {
        // The rest direction runs from the upper arm's origin to the forearm's. An arm hanging at
        // rest and now held level would give 90°.
        angle = angle_deg(npc->skeleton->bone_global_rest(fore).origin - npc->skeleton->bone_global_rest(arm).origin, *dir);
    }
    r._check(angle > W::ARM_TAKEN, engine::format("%sbras repris (%s) à %.0f° du repos", pre, mode_name(pose->mode), angle));
}

// --- the three phases

// The scenario's camera and its flattened axes.
struct Frame {
    engine::ObjectRef<engine::Camera3D> camera;
    // The eye and axes are read once at the start of the run and do not follow the camera; code
    // that needs its present position asks the camera itself.
    glm::vec3 eye{0.0f};
    glm::vec3 fwd{0.0f, 0.0f, -1.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
};

engine::Task<void> every_scene(ScenarioLauncher& r, engine::ObjectRef<NPCSpawner> spawner, Frame f) {
    // The list is copied so that it does not depend on the spawner during the waits below.
    const std::vector<std::string> scenes = spawner->npc_scenes;
    std::vector<engine::ObjectRef<NPCBase>> people;
    const int total = static_cast<int>(scenes.size());
    for (int i = 0; i < total; ++i) {
        const int row = i / W::ROW, column = i % W::ROW;
        // Number of people in this row, so that a short last row is centred too. If ROW were 5,
        // seven scenes would leave two in row 1, at -0.5 and +0.5 COLUMN from the axis.
        const int n = std::min(W::ROW, total - row * W::ROW);
        const glm::vec3 at = f.eye + f.fwd * (W::ROW_AHEAD + W::ROW_STEP * static_cast<float>(row)) +
                             f.right * (W::COLUMN * (static_cast<float>(column) - static_cast<float>(n - 1) / 2.0f));
        // A scene that yields no pedestrian leaves its place empty; the others do not shift.
        if (NPCBase* npc = r._spawn_npc_facing(scenes[static_cast<size_t>(i)], at, f.eye)) people.emplace_back(npc);
    }
    co_await r._wait_sim(1.5);
    co_await r._capture("npc_1_attente");
    for (auto& p : people) {
        // The least motion asked for is 0 here because these people stand; the walking check below
        // asks for 1.
        if (NPCBase* npc = p.get(); alive(npc)) check_animated(r, *npc, "npc/idle", engine::format("%s : ", npc->name().c_str()), 0.0);
    }
    co_await r._wait_sim(0.5);
    for (auto& p : people) {
        if (NPCBase* npc = p.get(); alive(npc)) {
            // Subtracting the forward axis sends each one towards the camera, on a line parallel
            // to the others.
            npc->set_target_position(npc->global_position() - W::WALK_TO * f.fwd);
            npc->change_state("Walking");
        }
    }
    co_await r._wait_sim(1.0);
    co_await r._capture("npc_2_marche");
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    // Shared by the whole loop, so a texture used by several pedestrians is listed once, under the
    // first name met.
    std::vector<TextureSeen> textures;
    for (auto& p : people) {
        NPCBase* npc = p.get();
        if (!alive(npc)) continue;
        const std::string name = npc->name();
        check_animated(r, *npc, "npc/walking", name + " : ", 1.0);
        const glm::vec3 at = npc->global_position();
        // Positive when the pedestrian floats and negative when it sinks; the check takes the
        // absolute value but the message keeps the sign.
        const double gap = at.y - ScenarioLauncher::_drawn_ground(at);
        r._check(std::abs(gap) <= W::GROUND_SLACK, engine::format("%s : posé au sol (écart %.2f m)", name.c_str(), gap));
        const std::string parts = npc->model ? mesh_parts(*npc->model, rs, textures) : std::string();
        engine::log::report(engine::format("NPC %s triangles %s", name.c_str(), parts.c_str()));
    }
    print_textures(rs, textures);
    // The walking checks were started without being awaited, so this wait gives them time before
    // the pedestrians are freed.
    co_await r._wait_sim(1.5);
    for (auto& p : people) {
        if (NPCBase* npc = p.get(); alive(npc)) npc->queue_free();
    }
}

struct Demo {
    const char* id;
    const char* behaviour;
    std::array<std::pair<const char*, const char*>, 3> props;  // name and colour ("" white); nullptr past the last
};

// Order matters here: the table ends with the two "discussion" entries because the last two
// pedestrians placed are made to talk to each other.
constexpr std::array<Demo, 12> DEMOS = {{
    {"pnj_parka", "chien", {{{"chien", "#7a5030"}, {"laisse", "#9a2a2a"}, {"bonnet", "#26262a"}}}},
    {"pnj_pere", "poussette", {{{"poussette", "#2e3a52"}, {nullptr, nullptr}, {nullptr, nullptr}}}},
    {"pnj_retraitee_bordeaux", "caddie", {{{"caddie", ""}, {"echarpe", "#c49a3a"}, {"bonnet", "#6a6c70"}}}},
    {"pnj_jeune_femme", "telephone", {{{"telephone", ""}, {"casque", ""}, {nullptr, nullptr}}}},
    {"pnj_etudiant", "marche", {{{"sac_a_dos", "#2e3a52"}, {"echarpe", "#6a2a36"}, {nullptr, nullptr}}}},
    {"pnj_trench", "marche", {{{"cabas", "#c8b898"}, {"echarpe", "#2e3a52"}, {nullptr, nullptr}}}},
    {"pnj_manteau_camel", "parapluie", {{{"echarpe", "#7a7c80"}, {nullptr, nullptr}, {nullptr, nullptr}}}},
    {"pnj_homme_grand", "velo", {{{"velo", "#8e2a2a"}, {"casquette", "#202022"}, {"sac_bandouliere", "#c3a57d"}}}},
    {"pnj_femme_forte", "marche", {{{"capuche", "#6e2a35"}, {"sac_a_dos", "#3d3f43"}, {nullptr, nullptr}}}},
    {"pnj_enfant", "marche", {{{"bonnet", "#b0262c"}, {nullptr, nullptr}, {nullptr, nullptr}}}},
    {"pnj_lyceenne", "discussion", {{{"sac_a_dos", "#6a2a36"}, {nullptr, nullptr}, {nullptr, nullptr}}}},
    {"pnj_doudoune", "discussion", {{{"bonnet", "#c49a3a"}, {nullptr, nullptr}, {nullptr, nullptr}}}},
}};

// One demonstration pedestrian placed and what it shows.
struct Shown {
    // Held as a reference because knocked over or freed pedestrians may disappear between two
    // steps of the phase.
    engine::ObjectRef<NPCBase> npc;
    std::string behaviour;
    // Talkers keep standing: they are left out of the walk and of the walking animation check.
    bool talking = false;
};

// Whether the umbrella has left its carrier for a dropped prop.
bool umbrella_let_go(const engine::ObjectRef<engine::Node3D>& umbrella, const NPCBase* carrier) {
    const engine::Node3D* u = umbrella.get();
    if (!u || u->is_queued_for_deletion()) return false;
    // Being attached anywhere below the carrier, even several levels down, means it was not let
    // go. A carrier already freed is null and matches no ancestor.
    for (const engine::Node* up = u->parent(); up; up = up->parent()) {
        if (up == carrier) return false;
    }
    // Leaving the carrier is not enough: the direct parent has to be a dropped prop.
    return dynamic_cast<const NpcDroppedProp*>(u->parent()) != nullptr;
}

engine::Task<void> behaviours(ScenarioLauncher& r, engine::ObjectRef<NPCSpawner> spawner, Frame f) {
    engine::SceneTree& tree = *r.tree();
    auto* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP);
    // The rain lasts for the whole demonstration and is put back to clear before the pedestrians
    // are freed.
    if (clock) clock->set_weather("rain");
    std::vector<Shown> shown;
    for (size_t i = 0; i < DEMOS.size(); ++i) {
        const Demo& d = DEMOS[i];
        const std::string scene = std::string("scenes/npcs/") + d.id;
        if (!r._check(spawner && spawner->scene_loaded(scene), engine::format("scène %s", d.id))) continue;
        // Twelve places centred on the view axis: index 0 stands at -5.5 steps, index 11 at +5.5.
        // A skipped scene leaves a gap in the line.
        const glm::vec3 at = f.eye + f.fwd * W::DEMO_AHEAD + f.right * (W::DEMO_STEP * (static_cast<float>(i) - 5.5f));
        NPCBase* npc = r._spawn_npc_facing(scene, at, f.eye);
        if (!npc) continue;
        PedestrianProfile p;
        p.id = d.id;
        p.scene = scene;
        p.behaviour = d.behaviour;
        for (const auto& [name, hex] : d.props) {
            // A null name pads an entry that has fewer than three props; an empty colour is a real
            // prop tinted white.
            if (name) p.props.emplace_back(name, colour(hex));
        }
        p.umbrella = std::string_view(d.behaviour) == "parapluie";
        p.umbrella_tint = colour("#1c1c20");
        npc->configure(p);
        shown.push_back({engine::ObjectRef<NPCBase>(npc), d.behaviour, false});
    }
    // The last two talk together.
    if (shown.size() >= 2) {
        // No wait separates the placing from this point, so the references just stored are used
        // without an alive test.
        NPCBase* a = shown[shown.size() - 2].npc.get();
        NPCBase* b = shown.back().npc.get();
        a->partner = engine::ObjectRef<NPCBase>(b);
        b->partner = engine::ObjectRef<NPCBase>(a);
        for (NPCBase* n : {a, b}) {
            // The partner and the reason are set before the change of state, so both are already
            // there when Wait is entered.
            n->set_wait_reason("talk");
            n->change_state("Wait");
        }
        shown[shown.size() - 2].talking = shown.back().talking = true;
    }
    co_await r._wait_sim(1.5);
    co_await r._capture("npc_4_comportements");
    for (Shown& s : shown) {
        if (NPCBase* npc = s.npc.get(); alive(npc)) {
            // Each call is awaited before the next and lasts one frame, so twelve people take
            // about twelve frames. The pedestrian is looked up again inside, after that frame.
            co_await prop_checks(r, s.npc, engine::format("%s (%s) : ", npc->name().c_str(), s.behaviour.c_str()));
        }
    }
    for (Shown& s : shown) {
        NPCBase* npc = s.npc.get();
        if (!alive(npc) || s.talking) continue;
        npc->set_target_position(npc->global_position() - W::WALK_TO * f.fwd);
        npc->change_state("Walking");
    }
    co_await r._wait_sim(1.0);
    co_await r._capture("npc_5_comportements_marche");
    for (Shown& s : shown) {
        NPCBase* npc = s.npc.get();
        if (!alive(npc)) continue;
        const std::string prefix = engine::format("%s en marche : ", npc->name().c_str());
        if (!s.talking) check_animated(r, *npc, "npc/walking", prefix, 1.0);
        co_await prop_checks(r, s.npc, prefix);
    }
    co_await r._wait_sim(0.4);
    for (Shown& s : shown) {
        NPCBase* npc = s.npc.get();
        if (!alive(npc) || s.behaviour != "parapluie" || !npc->prop("parapluie")) continue;
        // Name and umbrella are noted before the fall: the pedestrian may be gone after the wait,
        // and the umbrella can no longer be found through it once dropped.
        const std::string name = npc->name();
        const engine::ObjectRef<engine::Node3D> umbrella(npc->prop("parapluie"));
        npc->kill(f.right * W::KNOCK);
        co_await r._wait_sim(1.2);
        // The carrier is fetched again rather than reusing the pointer from before the wait.
        r._check(umbrella_let_go(umbrella, s.npc.get()), engine::format("%s renversé : parapluie lâché", name.c_str()));
        co_await r._capture("npc_6_parapluie_lache");
        co_await r._wait_sim(0.6);
    }
    if (clock) clock->set_weather("clear");
    co_await r._wait_sim(0.5);
    for (Shown& s : shown) {
        if (NPCBase* npc = s.npc.get(); alive(npc)) npc->queue_free();
    }
}

// The live owned pedestrians.
std::vector<NPCBase*> owned(const NPCSpawner& spawner) {
    // The result holds raw pointers, good only until the next wait; callers build a new list after
    // each one.
    std::vector<NPCBase*> out;
    for (const auto& ref : spawner.spawned) {
        if (NPCBase* npc = ref.get(); alive(npc)) out.push_back(npc);
    }
    return out;
}

// Radius used for overlap, wider or narrower depending on whether the behaviour is one of those
// that come with a prop.
float radius_of(const NPCBase& npc) {
    const auto& kinds = NpcAvoidance::PROP_BEHAVIOURS;
    return std::find(kinds.begin(), kinds.end(), npc.behaviour) != kinds.end() ? NpcAvoidance::RADIUS_PROP : NpcAvoidance::RADIUS;
}

// Watches the close pedestrians at every physics tick for `seconds` of game time.
engine::Task<void> watch_overlaps(ScenarioLauncher& r, engine::ObjectRef<NPCSpawner> spawner, Frame f, double seconds) {
    const double start = r._sim_time();
    int overlaps = 0;
    long long pairs = 0;
    double least = std::numeric_limits<double>::infinity();
    std::vector<NPCBase*> close;
    while (r.tree() && spawner && f.camera && r._sim_time() - start < seconds) {
        co_await engine::physics_frame();
        // The loop condition was tested before the wait, so both references are tested again
        // before use.
        if (!spawner || !f.camera) break;
        close.clear();
        const glm::vec3 eye = f.camera->global_position();
        for (NPCBase* npc : owned(*spawner.get())) {
            const glm::vec3 p = npc->global_position();
            // Only full-detail tier 0 people within CLOSE_RANGE are compared, and only if the
            // point 1 m above their origin is in view.
            if (npc->tier() == 0 && glm::distance(p, eye) < W::CLOSE_RANGE && in_view(*f.camera.get(), p + UP1)) close.push_back(npc);
        }
        for (size_t i = 0; i < close.size(); ++i) {
            // Starting at i + 1 visits each pair once and never a person with themselves: four
            // people give six pairs.
            for (size_t j = i + 1; j < close.size(); ++j) {
                const glm::vec3 a = close[i]->global_position(), b = close[j]->global_position();
                // Distance on the ground plane only, so a difference in height does not hide an
                // overlap.
                const float g = std::hypot(a.x - b.x, a.z - b.z);
                if (g > W::PAIR_RANGE) continue;
                ++pairs;
                const float sum = radius_of(*close[i]) + radius_of(*close[j]);
                // Kept as a share of the two radii so that pairs of different sizes compare: 0.6 m
                // apart with radii adding up to 0.8 m gives 0.75.
                least = std::min(least, static_cast<double>(g / sum));
                if (g >= sum - W::OVERLAP_SLACK) continue;
                // The counter goes up for each overlap, but only the first SHOWN_OVERLAPS are
                // written out. It counts per tick: one pair overlapping for ten ticks adds ten.
                if (overlaps++ < W::SHOWN_OVERLAPS) {
                    engine::log::report(engine::format("NPC recouvrement %.2f m (pas %llu) :\n  %s\n  %s", g,
                                                       static_cast<unsigned long long>(r.tree()->physics_tick_count()),
                                                       NpcTrace::line(*close[i]).c_str(), NpcTrace::line(*close[j]).c_str()));
                }
            }
        }
    }
    const int count = spawner ? static_cast<int>(owned(*spawner.get()).size()) : 0;
    engine::log::report(engine::format("NPC_OVERLAP %d passants : %lld paires proches observées, distance min %.2f × la somme des rayons, "
                                       "%d recouvrements",
                                       count, pairs, least, overlaps));
    // If no pair ever came within range, the least ratio stays infinite and the check passes with
    // zero overlaps.
    r._check(overlaps == 0, engine::format("aucun recouvrement entre passants proches (min %.2f × la somme des rayons)", least));
}

engine::Task<void> crowds(ScenarioLauncher& r, engine::ObjectRef<NPCSpawner> spawner, Frame f) {
    engine::SceneTree& tree = *r.tree();
    const std::string given = ScenarioLauncher::_user_arg("--npc-seed=");
    uint64_t seed = 0;
    if (!given.empty()) {
        // Text that does not start with a number reads as 0, which is then used as the seed.
        seed = std::strtoull(given.c_str(), nullptr, 10);
    } else {
        std::random_device fresh;
        seed = fresh();
    }
    spawner->rng.seed(seed);
    const auto* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP);
    // The seed is logged even when drawn at random, so the same value can be given back through
    // --npc-seed=. An hour of -1 means there is no clock.
    engine::log::report(engine::format("NPC graine %llu ; heure %.2f ; pluie %s", static_cast<unsigned long long>(seed),
                                       clock ? clock->current_time() : -1.0, spawner->_raining() ? "true" : "false"));
    const glm::vec3 ahead = f.eye + 15.0f * f.fwd;
    const SidewalkSpot near = SidewalkNetwork::nearest(ahead, 60.0f);
    engine::log::report(engine::format("NPC debug : devant %s dans le champ %s ; trottoir le plus proche %s ; caméra courante %s",
                                       vec_text(ahead).c_str(), in_view(*f.camera.get(), ahead + UP1) ? "true" : "false",
                                       near.empty() ? "aucun" : vec_text(near.point).c_str(),
                                       engine::Camera3D::current() == f.camera.get() ? "true" : "false"));
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // The empty round comes first and gives the cost of the scene without pedestrians, to compare
    // with the others.
    for (const int n : {0, 15, 30, 60}) {
        if (!spawner || !f.camera) co_return;
        spawner->despawn_all();
        // A frame passes between clearing and placing, and the references are tested again because
        // of it.
        co_await engine::next_frame();
        if (!spawner || !f.camera) co_return;
        const int placed = n > 0 ? spawner->populate(f.camera->global_position(), n, 6.0f, 70.0f, true, true) : 0;
        // The counters are read once the crowd is placed, so the time spent placing it does not
        // weigh on the frame rate.
        const int64_t wall = engine::os::Clock::now_usec();
        const uint64_t drawn = rs ? rs->frames_drawn() : 0;
        const uint64_t ticks = tree.physics_tick_count();
        // For 30 and 60 people the overlap watch takes the place of the plain wait, so its own
        // work is included in the measured rate.
        if (n >= 30) {
            co_await watch_overlaps(r, spawner, f, W::WATCH);
        } else {
            co_await r._wait_sim(W::CROWD_WAIT);
        }
        if (!spawner || !f.camera) co_return;
        // Frames per second over the wait (a report only); a run without a drawing renderer
        // counts its ticks.
        const double elapsed = std::max(static_cast<double>(engine::os::Clock::now_usec() - wall) / 1e6, 1e-6);
        // Both counts are differences since the start of the wait: 300 frames in 5 s of real time
        // are reported as 60.
        const uint64_t frames = rs && rs->is_gl() ? rs->frames_drawn() - drawn : tree.physics_tick_count() - ticks;
        const std::vector<NPCBase*> people = owned(*spawner.get());
        if (n == 15) {
            std::string first;
            // At most three positions are listed, and fewer when fewer people were placed.
            for (size_t k = 0; k < std::min<size_t>(3, people.size()); ++k) {
                if (k > 0) first += ' ';
                first += vec_text(people[k]->global_position());
            }
            engine::log::report(engine::format("NPC trottoirs : %d lignes ; caméra %s ; premiers passants %s",
                                               static_cast<int>(SidewalkNetwork::lines().size()),
                                               vec_text(f.camera->global_position()).c_str(), first.c_str()));
        }
        const engine::Camera3D& camera = *f.camera.get();
        const int visible = static_cast<int>(
            std::count_if(people.begin(), people.end(), [&](const NPCBase* p) { return in_view(camera, p->global_position() + UP1); }));
        // Left at its default values when there is no renderer, so the report line can still be
        // written.
        engine::render::RenderStats stats;
        if (rs) stats = rs->viewport_get_stats(rs->main_viewport());
        const engine::map::MapStreamer* map = r._map();
        const double static_mib = map ? static_cast<double>(map->static_memory_bytes()) / 1048576.0 : 0.0;
        // The renderer keeps no count of the video memory it holds: 0 until it does.
        engine::log::report(engine::format(
            "NPC_PERF %d passants (posés %d, dans le champ %d) fps=%d appels=%d triangles=%d vidéo=%.0f Mo mémoire=%.0f Mo", n, placed,
            visible, static_cast<int>(std::lround(static_cast<double>(frames) / elapsed)), static_cast<int>(rs ? rs->frame_draw_calls() : 0),
            static_cast<int>(stats.visible.primitives + stats.shadow.primitives), 0.0, static_mib));
        if (n == 30) co_await r._capture("npc_3_foule");
        if (n == 60) co_await r._capture("npc_6_foule_60");
        // The empty round has nothing to judge beyond its report; the checks below need a crowd.
        if (n == 0 || !spawner) continue;
        // Half the number asked for is enough, in whole numbers: 7 of 15, 15 of 30, 30 of 60.
        r._check(placed >= n / 2, engine::format("%d passants posés sur les trottoirs (voulus %d)", placed, n));
        int off = 0;
        for (NPCBase* npc : owned(*spawner.get())) {
            if (!ScenarioLauncher::npc_off_walk(*npc)) continue;
            ++off;
            engine::log::report("NPC hors trottoir : " + NpcTrace::line(*npc));
        }
        // One tenth may be off the pavement, rounded down: 1 for 15, 3 for 30 and 6 for 60.
        r._check(off <= n / 10, engine::format("passants sur les trottoirs (%d hors trottoir sur %d)", off, placed));
    }
    if (spawner) spawner->despawn_all();
}

}  // namespace

engine::Task<void> NpcWalkScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    engine::ObjectRef<NPCSpawner> spawner(dynamic_cast<NPCSpawner*>(tree.root()->find_child(NPCSpawner::NODE_NAME, true)));
    // The search by name in the tree comes first; the registered node is tried only when that
    // finds nothing.
    if (!spawner) spawner = engine::ObjectRef<NPCSpawner>(dynamic_cast<NPCSpawner*>(tree.registered(NPCSpawner::NODE_NAME)));
    if (!r._check(spawner && !spawner->npc_scenes.empty(), "scènes de PNJ disponibles")) co_return;
    spawner->set_process_mode(engine::ProcessMode::inherit);
    // The population loop is stopped and its people removed so that only those placed by the
    // phases are present.
    spawner->auto_spawn = false;
    spawner->despawn_all();

    // The player's camera, else the current one.
    const auto* player = tree.first_in_group<Player>("player");
    engine::Camera3D* camera = player && player->camera() ? player->camera() : engine::Camera3D::current();
    if (!r._check(camera != nullptr, "caméra du joueur")) co_return;
    camera->make_current();
    Frame f;
    f.camera = engine::ObjectRef<engine::Camera3D>(camera);
    // The camera has just been made current, so a frame passes before its transform is read, and
    // both references are tested after it.
    co_await engine::next_frame();
    if (!f.camera || !spawner) co_return;
    const engine::Transform3D xf = f.camera->global_transform();
    f.eye = xf.origin;
    // A camera looks along its negative z axis.
    const glm::vec3 forward = -glm::vec3(xf.basis[2]);
    // Dropping the height before normalising keeps the distances ahead level, whatever the pitch.
    // The view must not point straight up or down, as nothing would be left to normalise.
    f.fwd = glm::normalize(glm::vec3(forward.x, 0.0f, forward.z));
    // Forward cross up gives the right-hand side: (0, 0, -1) × (0, 1, 0) = (1, 0, 0), which
    // matches the defaults of Frame.
    f.right = glm::cross(f.fwd, glm::vec3(0.0f, 1.0f, 0.0f));

    co_await every_scene(r, spawner, f);
    // The phases last many frames, so the spawner is tested again before each one that follows.
    if (!spawner) co_return;
    co_await behaviours(r, spawner, f);
    if (!spawner || !f.camera) co_return;
    co_await crowds(r, spawner, f);
}

}  // namespace game
