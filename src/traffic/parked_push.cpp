/*
 * Predicts contacts between ground rectangles and looks after the vehicles that result. A sweep
 * takes a mover's pose and velocity, asks the parked layer for nearby records and passes each
 * predicted hit to release, which has the layer promote it and adds it to pushed_. Each physics
 * tick walks a copy of pushed_ and sweeps with the shoved cars themselves, so one crash can spread
 * down a row. During a tick an entry leaves when its vehicle is gone, when it becomes occupied, or
 * when it is handed to the layer's retire. The on/off flag is shared by all instances.
 */
#include "src/traffic/parked_push.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/camera3d.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

bool g_enabled = true;

glm::vec2 ground_forward(const glm::vec3& z) {
    const glm::vec2 f(z.x, z.z);
    const float len = glm::length(f);
    // A forward axis pointing straight up has no ground direction; the fallback keeps the unit
    // length that reach relies on.
    return len > 1e-6f ? f / len : glm::vec2(0.0f, 1.0f);
}

// How far a rectangle reaches from its centre along an axis.
float reach(glm::vec2 axis, glm::vec2 half, glm::vec2 along) {
    // With half (0.9, 2.1) and along (0, 1), the reach is 0.9 on axis (1, 0) and 2.1 on axis (0,
    // 1).
    const glm::vec2 side(-along.y, along.x);
    return std::abs(glm::dot(axis, side)) * half.x + std::abs(glm::dot(axis, along)) * half.y;
}

glm::vec2 mover_half(const VehicleBase& mover) {
    const std::optional<glm::vec3> half = mover.box_half_extents();
    return half ? glm::vec2(half->x, half->z) : ParkedPush::DEFAULT_HALF;
}

}  // namespace

// The shoved cars are looked after every physics tick.
ParkedPush::ParkedPush() : Node3D(NODE_NAME) { set_physics_process(true); }

void ParkedPush::set_enabled(bool on) { g_enabled = on; }
bool ParkedPush::enabled() { return g_enabled; }

ParkedPush& ParkedPush::attach(ParkedCars& cars) {
    if (auto* found = dynamic_cast<ParkedPush*>(cars.find_child(NODE_NAME))) return *found;
    auto* push = cars.add(std::make_unique<ParkedPush>());
    push->set_name(NODE_NAME);
    // Set only here; without it sweep and release do nothing.
    push->parked_ = &cars;
    return *push;
}

// Separating axis test: two rectangles are apart exactly when their shadows are apart on one of
// the four side directions. Two parallel cars of half width 0.9 have a combined reach of 1.8, so
// centres 1.7 m apart sideways touch and 1.9 m do not. Equality counts as touching.
bool ParkedPush::touch(glm::vec2 at_a, glm::vec2 half_a, glm::vec2 along_a, glm::vec2 at_b, glm::vec2 half_b,
                       glm::vec2 along_b) {
    const glm::vec2 gap = at_b - at_a;
    const glm::vec2 axes[4] = {along_a, {-along_a.y, along_a.x}, along_b, {-along_b.y, along_b.x}};
    for (const glm::vec2& axis : axes) {
        if (std::abs(glm::dot(gap, axis)) > reach(axis, half_a, along_a) + reach(axis, half_b, along_b)) return false;
    }
    return true;
}

bool ParkedPush::will_hit(glm::vec2 at, glm::vec2 half, glm::vec2 along, glm::vec2 velocity, glm::vec2 car_at,
                          glm::vec2 car_half, glm::vec2 car_along) {
    if (glm::length(velocity) < MIN_SPEED) return false;
    const glm::vec2 grown = half + glm::vec2(MARGIN);
    // Tests two moments only, now and LOOK_AHEAD later; at 20 m/s the second rectangle lies 2.4 m
    // further on.
    return touch(at, grown, along, car_at, car_half, car_along) ||
           touch(at + velocity * LOOK_AHEAD, grown, along, car_at, car_half, car_along);
}

