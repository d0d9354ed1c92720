#pragma once
// The Navibus in the demo city: the ferry line file the game reads (the real TAN line NL between
// the stops Gare Maritime and Trentemoult-Roquios, both ways, on water deep enough for the
// boat), a floating pontoon at each stop's water edge with its gangway to the quay, and the
// ferry timetable (the data has no timetable: the departures are plausible figures).

#include <filesystem>
#include <vector>

#include "engine/io/json_file.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/terrain.h"
#include "tools/citygen/transit_table.h"
#include "tools/citygen/water_raster.h"

namespace citygen {

inline constexpr const char* NAVIBUS_LINES_FILE = "navibus/navibus_lines.json";
inline constexpr const char* NAVIBUS_TIMETABLE_FILE = "navibus/horaires.json";

// The water under the sailing path, the berths and the whole hull is at least this deep.
inline constexpr double NAVIBUS_DEPTH = 1.2;          // m
inline constexpr double NAVIBUS_HALF_WIDTH = 2.6;     // m, the boat
inline constexpr double NAVIBUS_HALF_LENGTH = 10.0;   // m
inline constexpr double PONTOON_HALF_LENGTH = 10.0;   // m
inline constexpr double PONTOON_HALF_WIDTH = 3.0;     // m

// Water depth at a point: the level of the river over it less the river bed; 0 on land.
class WaterDepth {
public:
    WaterDepth(const CityModel& city, const WaterRaster& raster, const Terrain& terrain)
        : city_(city), raster_(raster), terrain_(terrain) {}
    [[nodiscard]] double at(Vec2 p) const;
    // Whether the water is at least NAVIBUS_DEPTH deep on the whole width of a hull sailing from a to b.
    [[nodiscard]] bool navigable(Vec2 a, Vec2 b, double half_width = NAVIBUS_HALF_WIDTH) const;
    [[nodiscard]] const WaterRaster& raster() const { return raster_; }

private:
    const CityModel& city_;
    const WaterRaster& raster_;
    const Terrain& terrain_;
};

[[nodiscard]] engine::io::Json navibus_lines_json(const std::vector<TransitRoute>& routes, const WaterDepth& water);
// The timetable for the routes of a ferry line file.
[[nodiscard]] engine::io::Json navibus_timetable_json(const engine::io::Json& lines);

[[nodiscard]] bool write_navibus(const CityModel& city, const WaterRaster& raster, const Terrain& terrain,
                                 const std::filesystem::path& data_dir);

}  // namespace citygen
