/*
 * Turns a list of points into held input actions, one call of step per physics tick. A tick picks
 * a target (the current point, or one further along the path), steers toward it, derives a wanted
 * speed from the heading error and the distance left, then throttles, coasts or brakes. The
 * progress index moves forward and never back; once the car has stopped at the end, further ticks
 * just release the actions.
 */
#include "src/vehicles/route_driver.h"

#include <glm/geometric.hpp>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/input/input.h"
#include "engine/scene3d/node3d.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {

namespace {

using engine::input::Input;

glm::vec2 ground(glm::vec3 p) { return {p.x, p.z}; }

// Length of the whole velocity, vertical part included; a node that is not a DrivableCar reads as
// 0, which step takes for stopped.
double ground_speed_of(const engine::Node3D& car) {
    const auto* drivable = dynamic_cast<const DrivableCar*>(&car);
    return drivable ? static_cast<double>(glm::length(drivable->linear_velocity())) : 0.0;
}

}  // namespace

RouteDriver::RouteDriver(std::vector<glm::vec3> route, double cruise) : points(std::move(route)), speed(cruise) {}

void RouteDriver::release() {
    for (const char* a : ACTIONS) Input::action_release(a);
}

double RouteDriver::steer_towards(const engine::Node3D& car, glm::vec3 target) {
    const engine::Transform3D& t = car.global_transform();
    glm::vec2 fwd = ground(t.basis[2]);
    glm::vec2 dir = ground(target - t.origin);
    // Normalizing a zero vector would give NaN. Left at zero, it makes atan2(0, 0) = 0, so the
    // wheel stays straight.
    if (glm::length(fwd) > 1e-6F) fwd = glm::normalize(fwd);
    if (glm::length(dir) > 1e-6F) dir = glm::normalize(dir);
    // The vertical part of forward × direction: a target toward +x (the car's left) is positive.
    const double err = std::atan2(fwd.y * dir.x - fwd.x * dir.y, glm::dot(fwd, dir));
    // Full lock from 0.5 rad of error; 0.1 rad gives a strength of 0.2.
    const double steer = std::clamp(STEER_GAIN * err, -1.0, 1.0);
    // Both sides are released first, so that a change of side never leaves the two pressed
    // together.
    Input::action_release(STEER_LEFT);
    Input::action_release(STEER_RIGHT);
    if (steer > STEER_DEAD) Input::action_press(STEER_LEFT, static_cast<float>(steer));
    else if (steer < -STEER_DEAD) Input::action_press(STEER_RIGHT, static_cast<float>(-steer));
    return err;
}

// Needs at least two points, which step checks before calling.
glm::vec3 RouteDriver::pursuit_target(glm::vec3 car, bool& last, double& left_to_drive) {
    const int count = static_cast<int>(points.size());
    const glm::vec2 c = ground(car);
    // Past the end of the current segment: move on.
    while (index_ < count - 2) {
        const glm::vec2 a = ground(points[static_cast<size_t>(index_)]);
        const glm::vec2 b = ground(points[static_cast<size_t>(index_) + 1]);
        // Negative while the car is short of b along the segment. A repeated point gives 0 and is
        // passed at once.
        if (glm::dot(c - b, b - a) < 0.0F) break;
        ++index_;
    }
    const glm::vec3 end = points.back();
    const glm::vec2 a = ground(points[static_cast<size_t>(index_)]);
    const glm::vec2 b = ground(points[static_cast<size_t>(index_) + 1]);
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0F ? std::clamp(glm::dot(c - a, ab) / len2, 0.0F, 1.0F) : 0.0F;
    glm::vec2 from = a + ab * t;
    left_to_drive = glm::length(b - from);
    for (int k = index_ + 2; k < count; ++k) {
        left_to_drive += glm::length(ground(points[static_cast<size_t>(k)]) - ground(points[static_cast<size_t>(k) - 1]));
    }
    // The end is aimed at directly on the last segment, within the look-ahead of the car.
    last = index_ >= count - 2 && glm::length(ground(end) - c) < lookahead;
    if (last) return end;
    double left = lookahead;
    for (int k = index_ + 1; k < count; ++k) {
        const glm::vec2 next = ground(points[static_cast<size_t>(k)]);
        const double d = glm::length(next - from);
        if (d >= left) {
            // Example: look-ahead 6, 4 m left on this segment, 10 m on the next: the first pass
            // leaves 2, the second aims 2/10 along. `left` stays above 0, so d is not 0 here.
            const glm::vec2 p = from + (next - from) * static_cast<float>(left / d);
            return {p.x, car.y, p.y};
        }
        left -= d;
        from = next;
    }
    return end;
}

bool RouteDriver::step(const engine::Node3D& car) {
    if (done_ || points.empty()) {
        release();
        return true;
    }
    const glm::vec3 pos = car.global_position();
    glm::vec3 target = points[static_cast<size_t>(index_)];
    bool last = index_ == static_cast<int>(points.size()) - 1;
    double left = -1.0;   // m of path still to drive, pursuit mode
    if (lookahead > 0.0 && points.size() >= 2) {
        target = pursuit_target(pos, last, left);
    } else if (!last && glm::length(ground(target - pos)) < reach) {
        // The actions stay as the previous tick set them; the next tick aims at the new point.
        ++index_;
        return false;
    }
    const glm::vec2 to = ground(target - pos);
    const double distance = glm::length(to);
    const double v = ground_speed_of(car);
    if (last && distance < stop_reach) {
        release();
        Input::action_press(HANDBRAKE, 1.0F);
        if (v < STOPPED) {
            release();
            done_ = true;
        }
        return done_;
    }
    const double err = steer_towards(car, pos + glm::vec3(to.x, 0.0F, to.y));
    // An error of 45° leaves 1 - 0.25 × 1.5 = 0.625 of the cruise, 2.5 m/s out of 4; from about
    // 78° the floor MIN_SHARE holds.
    double wanted = speed * std::clamp(1.0 - std::abs(err) / std::numbers::pi * 1.5, MIN_SHARE, 1.0);
    // 5 m from the end allows 3 m/s; the floor of 1 m/s keeps the car rolling up to the stop
    // circle.
    if (last) wanted = std::min(wanted, std::max(1.0, 0.6 * distance));
    // Pursuing, the end comes into the look-ahead too late to stop from cruise: the car slows
    // down along the path that is left, the way it does on the last leg.
    if (left >= 0.0) wanted = std::min(wanted, std::max(1.0, 0.6 * std::max(left, distance)));
    Input::action_release(BRAKE);
    // A car that slid past the stop circle on its handbrake drives back in with it released.
    Input::action_release(HANDBRAKE);
    if (v < wanted) {
        Input::action_press(ACCELERATE, static_cast<float>(THROTTLE));
    } else {
        Input::action_release(ACCELERATE);
        // Between the wanted speed and OVERSPEED above it the car coasts, which keeps throttle and
        // brake from alternating.
        if (v > wanted + OVERSPEED) Input::action_press(BRAKE, static_cast<float>(BRAKING));
    }
    return false;
}

std::array<glm::vec3, 3> RouteDriver::parking_approach(glm::vec3 from, glm::vec3 stall, glm::vec3 nose) {
    glm::vec3 side(nose.z, 0.0F, -nose.x);
    // Makes `side` point from the start toward the stall, so that subtracting it puts the entry
    // point on the start's side. The distances are metres if `nose` is a level unit vector.
    if (glm::dot(stall - from, side) < 0.0F) side = -side;
    return {stall - nose * 7.5F - side * 8.0F, stall - nose * 2.0F, stall};
}

}  // namespace game
