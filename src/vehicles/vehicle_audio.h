#pragma once
// VehicleAudio: the sound node of a drivable car (child "Audio", the car's `audio`). It keeps
// the engine state every tick: on or off, revs and gear from the car's speed and throttle, and
// names the layers that would play. The voices themselves come with the sound mixer.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace game {

class VehicleBase;

class EngineSound {
public:
    static constexpr double IDLE_RPM = 850.0;    // idle engine revs
    static constexpr double SHIFT_RPM = 1300.0;  // revs just after a shift up
    static constexpr double MAX_RPM = 5800.0;
    static constexpr double FOLLOW = 8.0;        // per s, the revs toward their target
    // m/s at the top of each gear.
    static constexpr double GEAR_TOP[5] = {7.0, 13.0, 20.0, 28.0, 45.0};

    // Zero-based gear at `speed` m/s.
    [[nodiscard]] static int gear_at(double speed);
    // Revs the engine aims for at `speed` m/s with `throttle` 0..1.
    [[nodiscard]] static double target_rpm(double speed, double throttle);
};

class VehicleAudio : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Audio";

    VehicleAudio();

    // Every physics tick of the car.
    void update(double delta, const VehicleBase& vehicle, double throttle);
    void driver_entered();
    void driver_left();
    // Every sound stopped, the engine off.
    void silence();
    void set_horn(bool on) { horn_ = on; }
    void set_followed(bool on) { followed_ = on; }

    [[nodiscard]] bool engine_on() const { return engine_on_; }
    [[nodiscard]] double rpm() const { return rpm_; }
    [[nodiscard]] int gear() const { return gear_; }   // zero-based
    [[nodiscard]] bool followed() const { return followed_; }
    // The layers playing: "engine_" and their role while the engine runs, "horn" while it sounds.
    [[nodiscard]] std::vector<std::string> playing_layers() const;

    bool skip_next_door_open = false;

private:
    bool engine_on_ = false;
    bool horn_ = false;
    bool followed_ = false;
    double rpm_ = 0.0;
    int gear_ = 0;
};

}  // namespace game
