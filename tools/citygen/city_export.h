#pragma once
// Writing the generated city into a data folder: the prepared tiles, the heightmap, the
// water file, mask and shore raster, the bridge decks and the underpasses.

#include <filesystem>
#include <string>

#include "tools/citygen/city_model.h"
#include "tools/citygen/map_format.h"

namespace citygen {

// The tile (x, y) of the city as the game reads it.
[[nodiscard]] TileData make_tile(const CityModel& city, int x, int y);
// Every tile of the zone under `<dir>/tiles3d/twm`, plus `<dir>/tiles3d/index.json`.
[[nodiscard]] bool write_tiles(const CityModel& city, const std::filesystem::path& dir, int threads);
// The map tags of every way the tiles draw, by way id, in `<dir>/tiles3d/streets.json`.
[[nodiscard]] bool write_streets(const CityModel& city, const std::filesystem::path& dir);
[[nodiscard]] bool write_heightmap(const Terrain& terrain, const RasterBox& box, const std::filesystem::path& dir,
                                   int threads);
[[nodiscard]] bool write_water(const CityModel& city, const WaterRaster& raster, const std::filesystem::path& dir);
[[nodiscard]] bool write_bridges(const CityModel& city, const std::filesystem::path& dir);
[[nodiscard]] bool write_underpasses(const CityModel& city, const std::filesystem::path& dir);

}  // namespace citygen
