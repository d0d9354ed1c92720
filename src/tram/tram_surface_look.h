#pragma once
// TramSurfaceLook: how the tram track's slab looks. Each stretch of slab takes the colour of its
// track bed, grass and ballast track get a pale band under each rail, and a light edge band runs
// along each outer side of the slab, left out where another track runs alongside (double track).
// The bands are strips added to the slab's own arrays, so slab, bands and colours are one mesh;
// the side walls take the EMBANKMENT colour. The alpha of the colours reaches the slab material
// as written (hard, swept surfaces carry SWEPT more). Static, any thread.

#include <array>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "src/systems/ribbon_mesher.h"
#include "src/systems/tram_line.h"

namespace game {

class TramSurfaceLook {
public:
    static constexpr float SWEPT = 0.05f;
    // By track bed, in the order of TramLine::Surface.
    static constexpr std::array<glm::vec4, 5> COLORS = {{{0.46f, 0.45f, 0.43f, 0.6f + SWEPT},
                                                         {0.41f, 0.405f, 0.4f, 0.0f + SWEPT},
                                                         {0.52f, 0.47f, 0.42f, 0.4f + SWEPT},
                                                         {0.27f, 0.36f, 0.16f, 0.8f},
                                                         {0.47f, 0.43f, 0.38f, 1.0f}}};
    static constexpr glm::vec4 EMBANKMENT{0.46f, 0.45f, 0.43f, 0.6f};
    static constexpr glm::vec4 SLEEPER{0.58f, 0.57f, 0.54f, 0.6f + SWEPT};
    static constexpr glm::vec4 EDGE{0.63f, 0.63f, 0.61f, 0.4f + SWEPT};
    static constexpr double SLEEPER_WIDTH = 0.36;  // m
    static constexpr double SLEEPER_LIFT = 0.008;  // m above the slab
    static constexpr double EDGE_WIDTH = 0.22;     // m
    static constexpr double EDGE_LIFT = 0.006;     // m above the slab
    static constexpr double EDGE_PROBE = 3.5;      // m aside where another track is looked for
    static constexpr double EDGE_NEAR = 1.6;       // m: a track this close to the probe is alongside
    static constexpr double EDGE_CELL = 8.0;       // m, cells of the segment index

    // One colour per segment; none for a line without surfaces (the strip is then white).
    [[nodiscard]] static std::vector<glm::vec4> colors(const TramLine& line);
    // The band under one rail over each run of grass or ballast segments.
    static void add_sleepers(MeshArrays& slab, std::span<const glm::dvec2> rail, std::span<const double> heights,
                             const TramLine& line);
    // The edge bands of every line, after all slabs.
    static void add_edges(MeshArrays& slab, std::span<const std::shared_ptr<TramLine>> lines);
};

}  // namespace game
