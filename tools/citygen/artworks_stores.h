#pragma once
// The street artworks and the convenience-store fronts of the demo city.
//   furniture/artworks.json "artworks": [lon, lat, form (0 sculpture, 1 statue, 2 bust),
//     height (m), colour (HTML code), id]: one on each square and park large enough, at a
//     point clear of buildings and carriageways;
//   assets/models/furniture/artworks.glb: the nodes "sculpture", "statue" and "bust", each 1 m
//     tall, standing on the origin;
//   buildings/superettes.json "shops": {id, lon, lat (the middle of the front at street level),
//     nx, ny (its outward normal, east and north), w (m), sign (0-7), colour (0-5), k (kind)}:
//     at most one store in each square of STORE_CELL metres, on a building front that faces a
//     named street of the road network across its pavement.

#include <filesystem>

#include "tools/citygen/city_model.h"

namespace citygen {

inline constexpr const char* ARTWORKS_FILE = "furniture/artworks.json";
inline constexpr const char* ARTWORKS_MODEL = "assets/models/furniture/artworks.glb";
inline constexpr const char* SUPERETTES_FILE = "buildings/superettes.json";

inline constexpr double ARTWORK_CLEARANCE = 2.0;  // m from walls and carriageways
inline constexpr double STORE_CELL = 600.0;       // m
inline constexpr double STORE_STREET_MIN = 0.5;   // m from the front to the carriageway's edge
inline constexpr double STORE_STREET_MAX = 7.0;

[[nodiscard]] bool write_artworks(const CityModel& city, const std::filesystem::path& dir);
[[nodiscard]] bool write_superettes(const CityModel& city, const std::filesystem::path& dir);

}  // namespace citygen
