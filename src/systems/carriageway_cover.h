#pragma once
// CarriagewayCover: the carriageways of a tile (roads cars drive, not paths), and which stretches
// of a kerb they leave free. A sidewalk laid along a street runs on to the street's end, across the
// mouth of the street it meets and, on a roundabout made of chords, into the next chord's lanes:
// there the kerb gives way to the carriageway, as kerbs are cut at junctions.

#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/map/tile_data.h"

namespace game {

class CarriagewayCover {
public:
    static constexpr double STEP = 0.25;    // m, the finest stretch of kerb left out or kept
    static constexpr double MARGIN = 0.1;   // m, inside a carriageway's edge before it counts

    explicit CarriagewayCover(const engine::map::TileData& data);

    // Whether a way of this kind is walked or ridden rather than driven.
    [[nodiscard]] static bool is_path(engine::map::RoadKind kind);

    // One segment of a kerb, tile-local: the sidewalk's edge (e1 to e2), the kerb's foot in the
    // carriageway (f1 to f2) and the sidewalk's far side (o1 to o2).
    struct KerbSegment {
        glm::dvec2 e1, e2, f1, f2, o1, o2;
    };
    // Appends to `out` the stretches (from, to, as fractions 0..1 of the segment) of `kerb` that
    // stand on no carriageway of another road than `road` (an index in the tile's roads) on the
    // same level. Not to be called from two threads at once.
    void free_stretches(std::vector<glm::dvec2>& out, const KerbSegment& kerb, size_t road) const;

private:
    struct Lane {
        glm::dvec2 a, along;  // start, unit direction
        double length = 0.0, half = 0.0;
        glm::dvec2 lo, hi;    // bounding box
        size_t road = 0;
        int layer = 0;
    };
    [[nodiscard]] static bool inside(const Lane& l, glm::dvec2 p);

    std::vector<Lane> lanes_;
    std::vector<int> layers_;  // per road of the tile
    mutable std::vector<const Lane*> near_;
};

}  // namespace game
