/*
 * Respells the stop names listed in a small fixed table, matching the whole name exactly, and
 * returns any other name unchanged as a new string.
 */
#include "tools/citygen/stop_names.h"

#include <array>
#include <utility>

namespace citygen {

std::string place_stop_name(std::string_view tan_name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> RENAMES = {{
        {"Duchesse Anne-Château", "Duchesse Anne - Château"},
        {"Pont-Rousseau-Martyrs", "Pont-Rousseau Martyrs"},
    }};
    for (const auto& [tan, game] : RENAMES) {
        if (tan == tan_name) return std::string(game);
    }
    return std::string(tan_name);
}

}  // namespace citygen
