/*
 * Stages a pair, a group of three and a lone waiter on the sidewalk before a camera, lets them
 * settle, then measures how they stand: distances, who faces whom, spread of feet and hands.
 * `measure` reads the whole pedestrian group of the tree, not the formations, so the crowd must be
 * gone and automatic spawning off before `stage` runs. The formations are kept for the photos,
 * which are taken one after the other with the same camera. Spawner settings, hour and camera are
 * put back after the measures, or straight away when the area did not get ready.
 */
#include "src/npc/scenarios/npc_rest_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "src/bike/contracts/rider_pose.h"
#include "src/essais/capture_director.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_population.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/scenarios/npc_sites.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

using Formation = std::vector<engine::ObjectRef<NPCBase>>;

// Yaw, pitch and roll are multiplied in that order, so pitch is taken about an axis that stays
// level.
glm::mat3 camera_basis(double yaw_deg, double pitch_deg) {
    const glm::vec3 e = CaptureDirector::camera_rotation(yaw_deg, pitch_deg);
    return glm::mat3(glm::rotate(glm::mat4(1.0f), e.y, {0, 1, 0}) * glm::rotate(glm::mat4(1.0f), e.x, {1, 0, 0}) *
                     glm::rotate(glm::mat4(1.0f), e.z, {0, 0, 1}));
}

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// A vector with no horizontal part gives -Z instead of a division by zero, so the angles computed
// from it stay finite.
glm::vec3 flat_unit(glm::vec3 v) {
    const glm::vec3 f = flat(v);
    const float n = glm::length(f);
    return n > 1e-6f ? f / n : glm::vec3(0.0f, 0.0f, -1.0f);
}

// The visible body's frame (the pedestrian's own without one).
glm::mat3 body_basis(const NPCBase& npc) {
    const engine::Node3D* body = npc.visual ? static_cast<const engine::Node3D*>(npc.visual) : &npc;
    return body->global_transform().basis;
}

// A body looks along its -Z axis.
glm::vec3 facing(const NPCBase& npc) { return flat_unit(-body_basis(npc)[2]); }

// The scale is divided out, so that projecting on this axis gives metres. Unlike `facing` it is
// not flattened, and it follows a body that leans.
glm::vec3 right_axis(const NPCBase& npc) {
    const glm::vec3 x = body_basis(npc)[0];
    const float n = glm::length(x);
    return n > 1e-6f ? x / n : glm::vec3(1.0f, 0.0f, 0.0f);
}

// A bone of the skeleton in the world; none when the skeleton lacks it.
std::optional<glm::vec3> bone_at(const NPCBase& npc, std::string_view name) {
    const int i = RiderPose::bone(*npc.skeleton, name);
    if (i < 0) return std::nullopt;
    return npc.skeleton->global_transform().xform(npc.skeleton->bone_global_pose(i).origin);
}

// The hand of a side: where the arm pose put it last, else the animated bone.
std::optional<glm::vec3> hand_at(const NPCBase& npc, NpcArmPose::Side side) {
    if (npc.arm_pose) {
        // `last_hand` is empty for a side the arm pose has not placed; when set, it is in skeleton
        // space and takes the same transform as a bone.
        if (const auto& p = npc.arm_pose->last_hand[static_cast<size_t>(side)]) return npc.skeleton->global_transform().xform(*p);
    }
    return bone_at(npc, side == NpcArmPose::Side::Left ? "LeftHand" : "RightHand");
}

