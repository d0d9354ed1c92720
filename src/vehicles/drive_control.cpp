/*
 * Turns two pedals and the current gear into a brake or a throttle command. In reverse the pedals
 * swap roles, and motion against the requested direction is braked before any drive is given.
 */
#include "src/vehicles/drive_control.h"

#include <algorithm>

#include "src/vehicles/car_math.h"

namespace game {

PedalCommand DriveControl::command(double accel, double brake_in, double forward_speed, bool reverse) {
    PedalCommand cmd;
    cmd.reverse = reverse;
    double go = reverse ? brake_in : accel;
    double stop = reverse ? accel : brake_in;
    double along = reverse ? -forward_speed : forward_speed;
    if (stop > 0 && go <= 0) {
        // Still rolling in the gear's direction, the stop pedal brakes. At or below SWITCH_SPEED
        // it flips the gear and becomes the throttle in the same call.
        if (along > SWITCH_SPEED) {
            cmd.brake = stop;
            cmd.braking = true;
            return cmd;
        }
        cmd.reverse = !cmd.reverse;
        go = stop;
        along = -along;
    } else if (go > 0 && along < -SWITCH_SPEED) {
        cmd.brake = go;
        cmd.braking = true;
        return cmd;
    }
    if (go > 0) {
        cmd.throttle = go;
        cmd.engine = cmd.reverse ? -go * reverse_force(-forward_speed) : go;
    }
    return cmd;
}

double DriveControl::reverse_force(double back) {
    // Backward pull is full at standstill, falls to REVERSE_FORCE by REVERSE_LAUNCH, and the taper
    // takes it to zero at REVERSE_MAX_SPEED.
    return car_math::lerp(REVERSE_FORCE, 1.0, std::clamp(1.0 - back / REVERSE_LAUNCH, 0.0, 1.0)) * reverse_taper(back);
}

double DriveControl::reverse_taper(double back) { return std::clamp((REVERSE_MAX_SPEED - back) / REVERSE_TAPER, 0.0, 1.0); }

}  // namespace game
