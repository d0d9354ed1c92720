#pragma once
// The driving options, kept in section "conduite" of the settings file: the driver aids the
// handling model uses, and whether the gamepad rumbles. One set of values for the whole run;
// main thread only.

#include <array>
#include <string>
#include <string_view>

#include "engine/io/config_file.h"

namespace game {

class DriveSettings {
public:
    static constexpr std::string_view SECTION = "conduite";
    static constexpr std::string_view ARCADE = "arcade";
    static constexpr std::string_view REALISTIC = "realiste";
    static constexpr std::array<std::string_view, 2> AIDS = {ARCADE, REALISTIC};

    // Reads the two keys; aids that are not one of AIDS give ARCADE.
    static void load_from(const engine::io::ConfigFile& config);
    static void store_to(engine::io::ConfigFile& config);
    // Sets the options, then saves the settings.
    static void change(std::string_view new_aids, bool new_rumble);

    // ARCADE or REALISTIC.
    [[nodiscard]] static const std::string& aids();
    // Whether the gamepad may vibrate.
    [[nodiscard]] static bool rumble();

    // Back to the values of program start (tests).
    static void reset();
};

}  // namespace game