// The angle on the ground, from 0 to 180° with no sign: facing (0, 0, -1) with a neighbour toward
// (1, 0, -1) gives 45.
double angle_deg(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ua = flat_unit(a), ub = flat_unit(b);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents it.
    return std::acos(std::clamp(static_cast<double>(glm::dot(ua, ub)), -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

// Turned counter-clockwise seen from above by `turn` radians.
glm::vec3 turned(glm::vec3 v, double turn) {
    // A quarter turn takes (0, 0, -1) to (-1, 0, 0), from ahead to the left. The height is
    // dropped.
    const auto c = static_cast<float>(std::cos(turn)), s = static_cast<float>(std::sin(turn));
    return {v.x * c + v.z * s, 0.0f, -v.x * s + v.z * c};
}

// `closest` stays infinite when no two stopped pedestrians are neighbours, which passes the
// distance check in `run`. The `feet_wide`, `hands_out` and `hands_up` fields count pedestrians,
// not limbs.
struct Measure {
    int stopped = 0;
    double closest = std::numeric_limits<double>::infinity();
    int face_to_face = 0;
    std::vector<double> gazes;
    double widest_feet = 0.0;
    int feet_wide = 0;
    double farthest_hand = 0.0;
    int hands_out = 0;
    int hands_up = 0;
};

Measure measure(engine::SceneTree& tree) {
    std::vector<const NPCBase*> still;
    for (engine::Node* n : tree.nodes_in_group(NPCBase::GROUP)) {
        const auto* npc = dynamic_cast<const NPCBase*>(n);
        // The skeleton is required here because the bone helpers below use it without testing.
        if (!npc || npc->is_queued_for_deletion() || npc->seated || !npc->state_machine() || !npc->skeleton) continue;
        if (npc->is_in_state("Wait")) still.push_back(npc);
    }
    Measure m;
    m.stopped = static_cast<int>(still.size());
    for (size_t i = 0; i < still.size(); ++i) {
        // Starting at i + 1 visits each pair once, so a neighbour pair adds one distance and two
        // gazes.
        for (size_t j = i + 1; j < still.size(); ++j) {
            const glm::vec3 ab = flat(still[j]->body_position() - still[i]->body_position());
            const double d = glm::length(ab);
            // Pairs further apart than this add nothing, not even to `closest`.
            if (d > NpcRestScenario::NEIGHBOUR) continue;
            m.closest = std::min(m.closest, d);
            const double to_b = angle_deg(facing(*still[i]), ab);
            // The direction is reversed for the second one, so each angle runs from a pedestrian's
            // own heading toward the other.
            const double to_a = angle_deg(facing(*still[j]), -ab);
            m.gazes.push_back(to_b);
            m.gazes.push_back(to_a);
            // Both must look at each other: a pedestrian facing another's back has one small angle
            // and one large, and does not count.
            if (d < NpcRestScenario::FACE_DIST && to_b < NpcRestScenario::FACE_ANGLE && to_a < NpcRestScenario::FACE_ANGLE)
                ++m.face_to_face;
        }
    }
    for (const NPCBase* npc : still) {
        const glm::vec3 right = right_axis(*npc);
        const std::optional<glm::vec3> hips = bone_at(*npc, "Hips");
        const std::optional<glm::vec3> lf = bone_at(*npc, "LeftFoot"), rf = bone_at(*npc, "RightFoot");
        if (lf && rf) {
            // Just the sideways part is measured. Feet 0.2 m apart across the body and 0.5 m front
            // to back give 0.2, so a stance with one foot ahead is not taken for a wide one.
            const double feet = std::abs(glm::dot(*lf - *rf, right));
            m.widest_feet = std::max(m.widest_feet, feet);
            m.feet_wide += feet > NpcRestScenario::FEET_MAX;
        }
        // Without hips there is nothing to measure the hands from; the feet have been counted
        // already.
        if (!hips) continue;
        // `up` starts at minus infinity because hands usually hang below the hips; from 0, their
        // negative heights would be lost.
        double side = 0.0, up = -std::numeric_limits<double>::infinity();
        bool any = false;
        for (const NpcArmPose::Side s : {NpcArmPose::Side::Left, NpcArmPose::Side::Right}) {
            const std::optional<glm::vec3> hand = hand_at(*npc, s);
            if (!hand) continue;
            any = true;
            // The wider hand stands for the pedestrian: hands 0.3 m and 0.5 m out give 0.5,
            // counted once against the limit.
            side = std::max(side, static_cast<double>(std::abs(glm::dot(*hand - *hips, right))));
            up = std::max(up, static_cast<double>(hand->y - hips->y));
        }
        if (!any) continue;
        m.farthest_hand = std::max(m.farthest_hand, side);
        m.hands_out += side > NpcRestScenario::HAND_SIDE;
        m.hands_up += up > NpcRestScenario::HAND_UP;
    }
    std::sort(m.gazes.begin(), m.gazes.end());
    return m;
}

std::string gaze_list(const std::vector<double>& gazes) {
    std::string out = "[";
    for (size_t i = 0; i < gazes.size(); ++i) out += engine::format(i ? ", %.0f" : "%.0f", gazes[i]);
    return out + "]";
}

// Whether nothing but pedestrians stands between the eye and every member's body point.
bool clear_view(glm::vec3 eye, const std::vector<glm::vec3>& points) {
    const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    // With no physics world there is nothing to hit, and the view counts as clear.
    if (!world) return true;
    for (const glm::vec3 p : points) {
        engine::physics::RayQuery q;
        q.from = eye;
        q.to = p;
        // Pedestrians are taken out of the mask, otherwise the members themselves would block the
        // rays aimed at them.
        q.filter.mask = engine::physics::ALL_LAYERS & ~NPCBase::LAYER;
        if (world->cast_ray(q)) return false;
    }
    return true;
}

// The two photos of formation `k`, taken across the line of its first two members.
engine::Task<void> photograph(ScenarioLauncher& r, engine::ObjectRef<engine::Camera3D> camera, const Formation& f, int k) {
    if (!camera) co_return;
    // Put back at the end, so each formation's side is chosen from the same starting view.
    const engine::Transform3D before = camera->global_transform();
    std::vector<glm::vec3> points;
    glm::vec3 centre(0.0f);
    for (const auto& ref : f) {
        const NPCBase* npc = ref.get();
        // Members gone since the staging are left out, and with none left there is no photo.
        if (!npc || npc->is_queued_for_deletion()) continue;
        centre += npc->body_position();
        points.push_back(npc->body_position() + glm::vec3(0.0f, 1.0f, 0.0f));
    }
    if (points.empty()) co_return;
    centre /= static_cast<float>(points.size());
    const glm::vec3 aim = centre + glm::vec3(0.0f, 1.0f, 0.0f);
    glm::vec3 back = flat_unit(before.origin - centre);
    if (points.size() >= 2) {
        // The perpendicular to the line of the first two shows both from the side, neither hiding
        // the other. For members along x it is ±Z, and the sign kept is the one on the camera's
        // side.
        const glm::vec3 axis = points[1] - points[0];
        const glm::vec3 side = flat_unit({-axis.z, 0.0f, axis.x});
        back = glm::dot(side, back) >= 0.0f ? side : -side;
    }
    constexpr double PI = std::numbers::pi;
    // In radians, nearest to the wanted view first: straight on, then about 23° and 46° to each
    // side, then from behind.
    const std::array<double, 8> turns = {0.0, 0.4, -0.4, 0.8, -0.8, PI, PI + 0.4, PI - 0.4};
    const glm::vec3 lift(0.0f, static_cast<float>(NpcRestScenario::SHOT_EYE), 0.0f);
    // The straight view is the fallback when something blocks all eight.
    glm::vec3 eye = centre + turned(back, turns[0]) * static_cast<float>(NpcRestScenario::SHOT_DIST) + lift;
    for (const double t : turns) {
        const glm::vec3 candidate = centre + turned(back, t) * static_cast<float>(NpcRestScenario::SHOT_DIST) + lift;
        if (clear_view(candidate, points)) {
            eye = candidate;
            break;
        }
    }
    camera->set_global_transform(engine::Transform3D::looking_at(eye, aim));
    co_await r._capture(engine::format("%s_%d_a", NpcRestScenario::NAME, k));
    // The two shots are spaced in time, so that together they show how the pose moves.
    co_await r._wait_sim(NpcRestScenario::SHOT_GAP);
    co_await r._capture(engine::format("%s_%d_b", NpcRestScenario::NAME, k));
    if (camera) camera->set_global_transform(before);
}

// The pair, the group and the lone waiter before the camera, left to right.
std::vector<Formation> stage(NPCSpawner& spawner, const engine::Camera3D& camera) {
    const engine::Transform3D view = camera.global_transform();
    const glm::vec3 fwd = flat_unit(-view.basis[2]);
    const glm::vec3 right = glm::normalize(glm::cross(fwd, glm::vec3(0.0f, 1.0f, 0.0f)));
    const std::string quartier = NpcPopulation::quartier_at(view.origin).id;
    const double hour = spawner._hour();
    const bool rain = spawner._raining();
    std::vector<Formation> out;
    for (int k = 0; k < 3; ++k) {
        // k - 1 is -1, 0 and 1, which puts the pair APART to the left, the group straight ahead
        // and the lone waiter APART to the right.
        const glm::vec3 at =
            view.origin + fwd * NpcRestScenario::AHEAD + right * (static_cast<float>(k - 1) * NpcRestScenario::APART);
        const SidewalkSpot spot = SidewalkNetwork::nearest(at, NpcRestScenario::SIDEWALK_REACH);
        // A formation with no sidewalk in reach is left out, which shifts the later ones down:
        // without the pair, the group is at index 0 and its photos carry that number.
        if (spot.empty()) continue;
        const PedestrianProfile profile = spawner._companion(quartier, hour, rain);
        NPCBase* first = profile.empty() ? nullptr : spawner._spawn_profile(profile, spot);
        if (!first) continue;
        Formation f{first};
        if (k == 0) {
            // If no partner comes, the formation stays with its first member, and the photo keeps
            // the camera's own side.
            if (NPCBase* partner = spawner._spawn_partner(*first, spot, quartier, hour, rain)) f.emplace_back(partner);
        } else if (k == 1) {
            // The list is taken anew from what the group call returns, so its order decides which
            // two members the photo lines up on.
            f.clear();
            for (NPCBase* m : spawner._spawn_group(*first, spot, 3, quartier, hour, rain)) f.emplace_back(m);
        } else {
            // The reason is given before the change of state, so it is in place when "Wait"
            // begins.
            first->set_wait_reason("ride");
            first->change_state("Wait");
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

engine::Task<void> NpcRestScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    engine::ObjectRef<NPCSpawner> spawner(dynamic_cast<NPCSpawner*>(tree.root()->find_child(NPCSpawner::NODE_NAME, true)));
    if (!r._check(spawner && !spawner->npc_scenes.empty(), "passants disponibles")) co_return;

    // The camera on the square, looking along the site's heading.
    const NpcSite& site = SITES[1];
    const glm::dvec2 xz = TerrainManager::gps_to_world(site.lon, site.lat);
    const double ground = TerrainManager::get_height_at({xz.x, 0.0, xz.y});
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::Node* scene = tree.current_scene() ? tree.current_scene() : tree.root();
    engine::render::CameraSettings settings;
    settings.fov = FOV;
    engine::ObjectRef<engine::Camera3D> camera(scene->emplace_child<engine::Camera3D>("CameraRepos", settings));
    camera->set_global_transform(
        {camera_basis(site.yaw, PITCH),
         glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + EYE), static_cast<float>(xz.y))});
    camera->make_current();

    engine::ObjectRef<WorldClock> clock(tree.first_in_group<WorldClock>(WorldClock::GROUP));
    const double hour_before = clock ? clock->current_time() : HOUR;
    if (clock) clock->set_time(HOUR);
    const bool auto_spawn = spawner->auto_spawn;
    const bool on_camera = spawner->center_on_camera;
    spawner->set_process_mode(engine::ProcessMode::inherit);

    // The nodes are tested after the wait, since they can vanish during it. A failed wait skips to
    // the restoring lines at the end instead of leaving early.
    if (co_await r._wait_area(xz, AREA, std::string(site.id)) && spawner && camera) {
        spawner->despawn_all();
        spawner->auto_spawn = false;
        spawner->center_on_camera = true;
        // Seeded right before staging, so that the generator starts from the same state on each
        // run.
        spawner->rng.seed(SEED);
        const std::vector<Formation> formations = stage(*spawner.get(), *camera.get());
        co_await r._wait_sim(SETTLE);

        const Measure m = measure(tree);
        // Logged ahead of the checks, so the figures are there to read whichever of them fails.
        engine::log::report(
            engine::format("  ok: PNJ_REPOS %d passants arrêtés ; plus proches voisins %.2f m ; "
                           "face à face à moins de %.0f m : %d ; "
                           "regard vers le voisin %s ° ; pieds écartés au plus de %.2f m (%d "
                           "au-delà de %.2f) ; main au plus à %.2f m de "
                           "l'axe (%d au-delà de %.2f) ; mains levées %d",
                           m.stopped, m.closest, FACE_DIST, m.face_to_face, gaze_list(m.gazes).c_str(), m.widest_feet,
                           m.feet_wide, FEET_MAX, m.farthest_hand, m.hands_out, HAND_SIDE, m.hands_up));
        // The checks below would pass with nobody stopped, all counts being 0 and `closest`
        // infinite; this one rules that out.
        r._check(m.stopped >= LEAST_STOPPED, engine::format("passants arrêtés posés (%d)", m.stopped));
        r._check(m.face_to_face == 0, engine::format("aucun face à face à moins de %.0f m (%d)", FACE_DIST, m.face_to_face));
        r._check(m.closest >= FACE_DIST,
                 engine::format("passants arrêtés à %.0f m au moins l'un de l'autre (%.2f m)", FACE_DIST, m.closest));
        r._check(m.feet_wide == 0, engine::format("pieds sous le bassin (%d écartés)", m.feet_wide));
        r._check(m.hands_out == 0, engine::format("bras le long du corps (%d mains écartées)", m.hands_out));

        if (!engine::os::Machine::is_headless()) {
            // Awaited one by one, because they all move the same camera and each puts it back
            // before the next.
            for (size_t k = 0; k < formations.size(); ++k) co_await photograph(r, camera, formations[k], static_cast<int>(k));
        }
        if (spawner) spawner->despawn_all();
    }

    if (spawner) {
        spawner->auto_spawn = auto_spawn;
        spawner->center_on_camera = on_camera;
    }
    if (clock) clock->set_time(hour_before);
    if (camera) camera->queue_free();
    if (shown) shown->make_current();
}

}  // namespace game
