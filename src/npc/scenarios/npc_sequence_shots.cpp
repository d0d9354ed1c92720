/*
 * Films the crowd with one camera in two passes, and picks the pedestrian for the second pass
 * before the first begins. The wide pass therefore gives that pedestrian 12 × 0.3 = 3.6 s of game
 * time in which to wander off or vanish, so the references are tested again before it is followed.
 * The follow pass rebuilds the camera transform from the pedestrian's body for each shot, then
 * puts back the noted transform and the spawner's setting.
 */
#include "src/npc/scenarios/npc_sequence_shots.h"

#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_camera_view.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/scenarios/npc_sites.h"

namespace game {

namespace {

// Both branches are cast to the base type so that the conditional yields a reference to the
// existing node, never a temporary.
const engine::Node3D& body_of(const NPCBase& npc) {
    return npc.visual ? static_cast<const engine::Node3D&>(*npc.visual) : static_cast<const engine::Node3D&>(npc);
}

}  // namespace

NPCBase* NpcSequenceShots::choose(const engine::Camera3D& cam) {
    engine::SceneTree* tree = cam.tree();
    if (!tree) return nullptr;
    const glm::vec3 eye = cam.global_position();
    NPCBase* best = nullptr;
    double best_gap = std::numeric_limits<double>::infinity();
    tree->for_each_in_group<NPCBase>(NPCBase::GROUP, [&](NPCBase& npc) {
        if (npc.seated || npc.current_state() != "Stroll") return;
        const glm::vec3 p = npc.global_position();
        // The point tested is 1 m above the origin, not the feet.
        if (!npc_in_view(cam, p + glm::vec3(0.0f, 1.0f, 0.0f))) return;
        // Distance is scored by its gap to 10 m: someone 11 m away (gap 1) beats someone 8.5 m
        // away (gap 1.5).
        const double gap = std::abs(static_cast<double>(glm::length(p - eye)) - FOLLOW_AT);
        if (gap < best_gap) {
            best_gap = gap;
            best = &npc;
        }
    });
    return best;
}

engine::Task<void> NpcSequenceShots::shoot(ScenarioLauncher& r, engine::ObjectRef<NPCSpawner> spawner,
                                           engine::ObjectRef<engine::Camera3D> cam, const NpcSite& site, std::string tag) {
    if (!cam) co_return;
    const std::string id(site.id);
    const engine::ObjectRef<NPCBase> followed(choose(*cam.get()));
    for (int k = 0; k < WIDE_SHOTS; ++k) {
        co_await r._capture(engine::format("pnj_%s_%s_large_%02d", tag.c_str(), id.c_str(), k));
        co_await r._wait_sim(WIDE_STEP);
    }
    if (!followed || !cam) co_return;
    const engine::Transform3D noted = cam->global_transform();
    // Nobody is added or removed while following; the loop is put back as it was found.
    const bool auto_spawn = spawner ? spawner->auto_spawn : true;
    if (spawner) spawner->auto_spawn = false;
    float sign = 1.0f;
    for (int k = 0; k < FOLLOW_SHOTS && followed && cam; ++k) {
        const engine::Transform3D body = body_of(*followed.get()).global_transform();
        // The body's x axis is normalised so that a scaled body does not change the 5.5 m offset.
        glm::vec3 side = glm::normalize(body.basis[0]) * sign;
        const glm::vec3 aim = body.origin + glm::vec3(0.0f, AIM_RISE, 0.0f);
        if (k == 0) {
            // A wall on its right puts the camera on its left for the whole run.
            if (const engine::physics::PhysicsWorld* space = engine::World3D::current().physics) {
                engine::physics::RayQuery ray;
                ray.from = aim;
                ray.to = aim + FOLLOW_SIDE * side;
                ray.filter.mask = engine::physics::layer_bit(1);
                if (space->cast_ray(ray)) {
                    sign = -1.0f;
                    // This shot's side was computed with the old sign, so it is flipped by hand;
                    // later shots get it from sign.
                    side = -side;
                }
            }
        }
        const glm::vec3 eye = body.origin + FOLLOW_SIDE * side + glm::vec3(0.0f, EYE_RISE, 0.0f);
        cam->set_global_transform(engine::Transform3D::looking_at(eye, aim));
        co_await r._capture(engine::format("pnj_%s_%s_suivi_%02d", tag.c_str(), id.c_str(), k));
        co_await r._wait_sim(FOLLOW_STEP);
    }
    if (cam) cam->set_global_transform(noted);
    if (spawner) spawner->auto_spawn = auto_spawn;
}

}  // namespace game
