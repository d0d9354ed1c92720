#pragma once
// LanePath: the polyline a car should follow along a route of the road graph: the rightmost
// lane open to all traffic, kept inside the drawn road, joined through the junction curves; and
// whether a polyline holds a turn too tight for a car. Class-level, no state. Points are world
// (x, z) metres.

#include <functional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace game {

class RoadGraph;

class LanePath {
public:
    static constexpr float STEP = 2.0F;          // m between points along edges and curves
    static constexpr float HALF_CAR = 0.9F;      // m, half width of a car
    static constexpr float EDGE_MARGIN = 0.2F;   // m kept between the car's side and the road edge
    static constexpr float TIGHT_TURN = 2.1F;    // rad of total turn that is too tight
    static constexpr float TIGHT_SPAN = 6.0F;    // m of path over which the turn is summed

    // m, the drawn carriageway width of an edge's street; +infinity when unknown.
    using DrawnWidth = std::function<double(int edge)>;

    // The lane polyline of `edges` (ids, in driving order), from `s0` m along the first edge to
    // `s1` m along the last. Without `drawn_width`, the map's drawn widths (LaneFit) are used.
    [[nodiscard]] static std::vector<glm::vec2> along(const RoadGraph& graph, std::span<const int> edges, float s0,
                                                      float s1, const DrawnWidth& drawn_width = {});
    // m, lane 0's offset from the centre line, kept inside a road of that drawn width.
    [[nodiscard]] static float lane_offset(float lane0, double drawn_width);
    [[nodiscard]] static bool has_tight_turn(std::span<const glm::vec2> route);
};

}  // namespace game
