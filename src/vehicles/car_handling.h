#pragma once
// CarHandling ("Handling" under every drivable car): turns the driver's pedals and steering
// into wheel forces over the physics platform's wheeled body, by the car's handling profile
// and the driver-aid mode of the moment: grip by ground and wetness, steering limited to what
// the front tyres hold, a manoeuvring boost, traction control, brake relief while steering,
// counter-steer, a yaw-rate stability assist, rolling resistance, drag and engine braking.
// It owns the car's jolt detector and body lean.

#include <array>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "src/vehicles/handling_profile.h"

namespace game {

class BodyLean;
class CarJolts;
class VehicleBase;
struct PedalCommand;

class CarHandling : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Handling";
    static constexpr double GROUND_PERIOD = 0.25;   // s between ground readings
    static constexpr double HANDBRAKE_DECEL = 14.0; // m/s² on the rear axle
    static constexpr double ASSIST_RETURN = 0.6;    // s for the assist to come back after the handbrake
    static constexpr double SLIP_MIN_SPEED = 2.0;   // m/s of the rear axle under which slip is 0
    static constexpr int MAX_WHEELS = 8;

    explicit CarHandling(const HandlingProfile& profile);

    // The car's "Handling" child, made and set up when absent.
    static CarHandling* install(VehicleBase& car);
    // Rear slip angle (rad, positive to the left) of a velocity and spin, forward axis and the
    // rear axle's offset along it (m).
    [[nodiscard]] static double rear_slip(glm::vec3 v, glm::vec3 spin, glm::vec3 fwd, double rear_z);
    // When 0 or more, the streets' wetness for every car (tests, the bench).
    static void set_wet_override(double wetness);

    // --- each physics tick
    void drive(const PedalCommand& cmd, double steer_input, bool handbrake, bool hold, double delta);
    void idle(double delta);
    // The jolt detector and the body lean, driven or not.
    void effects(double delta);

    // --- queries
    [[nodiscard]] const HandlingProfile& profile() const { return profile_; }
    [[nodiscard]] double steer_ratio() const { return steer_ratio_; }
    [[nodiscard]] double steer_angle() const { return steer_angle_; }   // rad
    [[nodiscard]] double slip() const { return slip_; }                 // rad
    [[nodiscard]] double grip() const { return grip_; }
    [[nodiscard]] double assist() const { return assist_; }
    [[nodiscard]] double wheelbase() const { return wheelbase_; }       // m
    [[nodiscard]] CarJolts* jolts() const { return jolts_; }
    [[nodiscard]] BodyLean* lean() const { return lean_; }

private:
    void setup(VehicleBase& car);
    void read_ground();
    void set_friction(bool handbrake);
    void steer(double steer_input, double speed, double delta);
    void traction(const PedalCommand& cmd, double along);
    void brakes(const PedalCommand& cmd, bool handbrake, bool hold, double delta);
    void resistance(const PedalCommand* cmd, double along, double speed);
    void wake_touched(double speed);
    void stability(double along, double speed, double delta);

    HandlingProfile profile_;
    VehicleBase* car_ = nullptr;   // the parent car, which outlives this child
    CarJolts* jolts_ = nullptr;
    BodyLean* lean_ = nullptr;
    std::array<int, MAX_WHEELS> front_{};
    std::array<int, MAX_WHEELS> rear_{};
    std::array<bool, MAX_WHEELS> driven_{};
    int front_count_ = 0;
    int rear_count_ = 0;
    int driven_count_ = 0;
    double mass_ = 1200.0;          // kg
    double steer_ratio_ = 0.0;
    double steer_angle_ = 0.0;
    double slip_ = 0.0;
    double grip_ = 1.0;
    double assist_ = 0.0;
    double wheelbase_ = 2.6;
    double rear_offset_ = -1.3;
    double low_ = 1.0;
    double crawl_ = 0.0;
    double since_handbrake_ = 10.0;
    double ground_timer_ = 0.0;
    double yaw_rate_ = 0.0;
};

}  // namespace game
