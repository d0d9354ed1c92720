#pragma once
// Reading numbers out of the car data files: a key that is missing, not a number or not
// finite is reported once with the file and the key, and the caller's safe value stands.

#include <string_view>

#include "engine/io/json_file.h"

namespace game {

struct DataFieldContext {
    std::string_view owner;   // class name for the warning ("VehicleFactory")
    std::string_view file;    // data-relative path of the file read
    std::string_view where;   // "" or the section inside the file ("profil citadine")
    bool quiet = false;       // the file itself was already reported missing or broken
};

// The finite number under `key`, else `fallback` with a warning.
[[nodiscard]] double required_number(const engine::io::Json& object, std::string_view key, double fallback,
                                      const DataFieldContext& ctx);
// The same, also falling back when the value is outside [lo, hi].
[[nodiscard]] double required_number_in(const engine::io::Json& object, std::string_view key, double fallback,
                                        double lo, double hi, const DataFieldContext& ctx);
// A kind or model name that may make a data path: lower-case letters, digits and '_' only.
[[nodiscard]] bool is_safe_name(std::string_view name);

}  // namespace game
