/*
 * Turns the car's change of velocity into a lean of its visual model. Each update() measures the
 * acceleration in g along the car's own axes, smooths it, makes roll and pitch targets from it and
 * lets two springs chase them. The previous velocity, the smoothed value and the springs carry
 * over between calls. update() does nothing until set_car() has given it a car and a model.
 */
#include "src/vehicles/body_lean.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "src/vehicles/car_math.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

using namespace car_math;

BodyLean::BodyLean() : Node(NODE_NAME) {}

// The angle moves by the rate just updated, which keeps the spring steadier than the old rate
// would.
LeanSpring BodyLean::spring(LeanSpring s, double target, double delta) {
    s.rate += (SPRING * SPRING * (target - s.angle) - 2.0 * DAMPING * SPRING * s.rate) * delta;
    s.angle += s.rate * delta;
    return s;
}

double BodyLean::roll_target(double lateral_g, double deg_per_g) {
    return deg_to_rad(deg_per_g) * std::clamp(lateral_g, -MAX_G, MAX_G);
}

// At 2.8 °/g, 1 g forward gives -3.36° and 1 g of braking 2.8°, both returned in radians.
double BodyLean::pitch_target(double forward_g, double deg_per_g) {
    const double g = std::clamp(forward_g, -MAX_G, MAX_G);
    return -deg_to_rad(deg_per_g) * (g > 0 ? SQUAT * g : g);
}

void BodyLean::set_car(VehicleBase* car, engine::Node3D* model) {
    car_ = car;
    model_ = model;
    // Without this the first update would read the car's whole speed as acceleration.
    if (car_) previous_velocity_ = car_->linear_velocity();
}

void BodyLean::set_strengths(double roll_per_g, double pitch_per_g) {
    roll_per_g_ = roll_per_g;
    pitch_per_g_ = pitch_per_g;
}

void BodyLean::update(double delta) {
    if (!car_ || !model_ || delta <= 0) return;
    const glm::vec3 v = car_->linear_velocity();
    const glm::vec3 a = (v - previous_velocity_) / static_cast<float>(delta);
    previous_velocity_ = v;
    const glm::mat3& basis = car_->global_transform().basis;
    const glm::dvec2 measured(glm::dot(a, glm::normalize(basis[0])) / G, glm::dot(a, glm::normalize(basis[2])) / G);
    smoothed_ = glm::mix(smoothed_, measured, std::clamp(SMOOTH * delta, 0.0, 1.0));
    roll_ = spring(roll_, roll_target(smoothed_.x, roll_per_g_), delta);
    pitch_ = spring(pitch_, pitch_target(smoothed_.y, pitch_per_g_), delta);
    // Pitch about the car's x axis, then roll about its z axis.
    glm::mat4 r = glm::rotate(glm::mat4(1.0f), static_cast<float>(pitch_.angle), glm::vec3(1, 0, 0));
    r = glm::rotate(r, static_cast<float>(roll_.angle), glm::vec3(0, 0, 1));
    engine::Transform3D t = model_->transform();
    t.basis = glm::mat3(r);
    model_->set_transform(t);
}

}  // namespace game
