#pragma once
// The building attribute files written from the demo city's own footprints, in the formats of
// the game's building data (there is no surveyed source for them here):
//   bdtopo/batiments.json.gz    one record per footprint (year, materials, usage, height),
//   buildings/facades.json.gz   façade tags of a share of the buildings, and the shop points,
//   lidar/roofs.json.gz         pitched roofs of the old centre as triangles,
//   buildings/passages.json.gz  raised buildings, shelters and footbridges, and the walks
//                               that pass under buildings.
// Every choice is drawn from the seed and the building's id, so the files are the same for the
// same city.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/io/json_file.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/old_town.h"

namespace citygen {

inline constexpr const char* BUILDING_INDEX_FILE = "bdtopo/batiments.json.gz";
inline constexpr const char* FACADES_FILE = "buildings/facades.json.gz";
inline constexpr const char* LIDAR_ROOFS_FILE = "lidar/roofs.json.gz";
inline constexpr const char* PASSAGES_FILE = "buildings/passages.json.gz";

// Where a building stands, for the attributes it is given.
enum class Quarter {
    old_town,        // the surveyed Bouffay and the heritage centre: before 1945, tufa and slate
    reconstruction,  // rebuilt after the war along the Cours des 50 Otages
    island,          // the Île de Nantes: modern blocks and industry
    outskirts,       // the rest: the faubourgs
};

// What the writers know of one building of the city.
struct BuildingFacts {
    const Building* building = nullptr;
    const OldTownArea* survey = nullptr;  // the surveyed footprint it was laid from, or nullptr
    Ring outline;                         // its outer outline, the first point not repeated
    LonLat centre;                        // of its outer outline
    Quarter quarter = Quarter::outskirts;
    [[nodiscard]] bool surveyed() const { return survey != nullptr && OldTown::covers(centre); }
};

// Farthest from the Cours des 50 Otages's line that the reconstruction reaches.
inline constexpr double RECONSTRUCTION_REACH = 150.0;  // m

[[nodiscard]] Quarter quarter_at(LonLat p);
// The city's buildings in order, each with its facts.
[[nodiscard]] std::vector<BuildingFacts> building_facts(const CityModel& city, const OldTown& town);
// A value to 1/`per_unit`, as the nearest double to that decimal (so that it is written short).
[[nodiscard]] inline double rounded(double v, double per_unit) { return std::round(v * per_unit) / per_unit; }
// Degrees to 1e-7 (about a centimetre).
[[nodiscard]] inline double degrees(double v) { return rounded(v, 1e7); }
// The outline with its first point not repeated at the end (the survey's rings close on it).
[[nodiscard]] Ring open_outline(const Ring& ring);
// An outline as the files give it: [lon, lat, lon, lat, ...].
[[nodiscard]] engine::io::Json flat_lonlat(const std::vector<Vec2>& pts);
// A document written compact and gzip-compressed, atomically.
[[nodiscard]] bool write_json_gz(const std::filesystem::path& path, const engine::io::Json& doc);

[[nodiscard]] bool write_building_index(const CityModel& city, const std::vector<BuildingFacts>& facts,
                                        const std::filesystem::path& dir);
[[nodiscard]] bool write_facades(const CityModel& city, const std::vector<BuildingFacts>& facts,
                                 const std::filesystem::path& dir);
[[nodiscard]] bool write_lidar_roofs(const std::vector<BuildingFacts>& facts, const Terrain& terrain,
                                     const std::filesystem::path& dir);
[[nodiscard]] bool write_passages(const std::vector<BuildingFacts>& facts, const OldTown& town,
                                  const std::filesystem::path& dir);

// The four files above.
[[nodiscard]] bool write_building_data(const CityModel& city, const OldTown& town, const Terrain& terrain,
                                       const std::filesystem::path& dir);

}  // namespace citygen