void ParkedPush::sweep(VehicleBase& mover) {
    if (!g_enabled || !parked_) return;
    const glm::vec3 v3 = mover.linear_velocity();
    const glm::vec2 velocity(v3.x, v3.z);
    const float speed = glm::length(velocity);
    if (speed < MIN_SPEED) return;
    const engine::Transform3D& t = mover.global_transform();
    const glm::vec2 at(t.origin.x, t.origin.z);
    const glm::vec2 along = ground_forward(t.basis[2]);
    const glm::vec2 half = mover_half(mover);
    // At 20 m/s with the default half length the search radius is 2.1 + 4 + 2.4 = 8.5 m.
    for (const ParkedCar& car : parked_->cars_near(t.origin, half.y + SEARCH_EXTRA + speed * LOOK_AHEAD)) {
        const glm::vec3 size = parked_->box_size(car.model);
        const glm::vec2 car_at(car.xform[3].x, car.xform[3].z);
        const glm::vec2 car_along = ground_forward(glm::vec3(car.xform[2]));
        if (will_hit(at, half, along, velocity, car_at, {size.x * 0.5f, size.z * 0.5f}, car_along)) release(car);
    }
}

VehicleBase* ParkedPush::release(const ParkedCar& car) {
    if (!parked_) return nullptr;
    // Not tracked by the layer, because pushed_ follows the car with its own limit.
    VehicleBase* v = parked_->promote(car, false);
    if (!v) return nullptr;
    v->set_name(engine::format("VoiturePoussee_%d", car.id));
    v->nudge();
    pushed_.push_back({engine::ObjectRef<VehicleBase>(v), car.model, car.color, 0.0});
    return v;
}

void ParkedPush::_physics_process(double delta) {
    if (pushed_.empty()) return;
    const engine::Camera3D* cam = engine::Camera3D::current();
    tick(delta, cam ? std::optional<glm::vec3>(cam->global_transform().origin) : std::nullopt);
}

void ParkedPush::tick(double delta, std::optional<glm::vec3> camera) {
    if (pushed_.empty()) return;
    int surplus = static_cast<int>(pushed_.size()) - MAX_PUSHED;
    // A copy is walked because sweep adds to pushed_ and drop removes from it; cars released
    // during this tick get their first turn in the next.
    scratch_.assign(pushed_.begin(), pushed_.end());
    const auto drop = [this](const VehicleBase* v) {
        std::erase_if(pushed_, [v](const Pushed& e) { return e.vehicle.get() == v; });
    };
    for (const Pushed& copy : scratch_) {
        VehicleBase* v = copy.vehicle.get();
        if (!v || v->is_queued_for_deletion()) {
            std::erase_if(pushed_, [](const Pushed& e) { return !e.vehicle || e.vehicle->is_queued_for_deletion(); });
            continue;
        }
        if (v->is_occupied()) {
            drop(v);
            // An occupied car moves to the promoted list, where the layer's cap takes over once it
            // is left.
            if (parked_) parked_->promoted().push_back({engine::ObjectRef<VehicleBase>(v), copy.model, copy.color});
            continue;
        }
        sweep(*v);
        // Looked up again since sweep may have reallocated pushed_, and the rest time must go into
        // the live entry, not the copy.
        auto it = std::find_if(pushed_.begin(), pushed_.end(), [v](const Pushed& e) { return e.vehicle.get() == v; });
        if (it == pushed_.end()) continue;
        it->still = v->speed() < STILL_SPEED ? it->still + delta : 0.0;
        // NO_CAMERA_DISTANCE lies between AWAY and FAR, so without a camera a car still has to
        // rest for STILL_TIME before it goes.
        const float distance = camera ? glm::distance(v->global_transform().origin, *camera) : NO_CAMERA_DISTANCE;
        // With 10 shoved cars the surplus is 2, and up to two rested cars may go back even close
        // to the camera.
        if (distance > FAR || (it->still >= STILL_TIME && (distance > AWAY || surplus > 0))) {
            // Copied before drop, which invalidates the iterator.
            const Pushed entry = *it;
            drop(v);
            if (parked_) parked_->retire({entry.vehicle, entry.model, entry.color});
            --surplus;
        }
    }
}

}  // namespace game
