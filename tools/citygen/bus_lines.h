#pragma once
// The real bus lines of Nantes in the demo city: the bus line file the game reads, each TAN line
// direction that serves the play zone routed over the city's real roads and clipped to the zone,
// and the bus headway table of the place (there is no real timetable in the data: the headways
// are plausible figures by kind of line).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json_file.h"
#include "tools/citygen/bus_routing.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/road_network.h"
#include "tools/citygen/transit_table.h"

namespace citygen {

inline constexpr const char* BUS_LINES_FILE = "bus/bus_lines.json";
// A stop whose pole lies farther than this from the platform at the kerb of the routed path is
// not served: the bus would stand out of reach of those waiting at it (on a parallel street the
// route does not take). A nearer pole beyond the kerb (across a square, by a busway the network
// lacks) is served at the kerb. As far as a stop is taken onto a road at all.
inline constexpr double BUS_STOP_SERVE = BUS_STOP_REACH;  // m
// Under the demo place's data root (data/lieux/nantes/donnees).
inline constexpr const char* BUS_HEADWAYS_FILE = "lieux/nantes/donnees/bus/headways.json";

// The bus a line runs: "busway" on line 4, "articule" on the Chronobus lines C1 to C7,
// "standard" otherwise.
[[nodiscard]] std::string bus_vehicle(std::string_view ref);

// The bus line file's document for the bus and busway routes of the table.
[[nodiscard]] engine::io::Json bus_lines_json(const std::vector<TransitRoute>& routes, const BusRoads& roads,
                                              const CityModel& city, const RoadNetwork& net);
// The headway table for the refs of the routes.
[[nodiscard]] engine::io::Json bus_headways_json(const std::vector<TransitRoute>& routes);

[[nodiscard]] bool write_bus_lines(const CityModel& city, const RoadNetwork& net, const std::filesystem::path& data_dir);

}  // namespace citygen
