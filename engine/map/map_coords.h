#pragma once
// Tile coordinates of the map streaming component: OpenStreetMap's Web-Mercator numbering at
// zoom 16, kept fractional (x grows east, y south). World metres are offsets from a reference
// tile times the tile size. Pure functions, safe from any thread.

#include <cmath>

#include <glm/vec2.hpp>

namespace engine::map {

inline constexpr int ZOOM = 16;
inline constexpr double TILES_PER_SIDE = 65536.0;  // 2^ZOOM

// Edge of one tile on the ground, in metres: a zoom-16 tile's Mercator edge (2π × 6378137 / 2^16)
// times the cosine of the prepared map's reference latitude (47.2130°), so that world metres
// are true metres there. The demo-city generator lays its tiles out with the same value.
inline constexpr double TILE_SIZE = 415.37398215778546;

// Longitude/latitude (degrees) to fractional tile coordinates.
[[nodiscard]] inline glm::dvec2 lonlat_to_tile(double lon, double lat) {
    const double phi = lat * M_PI / 180.0;
    const double tx = (lon + 180.0) / 360.0 * TILES_PER_SIDE;
    const double ty = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0 * TILES_PER_SIDE;
    return {tx, ty};
}

// Fractional tile coordinates to longitude/latitude (degrees).
[[nodiscard]] inline glm::dvec2 tile_to_lonlat(glm::dvec2 tile) {
    const double lon = tile.x * 360.0 / TILES_PER_SIDE - 180.0;
    const double lat = std::atan(std::sinh(M_PI * (1.0 - 2.0 * tile.y / TILES_PER_SIDE))) * 180.0 / M_PI;
    return {lon, lat};
}

// Longitude/latitude to the offset from `reference` in tiles.
[[nodiscard]] inline glm::dvec2 lonlat_to_tile_offset(double lon, double lat, glm::dvec2 reference) {
    return lonlat_to_tile(lon, lat) - reference;
}

// World x/z (metres) of a fractional tile position, and back.
[[nodiscard]] inline glm::dvec2 tile_to_world(glm::dvec2 tile, glm::dvec2 reference) {
    return (tile - reference) * TILE_SIZE;
}
[[nodiscard]] inline glm::dvec2 world_to_tile(glm::dvec2 xz, glm::dvec2 reference) {
    return reference + xz / TILE_SIZE;
}

}  // namespace engine::map
