#pragma once
// Polygons of the ground plane: point tests, boxes, and the intersection and difference of
// polygons. Points are (x, z) metres. Results list outer outlines and hole outlines told apart
// by their winding: an outer outline has a positive signed area ½ Σ (xᵢ·zᵢ₊₁ − xᵢ₊₁·zᵢ) (the
// winding of (0, 0) → (s, 0) → (s, s) → (0, s)), a hole a negative one. Safe on any thread.

#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::geom {

using Ring = std::vector<glm::dvec2>;  // closed outline, first point not repeated

// Axis-aligned rectangle; an empty one has min > max.
struct Rect2 {
    glm::dvec2 min{1e300};
    glm::dvec2 max{-1e300};

    [[nodiscard]] bool is_empty() const { return min.x > max.x || min.y > max.y; }
    void expand(glm::dvec2 p);
    [[nodiscard]] Rect2 grown(double by) const;
    [[nodiscard]] bool contains(glm::dvec2 p) const;
    // Overlap with a positive area: rectangles that only touch do not intersect.
    [[nodiscard]] bool intersects(const Rect2& o) const;
    [[nodiscard]] Rect2 moved(glm::dvec2 by) const { return {min + by, max + by}; }
    [[nodiscard]] glm::dvec2 center() const { return (min + max) * 0.5; }
};

// Shoelace area in (x, z): positive for outer outlines.
[[nodiscard]] double signed_area(std::span<const glm::dvec2> ring);
// m along the open line through the points in order; 0 for fewer than two.
[[nodiscard]] double line_length(std::span<const glm::dvec2> line);
// Even-odd test; points on an edge may fall either way.
[[nodiscard]] bool point_in_polygon(std::span<const glm::dvec2> ring, glm::dvec2 p);
// m from the point to the segment a–b (to a when the segment is a point).
[[nodiscard]] double segment_distance(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b);
// 0 inside the outline, else the distance to its nearest edge; infinity for no point.
[[nodiscard]] double ring_distance(std::span<const glm::dvec2> ring, glm::dvec2 p);
// The rectangle enclosing every point; empty for no point.
[[nodiscard]] Rect2 bounds_of(std::span<const glm::dvec2> ring);

// subject ∩ clip: outer outlines and holes (by winding). Degenerate input gives nothing.
[[nodiscard]] std::vector<Ring> intersection(std::span<const glm::dvec2> subject, std::span<const glm::dvec2> clip);
// subject − hole: outer outlines and, where the hole lies inside, hole outlines.
[[nodiscard]] std::vector<Ring> difference(std::span<const glm::dvec2> subject, std::span<const glm::dvec2> hole);

// The ring grown outward by `distance` m with square (mitred) corners: outer outlines first.
[[nodiscard]] std::vector<Ring> offset(std::span<const glm::dvec2> ring, double distance);
// The band of half-width `half_width` m around the open polyline, with rounded joins and
// rounded ends (arcs within `arc_tolerance` m): outer outlines first.
[[nodiscard]] std::vector<Ring> band(std::span<const glm::dvec2> line, double half_width, double arc_tolerance = 0.05);

}  // namespace engine::geom
