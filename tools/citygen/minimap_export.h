#pragma once
// The map index of the demo city: the ground of the play zone as the minimap and the city map
// draw it, written as minimap/nantes_minimap.png (one grey 8-bit channel, one texel value of
// engine/map/map_index.h a pixel, first row north, first column west) and its placement file
// minimap/nantes_minimap.json ("tile_min": the zone's north-west tile, "px_per_tile"). Each
// texel is sampled on a 4 × 4 grid; its two commonest classes and their shares make its value.

#include <filesystem>

#include "engine/io/image.h"
#include "engine/map/map_index.h"
#include "tools/citygen/city_model.h"

namespace citygen {

inline constexpr const char* MINIMAP_IMAGE = engine::map::MAP_INDEX_IMAGE;          // in the data folder
inline constexpr const char* MINIMAP_PLACEMENT = engine::map::MAP_INDEX_PLACEMENT;  // in the data folder
inline constexpr int MINIMAP_PX_PER_TILE = 256;  // about 1.6 m a texel
inline constexpr double MINIMAP_SIDEWALK_M = 2.0;  // a sidewalk's width beyond the carriageway, as the tiles lay it

// The index image of the city's zone; an empty image for an empty zone.
[[nodiscard]] engine::io::Image minimap_image(const CityModel& city, int threads, int px_per_tile = MINIMAP_PX_PER_TILE);
[[nodiscard]] bool write_minimap(const CityModel& city, const std::filesystem::path& dir, int threads);

}  // namespace citygen
