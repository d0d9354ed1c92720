/*
 * Turns pedal and steering input into wheel forces, brakes, steering angles and grip for one car.
 * install() attaches the handling and setup() sorts the wheels into front, rear and driven, which
 * the later calls rely on. drive() then runs one step: it measures motion and ground, sets the
 * grip, and goes through steering, traction, brakes, resistance and stability in that order,
 * passing results on through members. idle() applies resistance without pedals, and effects()
 * moves the jolts and the body lean.
 */
#include "src/vehicles/car_handling.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "src/audio/ground_surface.h"
#include "src/systems/contracts/world_clock.h"
#include "src/vehicles/body_lean.h"
#include "src/vehicles/car_jolts.h"
#include "src/vehicles/car_math.h"
#include "src/vehicles/drive_assist.h"
#include "src/vehicles/drive_control.h"
#include "src/vehicles/drive_grip.h"
#include "src/vehicles/drive_powertrain.h"
#include "src/vehicles/drive_steering.h"
#include "src/vehicles/drive_tuning.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

using namespace car_math;

namespace {

// Shared by the handling of all cars. A negative value means no override; a new one reaches a car
// when it next reads the ground.
double g_wet_override = -1.0;

}  // namespace

CarHandling::CarHandling(const HandlingProfile& profile) : Node(NODE_NAME), profile_(profile) {}

void CarHandling::set_wet_override(double wetness) { g_wet_override = wetness; }

// Can be called again on the same car: an existing child is reused with the profile it has, and
// setup() runs either way.
CarHandling* CarHandling::install(VehicleBase& car) {
    auto* handling = dynamic_cast<CarHandling*>(car.find_child(NODE_NAME));
    if (!handling) {
        handling = car.add(std::make_unique<CarHandling>(DriveTuning::profile(DriveTuning::profile_name_of(car))));
    }
    handling->setup(car);
    return handling;
}

void CarHandling::setup(VehicleBase& car) {
    car_ = &car;
    engine::physics::VehicleBody* v = car.vehicle();
    front_count_ = rear_count_ = driven_count_ = 0;
    const int n = v ? std::min(v->wheel_count(), MAX_WHEELS) : 0;
    for (int w = 0; w < n; ++w) {
        const bool front = v->wheel_settings(w).steers;
        if (front) {
            front_[static_cast<size_t>(front_count_++)] = w;
        } else {
            rear_[static_cast<size_t>(rear_count_++)] = w;
        }
        // For a single driven axle the two tests must agree: with rear drive the first is false,
        // so the wheels that do not steer are the driven ones.
        const bool drives = profile_.driven == DrivenWheels::all || (profile_.driven == DrivenWheels::front) == front;
        driven_[static_cast<size_t>(w)] = drives;
        v->set_drives(w, drives);
        if (drives) ++driven_count_;
    }
    if (front_count_ > 0 && rear_count_ > 0) {
        const float fz = v->wheel_settings(front_[0]).connection_point.z;
        const float rz = v->wheel_settings(rear_[0]).connection_point.z;
        // The floor of 0.5 keeps a very short or zero wheelbase out of the steering and yaw sums.
        wheelbase_ = std::max(std::abs(fz - rz), 0.5f);
        // Measured from the centre of mass, since rear_slip() turns the spin into a velocity at
        // this distance.
        rear_offset_ = rz - car.body_settings().body.center_of_mass.z;
    }
    if (engine::physics::PhysicsWorld* world = car.world(); world && v) {
        mass_ = std::max(world->mass(car.body()), 1.0f);
        // Linear damping is zero because resistance() applies the drag as a force of its own.
        world->set_damping(car.body(), 0.0f, car.body_settings().body.angular_damping);
        world->set_friction(car.body(), static_cast<float>(profile_.body_friction));
    }
    set_friction(false);
    if (!jolts_) jolts_ = add(std::make_unique<CarJolts>());
    jolts_->set_car(&car);
    auto* model = dynamic_cast<engine::Node3D*>(car.find_child("Model"));
    if (model && !lean_) lean_ = add(std::make_unique<BodyLean>());
    if (lean_) {
        lean_->set_car(&car, model);
        lean_->set_strengths(profile_.roll_deg_per_g, profile_.pitch_deg_per_g);
    }
}

