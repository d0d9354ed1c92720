#pragma once
// The street dressing's point sets of the demo city, under "furniture/": one JSON object each,
// its "fields" naming the columns of its records (longitude and latitude first), its records
// under the set's kind name.
//   street_lamps.json "lamps": lon, lat, model (lamp model index), height (m), colour (pole
//     colour index), light (0 white LED, 1 sodium, 2 warm white), heading (degrees clockwise
//     from north that the model's -z axis points: toward the road), heads (1 or 2)
//   trees.json "trees": lon, lat, species (tile tree code), height (m), crown (diameter, m)
//   transit_stops.json "stops": lon, lat, name, mode ("tram", "bus", "busway", "ferry")
//   bike_stands.json "stands": lon, lat, heading, station (Bicloo station number), one record
//     per stand of a station's row; the set's "model" names their furniture model
// The lamps stand along the lit streets just off their carriageway, the trees are the tiles'
// own, the stops are TAN's stop points (moved to the kerb where one falls in a carriageway),
// and the bike stands stand in rows at the real Bicloo stations.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/citygen/city_model.h"

namespace citygen {

inline constexpr const char* STREET_LAMPS_FILE = "furniture/street_lamps.json";
inline constexpr const char* TREES_FILE = "furniture/trees.json";
inline constexpr const char* TRANSIT_STOPS_FILE = "furniture/transit_stops.json";
inline constexpr const char* BIKE_STANDS_FILE = "furniture/bike_stands.json";

inline constexpr double LAMP_OUTSET = 0.5;      // m from the carriageway's edge to a pole
inline constexpr double STAND_OUTSET = 1.2;     // m from the carriageway's edge to a row of bike stands
inline constexpr double BIKE_STAND_STEP = 1.0;  // m between stands of a row ("bike_half_moon")

struct StreetLamp {
    Vec2 pos;
    int model = 0;
    double height = 0.0;
    int colour = 0;
    int light = 0;
    double heading = 0.0;  // degrees
    int heads = 1;
};

struct BikeStation {
    int number = 0;
    std::string name;
    LonLat pos;
};

struct BikeStand {
    Vec2 pos;
    double heading = 0.0;  // degrees
    int station = 0;
};

[[nodiscard]] std::vector<StreetLamp> lay_street_lamps(const CityModel& city);

// The Bicloo stations table (number, lon, lat, name, address; one header line); nullopt with
// a warning when the header is not the expected one or a row is unreadable.
[[nodiscard]] std::optional<std::vector<BikeStation>> parse_bike_stations(std::string_view text);
// The table that ships with the generator.
[[nodiscard]] std::optional<std::vector<BikeStation>> read_bike_stations();
// A row of stands per station at its point, or moved up to 8 m to stand clear.
[[nodiscard]] std::vector<BikeStand> lay_bike_stands(const CityModel& city, const std::vector<BikeStation>& stations);

// A TAN stop point of the zone where its pole stands: at the real point, or at the kerb of the
// carriageway it falls in when that is near.
struct StopPlace {
    std::string name;
    std::string mode;  // "tram", "bus", "busway", "ferry"
    Vec2 pos;
};
// Every stop point of the tram and bus tables inside the zone, once, in table order; nullopt
// when a table is unreadable.
[[nodiscard]] std::optional<std::vector<StopPlace>> lay_stop_places(const CityModel& city);

// Moves the trees whose foot stands against a wall laid after them off it, and takes off those
// that cannot move and those a road laid after them covers.
void clear_covered_trees(CityModel& city);

// Writes the four sets; false with a warning when a source table is unreadable or a file could
// not be written.
[[nodiscard]] bool write_furniture_sets(const CityModel& city, const std::filesystem::path& dir);

}  // namespace citygen
