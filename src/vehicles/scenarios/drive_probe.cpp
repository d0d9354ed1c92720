/*
 * Reads a car's motion and attitude from its transform, its velocities and its visual body,
 * without changing the car. Directions on the ground are angles from atan2(x, z), so 0 faces +z
 * and a quarter turn faces +x.
 */
#include "src/vehicles/scenarios/drive_probe.h"

#include <algorithm>
#include <cmath>

#include "src/vehicles/car_math.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// Falls back on the car's own basis when there is no "Model" child or it is not a Node3D.
glm::mat3 body_basis(const VehicleBase& car) {
    if (const auto* model = dynamic_cast<const engine::Node3D*>(car.find_child("Model"))) {
        return model->global_transform().basis;
    }
    return car.global_transform().basis;
}

}  // namespace

double DriveProbe::speed(const VehicleBase& car) { return car.speed(); }

double DriveProbe::forward_speed(const VehicleBase& car) { return car.forward_speed(); }

double DriveProbe::heading(const VehicleBase& car) {
    const glm::vec3 f = car.global_transform().basis[2];
    return std::atan2(f.x, f.z);
}

double DriveProbe::slip_deg(const VehicleBase& car) {
    const glm::vec3 v = car.linear_velocity();
    // At very low speed the direction of the velocity is mostly noise, so slip reads 0. Above
    // that, a car rolling straight backward reads about 180, since slip compares travel with the
    // nose.
    if (std::hypot(v.x, v.z) < 1.0) return 0.0;
    return std::abs(car_math::rad_to_deg(angle_diff(std::atan2(v.x, v.z), heading(car))));
}

double DriveProbe::roll_deg(const VehicleBase& car) {
    // Normalised because a scaled model would distort the sine, and clamped because rounding just
    // past 1 would make asin return NaN.
    const glm::vec3 side = glm::normalize(body_basis(car)[0]);
    return std::abs(car_math::rad_to_deg(std::asin(std::clamp(side.y, -1.0f, 1.0f))));
}

double DriveProbe::pitch_deg(const VehicleBase& car) {
    const glm::vec3 fwd = glm::normalize(body_basis(car)[2]);
    // A nose pointing down has a negative fwd.y, hence the minus sign: fwd.y = -0.1 gives about
    // +5.7 degrees.
    return -car_math::rad_to_deg(std::asin(std::clamp(fwd.y, -1.0f, 1.0f)));
}

double DriveProbe::yaw_rate(const VehicleBase& car) { return car.angular_velocity().y; }

// Without the wrap, 179° minus -179° would read 358° instead of -2°.
double DriveProbe::angle_diff(double a, double b) { return car_math::wrap_angle(a - b); }

}  // namespace game
