/*
 * Advances a test car in simulated time: each duration becomes a whole number of physics ticks of
 * dt_, and the coroutines await one frame per tick. spawn() swaps in a new ground and car and
 * hands the car to the pilot node; drive() then sets the input actions while run() tests a
 * condition after each tick. The bench must be in the tree before spawn(), because _enter_tree()
 * creates the pilot and reads the tick length. The car is looked up again after a wait, since its
 * reference may be null by then.
 */
#include "src/vehicles/scenarios/drive_bench.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "src/vehicles/scenarios/drive_probe.h"
#include "src/vehicles/scenarios/drive_track.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

DriveBench::DriveBench(std::string kind) : Node3D("DriveBench"), kind_(std::move(kind)) {}

DriveBench::~DriveBench() { release(); }

std::unique_ptr<VehicleBase> DriveBench::make_car(std::string_view kind) {
    constexpr std::string_view PARKED = "parked/";
    // A kind shorter than the prefix just fails to match, as substr clamps its length.
    if (kind.substr(0, PARKED.size()) == PARKED) {
        return VehicleFactory::create_parked(kind.substr(PARKED.size()), {0.5f, 0.5f, 0.5f}, Glass::CLOSED);
    }
    return VehicleFactory::create(kind);
}

VehicleBase* DriveBench::car() const { return car_.get(); }
DriveTrack* DriveBench::track() const { return track_.get(); }

glm::vec3 DriveBench::car_position() const {
    const VehicleBase* c = car();
    // Only the bench's position is subtracted, not its rotation. With no car the result is zero,
    // the same as for a car at the origin.
    return c ? c->global_position() - global_position() : glm::vec3(0.0f);
}

void DriveBench::_enter_tree() {
    Node3D::_enter_tree();
    dt_ = tree()->physics_step();
    if (!pilot_) pilot_ = engine::ObjectRef<engine::Node3D>(emplace_child<engine::Node3D>("Pilote"));
}

void DriveBench::_exit_tree() {
    // The actions are global, so a pedal left pressed would outlive the bench.
    release();
    Node3D::_exit_tree();
}

void DriveBench::clear_previous() {
    if (VehicleBase* c = car()) {
        c->set_driver(nullptr);
        remove_child(c);
    }
    if (DriveTrack* t = track()) remove_child(t);
    // The references are reset last because car() and track() read through them above.
    car_.reset();
    track_.reset();
}

engine::Task<VehicleBase*> DriveBench::spawn(glm::vec3 at, float yaw, float tilt) {
    release();
    clear_previous();
    auto ground = std::make_unique<DriveTrack>();
    // A positive tilt lowers the +x side: with 0.1 rad, the ground 10 m along x lies about 1 m
    // lower.
    ground->set_transform({glm::mat3(glm::rotate(glm::mat4(1.0f), -tilt, glm::vec3(0, 0, 1))), glm::vec3(0.0f)});
    track_ = engine::ObjectRef<DriveTrack>(add(std::move(ground)));
    std::unique_ptr<VehicleBase> made = make_car(kind_);
    made->set_transform({engine::Transform3D::yaw_basis(yaw), at + glm::vec3(0.0f, 0.5f, 0.0f)});
    VehicleBase* c = add(std::move(made));
    // The world position is known only once the car is a child of the bench.
    c->set_spawn(c->global_position(), yaw);
    car_ = engine::ObjectRef<VehicleBase>(c);
    co_await wait(SETTLE);
    if (VehicleBase* now = car()) now->set_driver(pilot_.get());
    co_return car();
}

engine::Task<void> DriveBench::wait(double seconds) {
    // Rounding to the nearest tick keeps a quotient just under a whole number from losing one: 1.5
    // s at 1/60 gives 90.
    const int ticks = static_cast<int>(std::lround(seconds / dt_));
    for (int i = 0; i < ticks; ++i) co_await engine::physics_frame();
}

engine::Task<double> DriveBench::run(double seconds, std::function<bool(double)> each) {
    const int ticks = static_cast<int>(std::lround(seconds / dt_));
    for (int i = 0; i < ticks; ++i) {
        co_await engine::physics_frame();
        // Time counts from the first tick as 0, so a hit on the last tick still returns less than
        // `seconds`, which reach() relies on.
        if (each(i * dt_)) co_return i * dt_;
    }
    co_return seconds;
}

void DriveBench::drive(double accel, double brake, double steer, bool handbrake) {
    using engine::input::Input;
    const auto set = [](std::string_view action, double strength) {
        if (strength > 0) {
            Input::action_press(action, static_cast<float>(strength));
        } else {
            Input::action_release(action);
        }
    };
    set("accelerate", accel);
    set("brake", brake);
    set("steer_left", steer > 0 ? steer : 0.0);
    set("steer_right", steer < 0 ? -steer : 0.0);
    set("handbrake", handbrake ? 1.0 : 0.0);
}

double DriveBench::hold(double target) const {
    const VehicleBase* c = car();
    const double speed = c ? DriveProbe::speed(*c) : 0.0;
    // At the target the throttle is 0.2; it is full from 1 m/s below and zero from 0.25 m/s above.
    return std::clamp((target - speed) * 0.8 + 0.2, 0.0, 1.0);
}

engine::Task<bool> DriveBench::reach(double target) {
    drive(1.0);
    const double t = co_await run(40.0, [this, target](double) {
        const VehicleBase* c = car();
        return c && DriveProbe::speed(*c) >= target;
    });
    const bool reached = t < 40.0;
    co_await run(1.0, [this, target](double) {
        drive(hold(target));
        // Never true, so the full second runs, even when the target was missed.
        return false;
    });
    co_return reached;
}

void DriveBench::release() {
    for (const std::string_view a : ACTIONS) engine::input::Input::action_release(a);
}

}  // namespace game
