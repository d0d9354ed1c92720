#pragma once
// DriveManeuvers: the test bench's driving manoeuvres on flat ground, each starting a new car
// at rest heading +z and returning its measures. Speeds in km/h, angles in degrees.

#include "engine/core/task.h"
#include "src/vehicles/scenarios/drive_probe.h"

namespace game {

class DriveBench;

class DriveManeuvers {
public:
    using Result = engine::Task<DriveMeasures>;

    [[nodiscard]] static Result acceleration(DriveBench& bench);
    [[nodiscard]] static Result braking(DriveBench& bench, double kmh);
    [[nodiscard]] static Result coasting(DriveBench& bench, double kmh);
    [[nodiscard]] static Result reversing(DriveBench& bench);
    [[nodiscard]] static Result circle(DriveBench& bench, double kmh, double steer = 1.0);
    [[nodiscard]] static Result step_steer(DriveBench& bench, double kmh, double steer = 0.3);
    [[nodiscard]] static Result slalom(DriveBench& bench, double kmh);
    [[nodiscard]] static Result handbrake_turn(DriveBench& bench, double kmh);
    [[nodiscard]] static Result lift_off(DriveBench& bench, double kmh);
    [[nodiscard]] static Result cross_slope(DriveBench& bench, double percent);
    // The slalom line's x at d metres past its start: 8 cones 18 m apart, 1.5 m of swing.
    [[nodiscard]] static double slalom_x(double d);
};

}  // namespace game
