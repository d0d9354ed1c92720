#pragma once
// FerryFloat: how a ferry hull sits on the river. Its level follows the water level at a
// limited rate (it snaps to it when not set yet); its pose adds a gentle heave, roll and pitch
// that grow with speed, a bow-up trim under way and a heel away from the turn.

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"

namespace game {

class FerryFloat {
public:
    static constexpr double ROLL = 0.012;          // rad, amplitude at rest
    static constexpr double PITCH = 0.005;         // rad, amplitude at rest
    static constexpr double HEAVE = 0.035;         // m, amplitude at rest
    static constexpr double ROLL_PERIOD = 4.3;     // s
    static constexpr double PITCH_PERIOD = 3.1;    // s
    static constexpr double HEAVE_PERIOD = 5.2;    // s
    static constexpr double UNDERWAY_GAIN = 1.8;   // amplitude factor at full cruise speed
    static constexpr double TURN_LEAN = 0.35;      // s: rad of heel per rad/s of turn
    static constexpr double MAX_LEAN = 0.05;       // rad, largest heel from turning
    static constexpr double TRIM = 0.012;          // rad, bow up at full cruise speed
    static constexpr double LEVEL_RATE = 0.25;     // m/s the level follows the water

    explicit FerryFloat(double phase_offset = 0.0) : phase(phase_offset) {}

    // Advances the float's clock and moves the level toward the water level; returns the level (m).
    double step(double delta, double water_level);
    // The hull's world transform at world x/z `xz` heading along `dir` at `speed` m/s, turning
    // at `turn_rate` rad/s (positive to starboard); `cruise` is the speed of full motion.
    [[nodiscard]] engine::Transform3D pose(glm::dvec2 xz, glm::dvec3 dir, double speed, double turn_rate,
                                           double cruise) const;
    // Forgets the level: the next step snaps it to the water.
    void forget_level() { level.reset(); }
    // m, the largest heave, at full speed.
    [[nodiscard]] static constexpr double max_heave() { return HEAVE * UNDERWAY_GAIN; }

    std::optional<double> level;  // m, unset until the first step
    double phase = 0.0;           // rad, this hull's offset in the swell
    double clock = 0.0;           // s
};

}  // namespace game
