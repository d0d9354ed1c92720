#pragma once
// The map index texture: one 8-bit value a texel, laid over the prepared map tiles' grid, that
// tells the map shaders which two kinds of ground share the texel and how. The demo-city
// generator writes it; the minimap and the city map pass it to their shaders, which choose each
// class's colours. docs/map_index.md lists what each class holds.

#include <cstdint>

namespace engine::map {

// Name of the texel layout below, as the placement file states it.
inline constexpr const char* MAP_INDEX_ENCODING = "pair_coverage_v1";

// The texture and its placement file ("tile_min", "px_per_tile"), in the data folder.
inline constexpr const char* MAP_INDEX_IMAGE = "minimap/nantes_minimap.png";
inline constexpr const char* MAP_INDEX_PLACEMENT = "minimap/nantes_minimap.json";

// Kinds of ground a texel can show (the numbers are those stored in the texture).
enum class MapClass : std::uint8_t {
    ground = 0,    // open ground none of the others covers
    road = 1,      // carriageways
    pavement = 2,  // sidewalks, pedestrian streets, footways, paved squares
    building = 3,  // footprints standing on the ground
    water = 4,     // rivers, canals, moats
    park = 5,      // parks, lawns, gardens, cemeteries, woods, sports grounds
    railway = 6,   // the railway's ground
    parking = 7,   // open-air car parks
};
inline constexpr int MAP_CLASS_COUNT = 8;

// A texel: the first class (a, covering at least half of it), the second (b, the rest) and the
// coverage step q (a covers 0.5 + q × 0.125). a == b marks a texel wholly of one class.
struct MapTexel {
    int a = 0;
    int b = 0;
    double coverage = 1.0;  // share of the texel covered by a
};

[[nodiscard]] constexpr std::uint8_t encode_map_texel(int a, int b, int q) {
    return static_cast<std::uint8_t>((a & 7) | ((b & 7) << 3) | ((q & 3) << 6));
}

[[nodiscard]] constexpr MapTexel decode_map_texel(std::uint8_t v) {
    const int a = v & 7;
    const int b = (v >> 3) & 7;
    const int q = v >> 6;
    return {a, b, a == b ? 1.0 : 0.5 + q * 0.125};
}

}  // namespace engine::map
