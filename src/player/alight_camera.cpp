/*
 * Lets the spring arm ignore the bodies of what the player has just left, then undoes it. release
 * rebuilds the arm's exclusions and puts a node under the player that remembers which bodies it
 * added. That node tests distance and time every frame, and end takes back just those bodies
 * before freeing it. Arm, ride and car are held by references that are tested before use, since
 * each may disappear first.
 */
#include "src/player/alight_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/physics/character_body.h"
#include "engine/scene3d/spring_arm3d.h"
#include "src/player/player.h"
#include "src/tram/ridable_vehicle.h"
#include "src/vehicles/car_math.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

float wrap(float a) { return static_cast<float>(car_math::wrap_angle(a)); }

// m from the point to the ride's nearest section origin, and that section.
float nearest_section(const RidableVehicle& ride, glm::vec3 at, int& section) {
    // With no sections the result stays infinite and the index -1.
    float best = std::numeric_limits<float>::infinity();
    section = -1;
    for (int i = 0; i < ride.part_count(); ++i) {
        const float d = glm::length(ride.part_transform(i).origin - at);
        if (d < best) {
            best = d;
            section = i;
        }
    }
    return best;
}

}  // namespace

AlightCamera::AlightCamera(engine::SpringArm3D& arm, RidableVehicle& ride) : Node(NAME), arm_(&arm), ride_(&ride) {}

AlightCamera::AlightCamera(engine::SpringArm3D& arm, VehicleBase& car) : Node(NAME), arm_(&arm), car_(&car) {}

// Both differences are wrapped, so angles on either side of the half turn compare correctly.
// Facing 3.0 with axis 0.5 is 2.5 from the axis but about 0.64 from its reverse, so the result is
// about -2.64. A tie keeps the axis.
float AlightCamera::along(float facing, float axis) {
    const float back = axis + PI;
    return std::abs(wrap(facing - axis)) <= std::abs(wrap(facing - back)) ? axis : wrap(back);
}

RidableVehicle* AlightCamera::nearest_ride(const Player& player) {
    engine::SceneTree* t = player.tree();
    if (!t) return nullptr;
    RidableVehicle* best = nullptr;
    // Starting at the limit rules out rides that keeps would drop on distance at once.
    float best_d = KEEP_DIST;
    const glm::vec3 at = player.global_position();
    t->for_each_in_group<RidableVehicle>(RidableVehicle::GROUP, [&](RidableVehicle& ride) {
        if (!dynamic_cast<engine::Node3D*>(&ride) || ride.part_count() == 0) return;
        int section = -1;
        const float d = nearest_section(ride, at, section);
        if (d < best_d) {
            best = &ride;
            best_d = d;
        }
    });
    return best;
}

// Clearing comes first, so the player's own body must be put back before anything else is
// excluded. A ride with sections takes precedence over the car; only the ride turns the player.
void AlightCamera::release(Player& player, engine::SpringArm3D* arm, RidableVehicle* ride, VehicleBase* car) {
    if (!arm) return;
    arm->clear_excluded_bodies();
    if (const engine::physics::CharacterBody* body = player.body()) arm->add_excluded_body(body->handle());
    // The name is freed at once for the new node.
    if (auto* old = dynamic_cast<AlightCamera*>(player.find_child(NAME))) {
        old->set_name("AlightCameraFin");
        old->queue_free();
    }
    if (!ride || ride->part_count() == 0) {
        if (!car || car->body().is_null()) return;
        auto node = std::make_unique<AlightCamera>(*arm, *car);
        node->excluded_.push_back(car->body());
        arm->add_excluded_body(car->body());
        player.add_child(std::move(node));
        return;
    }
    auto node = std::make_unique<AlightCamera>(*arm, *ride);
    // The arm holds few exclusions: the sections nearest the player first.
    const glm::vec3 at = player.global_position();
    std::vector<int> order;
    for (int i = 0; i < ride->part_count(); ++i) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return glm::length(ride->part_transform(a).origin - at) < glm::length(ride->part_transform(b).origin - at);
    });
    for (int i : order) {
        const engine::physics::BodyHandle b = ride->part_body(i);
        // The count already includes the player's body, so the sections share what is left. A null
        // body uses up no place.
        if (b.is_null() || arm->excluded_count() >= engine::SpringArm3D::MAX_EXCLUDED) continue;
        node->excluded_.push_back(b);
        arm->add_excluded_body(b);
    }
    // Never empty here, as a ride without sections has returned above.
    const int nearest = order.front();
    player.add_child(std::move(node));
    const engine::Transform3D t = player.global_transform();
    const float yaw = along(t.yaw(), ride->part_transform(nearest).yaw());
    player.set_global_transform({engine::Transform3D::yaw_basis(yaw), t.origin});
}

// Only this node's bodies are removed, so the player's own stays excluded.
void AlightCamera::end() {
    if (engine::SpringArm3D* arm = arm_.get()) {
        for (const engine::physics::BodyHandle b : excluded_) arm->remove_excluded_body(b);
    }
    excluded_.clear();
    queue_free();
}

void AlightCamera::_process(double delta) {
    // A node replaced by release must not reach end, which could strip exclusions its successor
    // has just added.
    if (is_queued_for_deletion()) return;
    elapsed_ += delta;
    const RidableVehicle* ride = ride_.get();
    const VehicleBase* car = car_.get();
    const auto* player = dynamic_cast<const Player*>(parent());
    if ((!ride && !car) || !arm_ || !player) return end();
    // Back at the wheel, the chase camera looks after the arm.
    if (car && player->is_driving()) return end();
    int section = -1;
    const float d = ride ? nearest_section(*ride, player->global_position(), section)
                         : glm::length(car->global_position() - player->global_position());
    // Both limits are strict: exactly 14 m or 6 s ends it.
    if (!keeps(d, elapsed_)) end();
}

}  // namespace game
