#pragma once
// The ground height of the demo city: quays a few metres above the Loire, the river beds,
// the slopes that rise to the north and to the Graslin and Sainte-Anne heights, the flat
// Île de Nantes, and the raised ground over the road underpasses. Deterministic from a seed.

#include <cstdint>
#include <vector>

#include "tools/citygen/geometry.h"
#include "tools/citygen/nantes_map.h"
#include "tools/citygen/water_raster.h"

namespace citygen {

// A rise of the ground along a stretch of road: full height between `ramp` metres inside
// each end, across `half` metres of the line, falling off outside.
struct Mound {
    Polyline line;        // map metres
    double half = 10.0;   // m, half width of the full-height band
    double height = 3.5;  // m
    double ramp = 25.0;   // m, along the line at each end
};

class Terrain {
public:
    Terrain(const WaterRaster& water, std::vector<WaterBodyDef> bodies, std::vector<Mound> mounds,
            std::uint64_t seed);

    // World height in metres at a point (the river bed under water).
    [[nodiscard]] double height(LonLat p) const;

    // Height of the quays above the tidal Loire.
    static constexpr double QUAY = 7.5;

private:
    [[nodiscard]] double relief(LonLat p) const;
    [[nodiscard]] double noise(LonLat p) const;
    [[nodiscard]] double mound_rise(LonLat p) const;

    const WaterRaster& water_;
    std::vector<WaterBodyDef> bodies_;
    std::vector<Mound> mounds_;
    std::uint64_t seed_ = 0;
};

}  // namespace citygen
