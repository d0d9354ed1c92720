#pragma once
// The sky-visibility map of the demo city: for each ground cell of the zone, how much of the
// sky it sees past the buildings around it, written as occlusion/visibilite_ciel.json (the tiles
// it covers) and assets/textures/occlusion/visibilite_ciel.png (red: 0 no sky, 255 open sky;
// first row north, first column west).

#include <filesystem>

#include "engine/io/image.h"
#include "tools/citygen/city_model.h"

namespace citygen {

inline constexpr int SKY_CELLS_PER_TILE = 52;  // about 8 m a cell

// The map of the city's zone.
[[nodiscard]] engine::io::Image sky_visibility_image(const CityModel& city, int threads);
[[nodiscard]] bool write_sky_visibility(const CityModel& city, const std::filesystem::path& dir, int threads);

}  // namespace citygen
