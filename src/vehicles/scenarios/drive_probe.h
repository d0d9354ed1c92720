#pragma once
// DriveProbe: what the driving test bench measures of a car. Roll and pitch are read on the
// car's visual body ("Model", which leans) when it has one.

#include <map>
#include <string>
#include <variant>

namespace game {

class VehicleBase;

// A manoeuvre's results by French key: reals (-1 where a threshold was never reached) or flags.
using DriveMeasures = std::map<std::string, std::variant<double, bool>>;

class DriveProbe {
public:
    static constexpr double KMH = 3.6;

    [[nodiscard]] static double speed(const VehicleBase& car);          // m/s, horizontal
    [[nodiscard]] static double forward_speed(const VehicleBase& car);  // m/s along +z
    [[nodiscard]] static double heading(const VehicleBase& car);        // rad
    [[nodiscard]] static double slip_deg(const VehicleBase& car);       // °, 0 below 1 m/s
    [[nodiscard]] static double roll_deg(const VehicleBase& car);       // °, absolute
    [[nodiscard]] static double pitch_deg(const VehicleBase& car);      // °, positive nose down
    [[nodiscard]] static double yaw_rate(const VehicleBase& car);       // rad/s, positive left
    [[nodiscard]] static double angle_diff(double a, double b);         // wrapped into [-π, π)
};

}  // namespace game
