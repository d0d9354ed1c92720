#pragma once
// KerbProbe: whether a car stands on the carriageway of one map tile, from the tile's roads
// (centre lines in tile-local metres, with their carriageway widths). The roads are kept as
// lanes in a grid so that a test reads only the segments near the point. Built once per tile,
// then read without allocating.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::map {
struct TileData;
}

namespace game {

// One road of a tile: its centre line and carriageway width.
struct KerbRoad {
    std::vector<glm::vec2> points;  // tile-local x/z, m
    float width = 0.0F;             // m
};

class KerbProbe {
public:
    static constexpr float HALF_CAR = 0.9F;   // m, from a car's centre line to its flank
    static constexpr float EDGE_TOL = 0.05F;  // m beyond the road edge that still counts as on it
    static constexpr float CELL = 16.0F;      // m, side of a grid cell

    explicit KerbProbe(std::span<const KerbRoad> roads);
    // The carriageways of a tile's roads (paths, footways and steps are not driven on).
    [[nodiscard]] static KerbProbe from_tile(const engine::map::TileData& tile);

    // Whether the tile-local point lies on a carriageway, up to EDGE_TOL beyond its edge.
    [[nodiscard]] bool on_road(glm::vec2 q) const;
    // Whether either point HALF_CAR to each side of `c`, across the direction `d`, is off the road.
    [[nodiscard]] bool flank_off_road(glm::vec2 c, glm::vec2 d) const;
    [[nodiscard]] int lane_count() const { return static_cast<int>(lanes_.size()); }

private:
    struct Lane {
        std::vector<glm::vec2> points;
        float half = 0.0F;   // m, half the width
        int road = 0;        // index in the road list
    };
    struct Segment {
        int lane = 0;
        int index = 0;       // first point of the segment
    };

    [[nodiscard]] static int64_t cell_key(int cx, int cz) { return (static_cast<int64_t>(cx) << 32) ^ (cz & 0xFFFFFFFFLL); }
    void register_segment(int lane, int index);

    std::vector<Lane> lanes_;
    std::unordered_map<int64_t, std::vector<Segment>> grid_;
};

}  // namespace game
