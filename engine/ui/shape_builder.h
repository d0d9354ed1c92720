#pragma once
// Turns canvas shapes into indexed triangles with soft 1 px edges, through the current
// transform. Texture coordinates are written in texels; the canvas scales them to 0..1 when it
// builds the frame, because an atlas page may still grow after a glyph was drawn.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas_types.h"

namespace engine::ui {

class ShapeBuilder {
public:
    void clear();
    void set_transform(const Transform2D& transform) { transform_ = transform; }

    [[nodiscard]] const std::vector<render::CanvasVertex>& vertices() const { return vertices_; }
    [[nodiscard]] const std::vector<uint32_t>& indices() const { return indices_; }

    void rect(const Rect& rect, const RectStyle& style);
    void polyline(std::span<const glm::vec2> points, const LineStyle& style);
    // With a colour per point, in place of the style's, when `colors` has one for each point.
    void polyline(std::span<const glm::vec2> points, std::span<const Color> colors, const LineStyle& style);
    void polygon(std::span<const glm::vec2> points, Color color, bool anti_aliased);
    void circle(glm::vec2 centre, float radius, Color color, bool anti_aliased);
    // An upright quad in local coordinates showing the texel rectangle `texels`.
    void quad(const Rect& rect, const Rect& texels, uint32_t rgba);
    // Indexed triangles as given, without soft edges: a colour per point (0xRRGGBBAA), or one for
    // all when `rgba` holds one; texel coordinates per point, or none. Indices count from the
    // first point; triples that name a point beyond the list are dropped.
    void triangles(std::span<const glm::vec2> points, std::span<const uint32_t> rgba,
                   std::span<const glm::vec2> texels, std::span<const uint32_t> indices);

private:
    uint32_t add_vertex(glm::vec2 p, uint32_t rgba, glm::vec2 uv = {0, 0});
    uint32_t add_contour(std::span<const glm::vec2> points, uint32_t rgba);
    void add_fan(uint32_t base, uint32_t count);
    void add_ring(uint32_t outer, uint32_t inner, uint32_t count, bool closed);
    void add_quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void rect_rings(const Rect& rect, const RectStyle& style, float radius, int per_corner);
    void rounded_contour(const Rect& rect, float radius, float offset, std::vector<glm::vec2>& out) const;
    void compute_miters(std::span<const glm::vec2> points, bool closed, float side);
    void stroke_cap(glm::vec2 end, glm::vec2 miter, glm::vec2 outward, uint32_t first, float core, uint32_t clear);

    std::vector<render::CanvasVertex> vertices_;
    std::vector<uint32_t> indices_;
    Transform2D transform_;
    // Scratch kept between calls so that warm frames do not allocate.
    std::vector<glm::vec2> contour_a_, contour_b_, contour_c_, contour_d_;
    std::vector<glm::vec2> miters_;
    std::vector<glm::vec2> arc_;  // unit quarter circle of the rectangle being built
    std::vector<glm::vec2> offset_;
    std::vector<uint32_t> remaining_;
};

}  // namespace engine::ui
