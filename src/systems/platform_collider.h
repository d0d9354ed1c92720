#pragma once
// PlatformCollider: a tram platform's slab in a tile's world collider. Its level top stands where
// the platform is drawn (its walkable height); every edge is a face from the drawn outline, on the
// ground, up to the top EDGE_RUN m further in: a wheel meets the step where it is drawn and jolts
// up it, and the slope is gentle enough for a walker's capsule, which has no step-up, to walk
// onto the platform from any side. Worker threads call it, several at once.

#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"

namespace game {

struct GlobalSlab;

class PlatformCollider {
public:
    static constexpr double EDGE_RUN = 0.6;     // m from the drawn edge to the top's edge
    static constexpr double FOOT_DEPTH = 0.05;  // m the edge's foot reaches below the ground
    static constexpr double MAX_DROP = 1.0;     // m at most from the top down to the edge's foot
    static constexpr double CELL = 2.0;         // m, grid the top is cut along to follow its heights
    static constexpr double MAX_MITRE = 3.0;    // a corner moves at most this many runs

    // The ring shrunk by `run` m, each corner moved along its bisector, in the ring's order; empty
    // when the ring is too thin or too twisted to shrink that much.
    [[nodiscard]] static engine::geom::Ring inset(std::span<const glm::dvec2> ring, double run);
    // Appends the slab's triangles (three points each, local to the world x/z `origin`).
    static void add_faces(std::vector<glm::vec3>& out, const GlobalSlab& slab, glm::dvec2 origin);
};

}  // namespace game
