#pragma once
// The real bus, busway and ferry lines of Nantes (TAN, winter 2015–16) as the generator's source
// data holds them: the main variant of each direction of every line that serves the centre, its
// stops in running order at the stop points that direction serves.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/citygen/geometry.h"

namespace citygen {

struct TransitStop {
    std::string name;  // the game's spelling of the stop area's name
    LonLat pos;        // the stop point (the pole, the pontoon)
};

struct TransitRoute {
    std::string ref;       // "4", "C4", "NL"
    std::string colour;    // "#77ad1c"
    std::string mode;      // "bus", "busway" or "ferry"
    int direction = 0;     // 0 or 1
    std::string headsign;  // the destination the TAN shows ("Les Sorinières")
    std::vector<TransitStop> stops;
};

// Parses the table (one header line; rows in line, direction and stop order); nullopt with a
// warning when the header is not the expected one or a row is unreadable.
[[nodiscard]] std::optional<std::vector<TransitRoute>> parse_transit_routes(std::string_view text);
// The table that ships with the generator.
[[nodiscard]] std::optional<std::vector<TransitRoute>> read_transit_routes();

}  // namespace citygen
