#pragma once
// Reading positions of the data files: [lon, lat] points and outlines, converted to world x/z
// through the terrain's frame. Every reader refuses values that are not finite numbers.

#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"
#include "engine/map/tile_format.h"

namespace game {

// Metres from the zone's reference within which every world point of the map data lies on both
// axes: the bound the tile files keep (far beyond any play zone, and exact to the centimetre
// in 32-bit reals). A point beyond it is damage, not a far road.
inline constexpr double WORLD_REACH_M = static_cast<double>(engine::map::TILE_MAX_CM) / 100.0;

// Metres past the play zone's farthest corner that the city's transit and pedestrian data may
// reach: the demo city's lines run to termini up to a few hundred metres outside the zone.
inline constexpr double PLAY_REACH_MARGIN_M = 3000.0;

// Metres from the zone's reference within which those data lie: the play zone's reach plus
// PLAY_REACH_MARGIN_M, or WORLD_REACH_M while the zone has no tiles.
[[nodiscard]] double play_reach_m();
// Whether a world x/z point is finite and within play_reach_m() of the reference.
[[nodiscard]] bool in_play_reach(glm::dvec2 xz);
// The world x/z point of a longitude and latitude when it lies within play_reach_m().
[[nodiscard]] std::optional<glm::dvec2> world_point_in_play_reach(double lon, double lat);

// Whether a world x/z point is finite and within WORLD_REACH_M on both axes.
[[nodiscard]] bool in_world_reach(glm::dvec2 xz);
// The world x/z point of a longitude and latitude (degrees); nullopt when they are not finite,
// outside the map's range, or the point lies beyond WORLD_REACH_M.
[[nodiscard]] std::optional<glm::dvec2> world_point_in_reach(double lon, double lat);

// The [lon, lat] pair as degrees; nullopt when it is not two finite numbers in range.
[[nodiscard]] std::optional<glm::dvec2> gps_point(const engine::io::Json& value);
// The [lon, lat] pair as a world x/z point.
[[nodiscard]] std::optional<glm::dvec2> world_point(const engine::io::Json& value);
// An array of [lon, lat] points as world x/z, the last point dropped when it repeats the first;
// nullopt when it is not an array or a point is not valid.
[[nodiscard]] std::optional<engine::geom::Ring> world_ring(const engine::io::Json& value);
// An array of [lon, lat] points as a world x/z polyline, every point kept.
[[nodiscard]] std::optional<std::vector<glm::dvec2>> world_polyline(const engine::io::Json& value);
// A number of an object, or `fallback` when the key is absent or not a finite number.
[[nodiscard]] double number_or(const engine::io::Json& object, const char* key, double fallback);

}  // namespace game