// Adds the spin's share to the car's velocity to get the rear axle's, then takes the angle between
// that and the nose, seen from above. With the nose along +z and the rear moving equally along +x
// and +z, the result is π/4. Below SLIP_MIN_SPEED the direction means little, so the slip is 0.
double CarHandling::rear_slip(glm::vec3 v, glm::vec3 spin, glm::vec3 fwd, double rear_z) {
    const glm::vec3 rv = v + glm::cross(spin, fwd * static_cast<float>(rear_z));
    if (std::hypot(rv.x, rv.z) < SLIP_MIN_SPEED) return 0.0;
    return wrap_angle(std::atan2(rv.x, rv.z) - std::atan2(fwd.x, fwd.z));
}

void CarHandling::read_ground() {
    const engine::SceneTree* t = tree();
    double wetness = 0.0;  // dry without a clock
    // The override wins over the clock, and 0 counts as one: it forces dry ground.
    if (g_wet_override >= 0) {
        wetness = g_wet_override;
    } else if (const WorldClock* clock = t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr) {
        wetness = std::clamp(clock->wetness(), 0.0, 1.0);
    }
    const std::string_view surface = t && car_ ? GroundSurface::at(*t, car_->global_position()) : GroundSurface::ASPHALT;
    grip_ = DriveGrip::factor(DriveTuning::ground_grip(), surface, wetness);
}

// Uses the latest grip_ and low_, so both must be up to date before the call. The handbrake
// changes the grip of the rear wheels alone.
void CarHandling::set_friction(bool handbrake) {
    engine::physics::VehicleBody* v = car_ ? car_->vehicle() : nullptr;
    if (!v) return;
    const double front = profile_.grip_front * grip_ * low_;
    const double rear = profile_.grip_rear * grip_ * low_ * (handbrake ? profile_.handbrake_grip : 1.0);
    for (int i = 0; i < front_count_; ++i) v->set_friction_slip(front_[static_cast<size_t>(i)], static_cast<float>(front));
    for (int i = 0; i < rear_count_; ++i) v->set_friction_slip(rear_[static_cast<size_t>(i)], static_cast<float>(rear));
}

void CarHandling::drive(const PedalCommand& cmd, double steer_input, bool handbrake, bool hold, double delta) {
    if (!car_ || !car_->vehicle()) return;
    const glm::vec3 v = car_->linear_velocity();
    const glm::vec3 spin = car_->angular_velocity();
    const glm::vec3 fwd = glm::normalize(car_->global_transform().basis[2]);
    const double along = glm::dot(v, fwd);
    const double speed = std::hypot(v.x, v.z);
    yaw_rate_ = spin.y;
    // Rolling backwards would read as a slip of about half a turn, so it counts as none.
    slip_ = along > 0 ? rear_slip(v, spin, fwd, rear_offset_) : 0.0;
    ground_timer_ -= delta;
    // The ground is read once per GROUND_PERIOD, and grip_ keeps its value in between.
    if (ground_timer_ <= 0) {
        read_ground();
        ground_timer_ = GROUND_PERIOD;
    }
    since_handbrake_ = handbrake ? 0.0 : since_handbrake_ + delta;
    low_ = DriveGrip::low_speed_boost(speed, profile_.crawl_grip, profile_.crawl_speeds[0], profile_.crawl_speeds[1]);
    // Turns the grip boost into a 0 to 1 crawl share: with crawl_grip 1.5, a low_ of 1.25 gives
    // 0.5. Without a boost above 1 there is no range to divide by, so the share is 0.
    crawl_ = profile_.crawl_grip > 1.0 ? std::clamp(inverse_lerp(1.0, profile_.crawl_grip, low_), 0.0, 1.0) : 0.0;
    set_friction(handbrake);
    steer(steer_input, speed, delta);
    // Has to come before brakes(), which clears the rear engine force under the handbrake. It
    // reads assist_ as the previous step left it, since stability() runs last.
    traction(cmd, along);
    brakes(cmd, handbrake, hold, delta);
    resistance(&cmd, along, speed);
    wake_touched(speed);
    stability(along, speed, delta);
}

