/*
 * Looks for vehicles bearing down on the player and for pedestrians close enough to brush against.
 * `look_around` counts its timers down on each call but scans only when the step has run out. The
 * results stay on the player as `threat`, `threat_from` and `brush_side`, which the body drive
 * turns into the flinch and the lean aside.
 */
#include "src/player/player_awareness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "engine/core/scene_tree.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "src/player/player.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {

bool PlayerAwareness::is_threat(glm::vec3 me, glm::vec3 position, glm::vec3 velocity) {
    const glm::vec3 flat_v(velocity.x, 0.0f, velocity.z);
    const float speed = glm::length(flat_v);
    if (speed < THREAT_SPEED) return false;
    const glm::vec3 to_me(me.x - position.x, 0.0f, me.z - position.z);
    const float distance = glm::length(to_me);
    // Distance over speed is the time to arrive if the vehicle came straight on.
    if (distance > THREAT_RANGE || distance < 0.01f || distance / speed > THREAT_TIME) return false;
    const glm::vec3 dir = flat_v / speed;
    const float along = glm::dot(to_me, dir);
    // Splits the offset into a part along the path and the miss distance beside it. A car driving
    // along +x with the player 8 m ahead and 1 m aside gives 8 and 1; one already past gives a
    // negative `along`.
    const float across = glm::length(to_me - dir * along);
    return along > 0.0f && across < THREAT_WIDTH;
}

void PlayerAwareness::look_around(Player& p, double delta) {
    const float dt = static_cast<float>(delta);
    p._aware_timer -= dt;
    p.threat = std::max(0.0f, p.threat - dt);
    if (p._aware_timer > 0.0f) return;
    p._aware_timer = AWARE_STEP;
    const glm::vec3 me = p.global_position();
    // Vehicles moved by the physics; road traffic records join when its simulation is there.
    if (engine::SceneTree* tree = p.tree()) {
        const engine::Node3D* own = p.current_vehicle();
        tree->for_each_in_group<DrivableCar>(DrivableCar::GROUP, [&](DrivableCar& car) {
            const auto* node = dynamic_cast<const engine::Node3D*>(&car);
            if (!node || node == own) return;
            if (is_threat(me, node->global_position(), car.linear_velocity())) {
                p.threat_from = node->global_position();
                // Two steps' worth outlasts the gap to the next scan, so a lasting threat does not
                // flicker.
                p.threat = 2.0f * AWARE_STEP;
            }
        });
    }
    // Cleared before the early return, so slowing down ends the brush at the next scan.
    p.brush_side = 0;
    const glm::vec3 v = p.velocity();
    const engine::physics::PhysicsWorld* world = p.physics_world();
    if (!world || glm::length(glm::vec2(v.x, v.z)) <= BRUSH_SPEED) return;
    engine::physics::OverlapQuery q;
    q.shape = engine::physics::QueryShape::sphere(BRUSH_RANGE);
    q.pose.position = me + glm::vec3(0.0f, BRUSH_HEIGHT, 0.0f);
    q.filter.mask = PEDESTRIAN_LAYER;
    std::array<engine::physics::BodyHandle, 1> self{};
    if (p.body()) self[0] = p.body()->handle();
    q.filter.exclude = std::span<const engine::physics::BodyHandle>(self.data(), p.body() ? 1 : 0);
    std::array<engine::physics::OverlapHit, 2> hits;
    const int n = world->overlap(q, hits);
    const engine::Transform3D inv = p.global_transform().inverse();
    for (int i = 0; i < n; ++i) {
        const glm::vec3 local = inv.xform(world->pose(hits[static_cast<size_t>(i)].body).position);
        // Forward is -z, so this accepts bodies ahead, beside and up to 0.4 m behind.
        if (local.z < 0.4f) {
            p.brush_side = local.x >= 0.0f ? 1 : -1;
            return;
        }
    }
}

}  // namespace game
