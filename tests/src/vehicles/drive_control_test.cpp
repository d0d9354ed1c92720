/*
 * Feeds pedal positions, signed forward speed and the current gear to the pedal logic and compares
 * the engine share, brake share, gear and braking flag that come back. The gear is passed in and
 * returned, so each table row stands alone and can start in either gear. A second test follows the
 * reverse thrust as it falls with speed, first on its own and then through the full command.
 */
#include "src/vehicles/drive_control.h"

#include <gtest/gtest.h>

namespace game {
namespace {

struct PedalCase {
    const char* what;
    // Forward speed is in m/s and negative when the car rolls backward, whatever gear it is in.
    double accel, brake, forward;
    bool reverse;
    // expected
    double engine, brake_out;
    bool reverse_out, braking;
};

TEST(DriveControl, PedalsChangeGearOnlyWhenNearlyStopped) {
    const PedalCase cases[] = {
        {"stopped, brake only: reverse at full thrust", 0, 1, 0, false, -1, 0, true, false},
        {"1.0 m/s forward, brake: reverse engages", 0, 1, 1.0, false, -1, 0, true, false},
        {"1.2 m/s forward, brake: brakes", 0, 1, 1.2, false, 0, 1, false, true},
        {"2 m/s backward in reverse, accelerator: brakes", 1, 0, -2.0, true, 0, 1, true, true},
        {"1 m/s backward in reverse, accelerator: drives forward", 1, 0, -1.0, true, 1, 0, false, false},
        {"forward, accelerator: drives", 0.6, 0, 10, false, 0.6, 0, false, false},
        {"both pedals forward: the accelerator drives, no switch", 1, 1, 0, false, 1, 0, false, false},
        {"rolling back 3 m/s in forward gear, accelerator: brakes", 0.5, 0, -3, false, 0, 0.5, false, true},
        {"no pedal: nothing", 0, 0, 4, false, 0, 0, false, false},
    };
    for (const PedalCase& c : cases) {
        // The rows at 1.0 and 1.2 m/s lie on either side of the gear change. Above it the opposing
        // pedal goes to the brake and the gear stays as it was, as at -2 m/s in reverse.
        const PedalCommand cmd = DriveControl::command(c.accel, c.brake, c.forward, c.reverse);
        EXPECT_NEAR(cmd.engine, c.engine, 1e-9) << c.what;
        EXPECT_NEAR(cmd.brake, c.brake_out, 1e-9) << c.what;
        EXPECT_EQ(cmd.reverse, c.reverse_out) << c.what;
        EXPECT_EQ(cmd.braking, c.braking) << c.what;
    }
}

TEST(DriveControl, ReverseThrustFadesWithSpeed) {
    EXPECT_DOUBLE_EQ(DriveControl::reverse_force(0.0), 1.0);
    // The thrust share has dropped to 0.35 by 1.5 m/s and holds there at 5 m/s, until the taper
    // near the top reverse speed takes it to zero.
    EXPECT_NEAR(DriveControl::reverse_force(1.5), 0.35, 1e-12);
    EXPECT_NEAR(DriveControl::reverse_force(5.0), 0.35, 1e-12);
    // 30 km/h is 8.33 m/s. The taper is at one half 0.75 m/s below that, and 8.4 m/s in the next
    // check is just past the end.
    EXPECT_NEAR(DriveControl::reverse_taper(30.0 / 3.6 - 0.75), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(DriveControl::reverse_force(8.4), 0.0);
    // Backing at 3 m/s the command carries only the reduced share.
    EXPECT_NEAR(DriveControl::command(0, 1, -3.0, true).engine, -0.35, 1e-9);
}

}  // namespace
}  // namespace game
