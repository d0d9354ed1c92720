/*
 * Detects pedestrians around an occupied car and makes them dodge, evade or die. run() is the
 * per-tick entry: it creates, rebuilds or disarms the sensor to suit the car and the content
 * policy, picks one reaction from the car's speed, then applies it to each pedestrian inside the
 * box. The box comes from the car's collision shapes and is tested in the car's own frame.
 */
#include "src/vehicles/npc_sensor.h"

#include <glm/geometric.hpp>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "src/npc/npc_base.h"
#include "src/profiles/content_policy.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// The box of one body shape in the car's frame.
void merge_shape(const engine::physics::ShapePart& part, glm::vec3& lo, glm::vec3& hi) {
    const engine::physics::Shape& s = part.shape;
    glm::vec3 a(0.0f), b(0.0f);
    if (s.kind == engine::physics::ShapeKind::box) {
        a = -s.half_extents;
        b = s.half_extents;
    } else if (s.kind == engine::physics::ShapeKind::convex_hull && !s.points.empty()) {
        a = b = s.points.front();
        for (const glm::vec3 p : s.points) {
            a = glm::min(a, p);
            b = glm::max(b, p);
        }
    } else {
        // Other shape kinds do not widen the box; a car made only of those gets no sensor.
        return;
    }
    const glm::mat3 r = glm::mat3_cast(part.local.rotation);
    // The bits of i pick a corner: 5 takes b.x, a.y and b.z. All eight are needed because a
    // rotation can make any corner the extreme one.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z);
        const glm::vec3 p = r * c + part.local.position;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

}  // namespace

NpcSensor::NpcSensor(glm::vec3 center, glm::vec3 half, bool lookahead)
    : engine::Node3D(NODE_NAME), center_(center), half_(half), lookahead_(lookahead) {}

std::string_view NpcSensor::npc_contact(std::string_view mode, double speed) {
    // An empty result means no reaction. Above this speed the dodge policy always evades, so it
    // never kills.
    if (speed <= STILL_SPEED) return {};
    if (mode == ContentPolicy::NPC_DODGE) return EVADE;
    return speed > NPC_HIT_SPEED ? KILL : DODGE;
}

bool NpcSensor::holds(const engine::Transform3D& car, glm::vec3 p) const {
    // The transpose undoes the rotation only while the car's basis is orthonormal; a scaled car
    // would distort the test.
    const glm::vec3 local = glm::transpose(car.basis) * (p - car.origin) - center_;
    return std::abs(local.x) <= half_.x + BODY_RADIUS && std::abs(local.z) <= half_.z + BODY_RADIUS &&
           // A standing body's feet may lie well below the box's floor.
           local.y <= half_.y + BODY_RADIUS && local.y >= -half_.y - STAND_HEIGHT;
}

bool NpcSensor::senses(const engine::Transform3D& car, const NPCBase& npc) const {
    // Either point inside the box is enough, as the node and its body may be in different places.
    return holds(car, npc.global_position()) || holds(car, npc.body_position());
}

NpcSensor* NpcSensor::build(VehicleBase& car, bool lookahead) {
    // Starts inside out so that the first corner sets both bounds; lo.x still above hi.x
    // afterwards means no shape was merged.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const engine::physics::ShapePart& part : car.body_settings().body.shapes) merge_shape(part, lo, hi);
    if (lo.x > hi.x) return nullptr;
    glm::vec3 half = (hi - lo) * 0.5f + MARGIN;
    // The centre does not move, so the box grows by LOOKAHEAD at the front and the rear alike.
    if (lookahead) half.z += LOOKAHEAD;
    return car.emplace_child<NpcSensor>((lo + hi) * 0.5f, half, lookahead);
}

void NpcSensor::run(VehicleBase& car) {
    auto* sensor = dynamic_cast<NpcSensor*>(car.find_child(NODE_NAME));
    if (!car.is_occupied()) {
        // Disarming here means the next driver starts with an arming tick again.
        if (sensor) sensor->monitoring_ = false;
        return;
    }
    const ContentPolicy* policy = car.tree() ? ContentPolicy::find(*car.tree()) : nullptr;
    const std::string_view mode = policy ? policy->npc_hit_mode() : ContentPolicy::NPC_INJURED;
    const bool lookahead = mode == ContentPolicy::NPC_DODGE;
    // The box length is fixed when the sensor is built, so a policy change needs a new one. The
    // pointer is cleared because the old node must not be used after removal.
    if (sensor && sensor->lookahead_ != lookahead) {
        car.remove_child(sensor);
        sensor = nullptr;
    }
    if (!sensor) sensor = build(car, lookahead);
    if (!sensor) return;
    // The first tick only arms a new or disarmed sensor; pedestrians are looked for from the next
    // one.
    if (!sensor->monitoring_) {
        sensor->monitoring_ = true;
        return;
    }
    const double speed = glm::length(car.linear_velocity());
    // Decided once before the walk, so the slowdown from one kill does not change how the others
    // in the same tick react.
    const std::string_view contact = npc_contact(mode, speed);
    if (contact.empty() || !car.tree()) return;
    const engine::Transform3D& t = car.global_transform();
    car.tree()->for_each_in_group<engine::Node3D>(NPCBase::GROUP, [&](engine::Node3D& node) {
        auto* npc = dynamic_cast<NPCBase*>(&node);
        // A pedestrian run over has left the layer: it is counted once.
        if (!npc || npc->is_in_state("Dead") || !sensor->senses(t, *npc)) return;
        if (contact == KILL) {
            // The pedestrian is given half the car's velocity, passed before the car itself is
            // slowed.
            npc->kill(car.linear_velocity() * 0.5f);
            // The body handle is checked first, so a car without a live physics body still kills
            // but is not slowed.
            if (engine::physics::PhysicsWorld* world = car.world(); world && world->is_valid(car.body())) {
                world->set_linear_velocity(car.body(), car.linear_velocity() * static_cast<float>(KILL_SLOWDOWN));
            }
        } else if (contact == DODGE) {
            npc->dodge(car, sensor->clearance());
        } else {
            npc->evade(car, sensor->clearance());
        }
    });
}

}  // namespace game
