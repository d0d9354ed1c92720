#pragma once
// The gamepad options, kept in section "pad" of the settings file: whether the gamepad is
// used, and the sensitivity and inversion of the look made with the right stick (the mouse
// has its own). One set of values for the whole run; main thread only.
//
// What the uses mean to their readers: "non" takes every gamepad binding out of the input map
// and makes the gamepad driver drop gamepad events; "oui" makes the gamepad the active input
// source as soon as a pad is connected; "auto" lets the last device used decide.

#include <array>
#include <string>
#include <string_view>

#include "engine/io/config_file.h"
#include "src/services/stored_values.h"

namespace game {

class PadSettings {
public:
    static constexpr std::string_view SECTION = "pad";
    static constexpr std::string_view AUTO = "auto";
    static constexpr std::string_view ON = "oui";
    static constexpr std::string_view OFF = "non";
    static constexpr std::array<std::string_view, 3> USES = {AUTO, ON, OFF};
    // Range of the right-stick look sensitivity (multiplier).
    static constexpr ValueRange SCALE_RANGE{0.25, 3.0};

    // Reads the three keys (a use that is not one of USES gives AUTO, the scale is clamped),
    // then lets the gamepad bindings follow the use.
    static void load_from(const engine::io::ConfigFile& config);
    static void store_to(engine::io::ConfigFile& config);
    // Sets the options, lets the gamepad bindings follow, then saves the settings.
    static void change(std::string_view new_use, double scale, bool invert);

    // True unless the use is OFF.
    [[nodiscard]] static bool enabled();
    // AUTO, ON or OFF.
    [[nodiscard]] static const std::string& use();
    // Right-stick look sensitivity multiplier, within SCALE_RANGE.
    [[nodiscard]] static double look_scale();
    // Whether pushing the right stick up looks down.
    [[nodiscard]] static bool invert_y();

    // Back to the values of program start (tests).
    static void reset();
};

}  // namespace game
