#pragma once
// The playable city in map tiles: a main rectangle plus extra rectangles, the holes their union
// leaves, and the zone's reference point. Tile coordinates are the map streaming component's
// (zoom-16 Web-Mercator, x east, y south).
//
// Static service read lazily from "zone.json" of the data folder. The file and the derived
// rectangles and holes are filled under one lock on first use (worker tasks may be first);
// references handed out stay valid until set_data() or clear().

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

namespace game {

// A rectangle of tiles: its north-west tile and its size in tiles.
struct TileRect {
    int x = 0;  // west column
    int y = 0;  // north row
    int w = 0;  // columns
    int h = 0;  // rows

    [[nodiscard]] bool empty() const { return w <= 0 || h <= 0; }
    [[nodiscard]] bool has(int tx, int ty) const { return tx >= x && ty >= y && tx < x + w && ty < y + h; }
    [[nodiscard]] bool operator==(const TileRect&) const = default;
};

// A longitude/latitude rectangle, degrees.
struct GpsRect {
    double west = 0.0;
    double south = 0.0;
    double width = 0.0;   // east - west
    double height = 0.0;  // north - south
};

class PlayZone {
public:
    // The zone file's name in the data folder.
    static constexpr const char* FILE_NAME = "zone.json";
    // Seed of sample_tiles() when none is given.
    static constexpr uint64_t DEFAULT_SAMPLE_SEED = 16;

    // The parsed zone file; {} when missing or not a dictionary (read again while empty).
    [[nodiscard]] static const engine::io::Json& data();
    // Replaces the zone data and forgets the derived rectangles and holes.
    static void set_data(const engine::io::Json& d);
    // Forgets everything; the next use reads the file again (tests).
    static void clear();

    // "tiles" first, then each "extra_tiles" entry.
    [[nodiscard]] static const std::vector<TileRect>& rects();
    // Bounding union of every rectangle; empty when there are none.
    [[nodiscard]] static TileRect tile_rect();
    [[nodiscard]] static bool has_tile(int tx, int ty);
    // Tiles of the union that lie in some rectangle.
    [[nodiscard]] static int tile_count();
    // Every covered tile, rows north to south, west to east within a row.
    [[nodiscard]] static std::vector<glm::ivec2> tiles();
    // Rectangles of uncovered tiles inside the union.
    [[nodiscard]] static const std::vector<TileRect>& holes();

    // "reference" (lon, lat) in degrees, and its fractional tile position.
    [[nodiscard]] static glm::dvec2 reference_gps();
    [[nodiscard]] static glm::dvec2 reference_tile();
    // Whether the world point (x, z in metres from the zone's reference tile) lies in a hole.
    [[nodiscard]] static bool in_hole_world(glm::dvec2 xz);
    // Longitude/latitude rectangle of `rect`, by default of the union.
    [[nodiscard]] static GpsRect gps_rect();
    [[nodiscard]] static GpsRect gps_rect(const TileRect& rect);
    // Farthest corner of the union from the reference tile, metres.
    [[nodiscard]] static double reach_m();
    // `count` covered tiles drawn without repetition; all of them, in order, when count covers them.
    [[nodiscard]] static std::vector<glm::ivec2> sample_tiles(int count, uint64_t seed = DEFAULT_SAMPLE_SEED);
};

}  // namespace game
