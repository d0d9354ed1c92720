/*
 * Compares the car's velocity with the one stored on the previous tick: a sharp horizontal change
 * is a hit, fast motion along the body's own up axis a bump. A hit wins when both occur, and both
 * share one cooldown.
 */
#include "src/vehicles/car_jolts.h"

#include <algorithm>
#include <cmath>

#include "src/vehicles/vehicle_base.h"

namespace game {

CarJolts::CarJolts() : Node(NODE_NAME) {}

double CarJolts::hit_strength(double dv) {
    if (dv < HIT_MIN) return 0.0;
    // A change of 5.75 m/s gives (5.75 - 1.5) / 8.5 = 0.5; right at the threshold the floor of
    // 0.05 applies.
    return std::clamp((dv - HIT_MIN) / (HIT_FULL - HIT_MIN), 0.05, 1.0);
}

double CarJolts::bump_strength(double lift) {
    if (lift < BUMP_MIN) return 0.0;
    return std::clamp((lift - BUMP_MIN) / (BUMP_FULL - BUMP_MIN), 0.05, 1.0);
}

void CarJolts::set_car(VehicleBase* car) {
    car_ = car;
    if (car_) previous_velocity_ = car_->linear_velocity();
}

void CarJolts::update(double delta) {
    if (!car_) return;
    const glm::vec3 v = car_->linear_velocity();
    const glm::vec3 change = v - previous_velocity_;
    // Stored before the early return, so that changes during the cooldown do not add up into a
    // false hit afterwards.
    previous_velocity_ = v;
    cooldown_ -= delta;
    if (cooldown_ > 0 || car_->is_at_rest()) return;
    const glm::vec3 up = glm::normalize(car_->global_transform().basis[1]);
    const double lift = std::abs(glm::dot(v, up));
    // One long heave gives one bump: the lift must first fall below 0.15 m/s.
    if (lift < BUMP_REARM) armed_ = true;
    const double hit = hit_strength(std::hypot(change.x, change.z));
    const double bump = armed_ ? bump_strength(lift) : 0.0;
    if (hit > 0) {
        emit_jolt(HIT, hit);
    } else if (bump > 0) {
        armed_ = false;
        emit_jolt(BUMP, bump);
    }
}

void CarJolts::emit_jolt(std::string_view kind, double strength) {
    cooldown_ = COOLDOWN;
    ++count_;
    jolt.emit(kind, strength);
}

}  // namespace game