void CarHandling::steer(double steer_input, double speed, double delta) {
    const DriveAids& aids = DriveTuning::aids();
    const double lock = deg_to_rad(profile_.lock_deg);
    steer_ratio_ = DriveSteering::follow(steer_ratio_, steer_input, delta, profile_.steer_out_s, profile_.steer_back_s);
    const double mu = profile_.grip_front * grip_;
    // The limit follows speed and ground grip but leaves out the low-speed boost that
    // set_friction() gives the tyres.
    const double limit = DriveSteering::max_angle(speed, wheelbase_, mu, lock, aids.steer_margin);
    const double counter =
        aids.counter_steer * DriveAssist::weight(slip_, speed) * DriveAssist::oversteer(yaw_rate_, slip_);
    steer_angle_ = DriveSteering::angle(steer_ratio_, slip_, limit, lock, counter);
    engine::physics::VehicleBody* v = car_->vehicle();
    for (int i = 0; i < front_count_; ++i) v->set_steering(front_[static_cast<size_t>(i)], static_cast<float>(steer_angle_));
}

void CarHandling::traction(const PedalCommand& cmd, double along) {
    const DriveAids& aids = DriveTuning::aids();
    const double thrust = DrivePowertrain::thrust(profile_, along);
    // At a crawl the push is at least crawl_accel times the crawl share, even where the powertrain
    // gives less.
    double push = std::abs(cmd.engine) * std::max(thrust, profile_.crawl_accel * crawl_);
    const double mu = profile_.grip_front * grip_;
    push = DrivePowertrain::traction_limit(push, mu * low_, DrivePowertrain::driven_share(profile_.driven),
                                           aids.traction_control);
    push *= 1.0 - aids.traction_control * assist_;
    const double total = sign(cmd.engine) * push * mass_;
    // At a crawl the force moves to the trailing axle: the front wheels when reversing, the rear
    // ones otherwise.
    const bool push_front = cmd.engine < 0;
    const int axle_count = push_front ? front_count_ : rear_count_;
    engine::physics::VehicleBody* v = car_->vehicle();
    for (int w = 0; w < std::min(v->wheel_count(), MAX_WHEELS); ++w) {
        const double own = driven_[static_cast<size_t>(w)] ? total / std::max(driven_count_, 1) : 0.0;
        const bool on_axle = v->wheel_settings(w).steers == push_front;
        const double crawl_share = on_axle && axle_count > 0 ? total / axle_count : 0.0;
        // Blends from the driven wheels to the crawl axle and keeps the total. With front drive,
        // two wheels an axle, 4000 N forward and a crawl share of 0.5, the front wheels go from
        // 2000 to 1000 N each and the rear ones from 0 to 1000 N.
        v->set_engine_force(w, static_cast<float>(lerp(own, crawl_share, crawl_)));
    }
}

