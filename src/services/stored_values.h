#pragma once
// Typed reads of the settings file that convert instead of refusing: a player may edit the
// file by hand, and a value of the wrong kind must still give something usable. Each read
// gives `fallback` when the key is absent or its value cannot stand for the wanted kind.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/io/config_file.h"

namespace game {

// A closed range a setting is kept in.
struct ValueRange {
    double low = 0.0;   // smallest value kept
    double high = 1.0;  // largest value kept

    // `v` brought inside the range; a value that is not a number (NaN) gives `low`.
    [[nodiscard]] constexpr double clamp(double v) const {
        if (!(v >= low)) return low;
        return v > high ? high : v;
    }
};

// A real from a real, a whole number, a boolean (1 or 0) or a text holding a number; a value
// that is not a number (NaN) counts as unusable.
[[nodiscard]] double stored_real(const engine::io::ConfigFile& config, std::string_view section,
                                 std::string_view key, double fallback);
// A whole number from a whole number, a real (cut towards zero), a boolean or a text holding
// a whole number.
[[nodiscard]] std::int64_t stored_int(const engine::io::ConfigFile& config, std::string_view section,
                                      std::string_view key, std::int64_t fallback);
// A boolean from a boolean, a number (not zero is true) or the texts "true" and "false".
[[nodiscard]] bool stored_bool(const engine::io::ConfigFile& config, std::string_view section,
                               std::string_view key, bool fallback);
// A text from a text, or the written form of a number or a boolean.
[[nodiscard]] std::string stored_text(const engine::io::ConfigFile& config, std::string_view section,
                                      std::string_view key, std::string_view fallback);

}  // namespace game
