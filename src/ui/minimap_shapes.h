#pragma once
// MinimapShapes: one indexed triangle list (positions in px, a colour per vertex), the form in
// which each minimap layer hands its pins and shapes to the canvas in a single call. Kept from
// frame to frame, so a warm frame does not allocate.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/canvas_types.h"

namespace game {

class MinimapShapes {
public:
    static constexpr int DISC_SEGMENTS = 14;

    void clear();
    [[nodiscard]] bool empty() const { return indices_.empty(); }

    // A fan of DISC_SEGMENTS triangles, rim points at angles 2πk/14 from the +x axis.
    void add_disc(glm::dvec2 centre, double radius, engine::ui::Color color);
    // A fan from the first point, for convex outlines.
    void add_polygon(std::span<const glm::dvec2> points, engine::ui::Color color);
    void add_triangle(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, engine::ui::Color color);

    [[nodiscard]] std::span<const glm::vec2> points() const { return points_; }
    [[nodiscard]] std::span<const uint32_t> colors() const { return colors_; }  // 0xRRGGBBAA
    [[nodiscard]] std::span<const uint32_t> indices() const { return indices_; }

private:
    uint32_t add_point(glm::dvec2 p, uint32_t rgba);

    std::vector<glm::vec2> points_;
    std::vector<uint32_t> colors_;
    std::vector<uint32_t> indices_;
};

}  // namespace game
