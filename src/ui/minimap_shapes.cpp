/*
 * Collects discs and convex polygons as triangles in one vertex and index list. Each shape appends
 * its vertices, then indices counted from its own first vertex, so shapes of different kinds can
 * follow one another freely.
 */
#include "src/ui/minimap_shapes.h"

#include <cmath>

namespace game {

void MinimapShapes::clear() {
    points_.clear();
    colors_.clear();
    indices_.clear();
}

// Points and colours grow together here, which keeps them the same length.
uint32_t MinimapShapes::add_point(glm::dvec2 p, uint32_t rgba) {
    points_.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    colors_.push_back(rgba);
    return static_cast<uint32_t>(points_.size() - 1);
}

void MinimapShapes::add_disc(glm::dvec2 centre, double radius, engine::ui::Color color) {
    const uint32_t rgba = color.rgba();
    const uint32_t c = add_point(centre, rgba);
    for (int k = 0; k < DISC_SEGMENTS; ++k) {
        const double angle = 2.0 * M_PI * k / DISC_SEGMENTS;
        add_point(centre + radius * glm::dvec2(std::cos(angle), std::sin(angle)), rgba);
    }
    for (uint32_t k = 0; k < DISC_SEGMENTS; ++k) {
        // The modulo closes the fan: for k = 13 the triangle is c, c + 14, c + 1.
        indices_.insert(indices_.end(), {c, c + 1 + k, c + 1 + (k + 1) % DISC_SEGMENTS});
    }
}

void MinimapShapes::add_polygon(std::span<const glm::dvec2> points, engine::ui::Color color) {
    // Leaving before any add_point avoids stray vertices without triangles.
    if (points.size() < 3) return;
    const uint32_t rgba = color.rgba();
    const uint32_t first = add_point(points[0], rgba);
    for (size_t i = 1; i < points.size(); ++i) add_point(points[i], rgba);
    // Five points give three triangles, i running from 1 to 3.
    for (uint32_t i = 1; i + 1 < points.size(); ++i) indices_.insert(indices_.end(), {first, first + i, first + i + 1});
}

void MinimapShapes::add_triangle(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, engine::ui::Color color) {
    const glm::dvec2 points[3] = {a, b, c};
    add_polygon(points, color);
}

}  // namespace game