void CarHandling::brakes(const PedalCommand& cmd, bool handbrake, bool hold, double delta) {
    const DriveAids& aids = DriveTuning::aids();
    double decel = cmd.braking ? DrivePowertrain::braking(profile_, cmd.brake, steer_ratio_, aids.brake_relief) : 0.0;
    decel *= grip_;
    // Comes after the grip factor, so slippery ground does not weaken the hold.
    if (hold) decel = std::max(decel, 0.5 * profile_.brake_decel);
    // Force times the step's length, so the same deceleration gives a smaller value on a shorter
    // step.
    const double impulse = decel * mass_ * delta;
    engine::physics::VehicleBody* v = car_->vehicle();
    for (int i = 0; i < front_count_; ++i) {
        v->set_brake(front_[static_cast<size_t>(i)], static_cast<float>(impulse * profile_.brake_front / front_count_));
    }
    for (int i = 0; i < rear_count_; ++i) {
        const int w = rear_[static_cast<size_t>(i)];
        // The handbrake replaces the rear share of the foot brake instead of adding to it; the
        // front wheels keep theirs.
        if (handbrake) {
            v->set_engine_force(w, 0.0f);
            v->set_brake(w, static_cast<float>(HANDBRAKE_DECEL * mass_ * delta / rear_count_));
        } else {
            v->set_brake(w, static_cast<float>(impulse * (1.0 - profile_.brake_front) / rear_count_));
        }
    }
}

// A null command, as idle() passes, leaves out engine braking. The speed test also protects the
// division below, and the force opposes the horizontal motion only.
void CarHandling::resistance(const PedalCommand* cmd, double along, double speed) {
    if (speed < 0.05 || !car_->any_wheel_on_ground()) return;
    double per_kg = DrivePowertrain::resistance(profile_, speed);
    if (cmd && cmd->throttle <= 0) per_kg += DrivePowertrain::engine_brake(profile_, along);
    const glm::vec3 v = car_->linear_velocity();
    const glm::vec3 dir = glm::vec3(v.x, 0.0f, v.z) / static_cast<float>(speed);
    car_->world()->apply_central_force(car_->body(), -dir * static_cast<float>(per_kg * mass_));
}

// Nudges the vehicles this car touches once it moves at HOLD_SPEED or faster. Contacts whose id
// leads to no vehicle are passed over.
void CarHandling::wake_touched(double speed) {
    if (speed < VehicleBase::HOLD_SPEED) return;
    for (const engine::physics::Contact& c : car_->world()->contacts(car_->body())) {
        const std::uint64_t id = car_->world()->user_data(c.other);
        if (auto* other = dynamic_cast<VehicleBase*>(engine::Object::from_id(id)); other && other != car_) other->nudge();
    }
}

void CarHandling::stability(double along, double speed, double delta) {
    const DriveAids& aids = DriveTuning::aids();
    // After a handbrake turn the aid fades back in: halfway through ASSIST_RETURN it has half its
    // weight.
    const double back = std::clamp(since_handbrake_ / ASSIST_RETURN, 0.0, 1.0);
    // Set before the early return, so traction() gets a fresh value even with the stability aid at
    // 0.
    assist_ = along > 0 && car_->any_wheel_on_ground() ? DriveAssist::weight(slip_, speed) * back : 0.0;
    if (assist_ <= 0 || aids.stability <= 0) return;
    const double mu = profile_.grip_front * grip_;
    const double wanted = DriveAssist::wanted_yaw_rate(steer_angle_, along, wheelbase_, mu);
    const double gain = aids.stability * back * DriveAssist::weight(slip_, speed);
    glm::vec3 spin = car_->angular_velocity();
    // Corrects the yaw rate alone; roll and pitch rates go back as they were read.
    spin.y = static_cast<float>(DriveAssist::yaw_correction(spin.y, wanted, gain, delta));
    car_->world()->set_angular_velocity(car_->body(), spin);
}

// Clearing assist_ keeps an old slide from cutting the engine's push on the next drive().
void CarHandling::idle(double /*delta*/) {
    if (!car_ || !car_->vehicle()) return;
    const glm::vec3 v = car_->linear_velocity();
    resistance(nullptr, 0.0, std::hypot(v.x, v.z));
    assist_ = 0.0;
}

// Either part may be absent: without a "Model" child setup() creates no lean.
void CarHandling::effects(double delta) {
    if (jolts_) jolts_->update(delta);
    if (lean_) lean_->update(delta);
}

}  // namespace game
