#pragma once
// DriveBench: the driving test bench. It owns one car and one flat test ground at a time and
// drives the car through the driving input actions, as a player would, one physics tick at a
// time. Positions are relative to the bench, which may stand anywhere in the world. The
// driving actions are global: the bench runs alone, with no player driving.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/scene3d/node3d.h"

namespace game {

class DriveTrack;
class VehicleBase;

class DriveBench : public engine::Node3D {
public:
    static constexpr std::array<std::string_view, 5> ACTIONS = {"accelerate", "brake", "steer_left", "steer_right",
                                                                "handbrake"};
    static constexpr double SETTLE = 1.5;  // s a new car settles before it is driven

    explicit DriveBench(std::string kind = "citadine");
    ~DriveBench() override;

    // "parked/" followed by a model name: a grey parked-model car with closed windows.
    [[nodiscard]] static std::unique_ptr<VehicleBase> make_car(std::string_view kind);

    [[nodiscard]] const std::string& kind() const { return kind_; }
    [[nodiscard]] VehicleBase* car() const;
    [[nodiscard]] DriveTrack* track() const;
    [[nodiscard]] double dt() const { return dt_; }
    // The car's place relative to the bench (m).
    [[nodiscard]] glm::vec3 car_position() const;

    // A new ground (rolled by -tilt about z) and a new car at `at` + 0.5 m up, settled and driven.
    [[nodiscard]] engine::Task<VehicleBase*> spawn(glm::vec3 at = {}, float yaw = 0.0f, float tilt = 0.0f);
    [[nodiscard]] engine::Task<void> wait(double seconds);
    // Ticks until `each(time)` answers true (the time then) or `seconds` have passed.
    [[nodiscard]] engine::Task<double> run(double seconds, std::function<bool(double)> each);
    void drive(double accel, double brake = 0.0, double steer = 0.0, bool handbrake = false);
    // Throttle that holds a speed (m/s).
    [[nodiscard]] double hold(double target) const;
    // Full throttle until the speed (m/s) is reached, at most 40 s, then 1 s holding it.
    [[nodiscard]] engine::Task<bool> reach(double target);
    void release();

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void clear_previous();

    std::string kind_;
    engine::ObjectRef<VehicleBase> car_;
    engine::ObjectRef<DriveTrack> track_;
    engine::ObjectRef<engine::Node3D> pilot_;
    double dt_ = 1.0 / 60.0;
};

}  // namespace game
