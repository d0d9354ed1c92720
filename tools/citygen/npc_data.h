#pragma once
// The pedestrians' map data, laid on the real streets and squares of the demo city and written
// under data/npc/:
// - "places.json": the squares the walkers stroll on, the old town's paved squares as the
//   survey outlines them, the demo map's squares of the centre (Commerce, Royale, Graslin) and
//   the Cours Franklin Roosevelt as a band around its axis;
// - "commerces.json": shop fronts along the real shopping streets, both sides in turn;
// - "terrasses.json": café tables along the old town's café streets and squares and the Rue
//   Racine, out of the buildings;
// - "affluence.json": how busy each cell of a grid over the zone is, from the shops around it
//   and the distance to the Place du Commerce.
// The population profiles, the looks and the gait tables are hand-written game data
// (data/npc/population.json, diversite.json, deplacements.json).

#include <filesystem>

#include "engine/io/json_file.h"
#include "tools/citygen/city_model.h"
#include "tools/citygen/old_town.h"
#include "tools/citygen/road_network.h"

namespace citygen {

inline constexpr const char* NPC_DATA_DIR = "npc";

// Affluence grid: its corner and cell size, degrees.
inline constexpr double AFFLUENCE_WEST = -1.6050, AFFLUENCE_SOUTH = 47.1650;
inline constexpr double AFFLUENCE_CELL_LON = 0.0013, AFFLUENCE_CELL_LAT = 0.0009;

[[nodiscard]] engine::io::Json npc_places(const OldTown& town);
[[nodiscard]] engine::io::Json npc_shops(const RoadNetwork& net, const OldTown& town);
[[nodiscard]] engine::io::Json npc_terraces(const CityModel& city, const RoadNetwork& net, const OldTown& town);
[[nodiscard]] engine::io::Json npc_affluence(const CityModel& city, const engine::io::Json& shops);

[[nodiscard]] bool write_npc_data(const CityModel& city, const RoadNetwork& net, const OldTown& town,
                                  const std::filesystem::path& data_dir);

}  // namespace citygen
