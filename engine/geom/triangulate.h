#pragma once
// Triangles of a simple polygon, for filling concave shapes.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::geom {

// Twice the signed area: positive when the points turn clockwise on screen (y down).
[[nodiscard]] float signed_area2(std::span<const glm::vec2> points);
[[nodiscard]] bool is_convex(std::span<const glm::vec2> points);

// Ear clipping of a simple polygon of either winding: appends 3 (n - 2) indices, each offset by
// `base`. A polygon that crosses itself still gets n - 2 triangles, not all of them inside it.
// `remaining` is scratch kept by the caller so that warm calls do not allocate.
void triangulate(std::span<const glm::vec2> points, uint32_t base, std::vector<uint32_t>& out,
                 std::vector<uint32_t>& remaining);

}  // namespace engine::geom
