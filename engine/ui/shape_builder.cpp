/*
 * Shapes are turned into vertices and indices that pile up until clear(). Offsets and widths are
 * worked out in local units, and add_vertex() applies the transform last. A soft edge is plain
 * geometry: two contours with the same number of points, one solid and one at zero alpha, are
 * joined by a ring, and interpolation fades between them. The scratch vectors are shared by the
 * shapes, so a helper must not overwrite one its caller still reads; rect() fills arc_ before
 * rounded_contour() uses it.
 */
#include "engine/ui/shape_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/geom/triangulate.h"

namespace engine::ui {
using geom::is_convex;
using geom::signed_area2;
using geom::triangulate;
namespace {

constexpr float FRINGE = 1.0f;        // px, width of the soft edge
constexpr float MAX_MITER_SQ = 16.0f;  // squared limit of a miter's length, in half widths
constexpr float ARC_ERROR = 0.25f;    // px, largest gap between a curve and its chords

// A chord spanning twice the angle `step` strays from the arc by radius * (1 - cos(step)), which
// is set equal to ARC_ERROR. A full turn then takes pi / step chords: radius 100 gives 44.4, so
// 45. Tiny radii leave early because acos would get an argument out of its range.
int circle_segments(float radius) {
    if (radius <= ARC_ERROR) return 8;
    const double step = std::acos(1.0 - ARC_ERROR / radius);
    return std::clamp(static_cast<int>(std::ceil(std::numbers::pi / step)), 8, 512);
}

// Keeps the colour and drops only the alpha, so a soft edge changes in opacity and not in hue.
uint32_t clear_of(Color c) { return c.with_alpha(0).rgba(); }

// With side 1 an edge running right gets (0, -1), up on screen, which is outward for a contour
// running clockwise there. An edge too short to have a direction gives zero, which
// compute_miters() treats as no edge.
glm::vec2 edge_normal(std::span<const glm::vec2> points, size_t i, float side) {
    const glm::vec2 d = points[(i + 1) % points.size()] - points[i];
    const float length = glm::length(d);
    if (length < 1e-6f) return {0, 0};
    return side * glm::vec2(d.y, -d.x) / length;
}

}  // namespace

void ShapeBuilder::clear() {
    vertices_.clear();
    indices_.clear();
    // The transform goes back to its default too, so it has to be set again after a clear.
    transform_ = {};
}

uint32_t ShapeBuilder::add_vertex(glm::vec2 p, uint32_t rgba, glm::vec2 uv) {
    const glm::vec2 q = transform_.apply(p);
    vertices_.push_back({q.x, q.y, uv.x, uv.y, rgba});
    return static_cast<uint32_t>(vertices_.size() - 1);
}

void ShapeBuilder::triangles(std::span<const glm::vec2> points, std::span<const uint32_t> rgba,
                             std::span<const glm::vec2> texels, std::span<const uint32_t> indices) {
    if (rgba.empty()) return;
    const auto base = static_cast<uint32_t>(vertices_.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // A colour count that matches neither one nor the points falls back to the first colour
        // for all.
        const uint32_t colour = rgba.size() == points.size() ? rgba[i] : rgba[0];
        add_vertex(points[i], colour, i < texels.size() ? texels[i] : glm::vec2(0.0f));
    }
    const auto count = static_cast<uint32_t>(points.size());
    // An incomplete triple at the end is ignored: 7 indices make two triangles. Adding to i,
    // rather than subtracting from the size, avoids unsigned wrap-around on short lists.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count) continue;
        indices_.insert(indices_.end(), {base + indices[i], base + indices[i + 1], base + indices[i + 2]});
    }
}

// The points get consecutive indices from the returned one on; add_fan() and add_ring() count on
// that.
uint32_t ShapeBuilder::add_contour(std::span<const glm::vec2> points, uint32_t rgba) {
    const auto base = static_cast<uint32_t>(vertices_.size());
    for (const glm::vec2 p : points) add_vertex(p, rgba);
    return base;
}

// The corners must come in order around the quad, as both triangles share the diagonal from a to
// c.
void ShapeBuilder::add_quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    indices_.insert(indices_.end(), {a, b, c, a, c, d});
}

// Correct only for convex contours, since every triangle starts at the first point. Five points
// give three triangles, fewer than three give none.
void ShapeBuilder::add_fan(uint32_t base, uint32_t count) {
    for (uint32_t i = 1; i + 1 < count; ++i) indices_.insert(indices_.end(), {base, base + i, base + i + 1});
}

// Point i of one contour is joined to point i of the other, so both need `count` points in the
// same order.
void ShapeBuilder::add_ring(uint32_t outer, uint32_t inner, uint32_t count, bool closed) {
    const uint32_t segments = closed ? count : count - 1;
    for (uint32_t i = 0; i < segments; ++i) {
        const uint32_t j = (i + 1) % count;
        add_quad(outer + i, outer + j, inner + j, inner + i);
    }
}

void ShapeBuilder::quad(const Rect& r, const Rect& t, uint32_t rgba) {
    const uint32_t a = add_vertex({r.x, r.y}, rgba, {t.x, t.y});
    add_vertex({r.x + r.width, r.y}, rgba, {t.x + t.width, t.y});
    add_vertex({r.x + r.width, r.y + r.height}, rgba, {t.x + t.width, t.y + t.height});
    add_vertex({r.x, r.y + r.height}, rgba, {t.x, t.y + t.height});
    add_quad(a, a + 1, a + 2, a + 3);
}

// A positive offset grows the outline, a negative one insets it. The radius moves along, so the
// arcs stay concentric: radius 8 inset by 3 becomes 5, while a square corner stays square. The
// number of points is four times that of arc_ whatever the offset, which lets any two contours
// form a ring.
void ShapeBuilder::rounded_contour(const Rect& rect, float radius, float offset, std::vector<glm::vec2>& out) const {
    out.clear();
    float x0 = rect.x - offset, x1 = rect.x + rect.width + offset;
    float y0 = rect.y - offset, y1 = rect.y + rect.height + offset;
    // An inset past the middle collapses onto it.
    if (x0 > x1) x0 = x1 = rect.x + rect.width / 2;
    if (y0 > y1) y0 = y1 = rect.y + rect.height / 2;
    float r = radius > 0 ? std::max(radius + offset, 0.0f) : 0.0f;
    // After an inset the sides may be shorter than two radii; the limit keeps neighbouring arcs
    // from crossing.
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    // Corners clockwise on screen from the top left, each arc a quarter turn further round.
    const glm::vec2 centres[4] = {{x0 + r, y0 + r}, {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}};
    for (int corner = 0; corner < 4; ++corner) {
        for (const glm::vec2 a : arc_) {
            glm::vec2 d;
            switch (corner) {
                case 0: d = {-a.x, -a.y}; break;  // from the left side up to the top
                case 1: d = {a.y, -a.x}; break;
                case 2: d = a; break;
                default: d = {-a.y, a.x}; break;
            }
            out.push_back(centres[corner] + r * d);
        }
    }
}

void ShapeBuilder::rect(const Rect& r, const RectStyle& style) {
    // Written as a negation so that NaN sizes are turned away too.
    if (!(r.width > 0 && r.height > 0)) return;
    const float half_side = std::min(r.width, r.height) / 2;
    const float radius = std::clamp(style.radius, 0.0f, half_side);
    // The extra 0.5 is the outward half of the soft edge, so the largest contour sets the point
    // count. Radius 99.5 gives 45 segments and 45 / 4 + 1 = 12 points a corner; a square corner
    // needs one.
    const int per_corner = radius > 0 ? std::clamp(circle_segments(radius + 0.5f) / 4 + 1, 2, 128) : 1;
    arc_.clear();
    for (int k = 0; k < per_corner; ++k) {
        // Dividing by one less than the count puts a point on both ends of the quarter turn; a
        // single point would divide by zero.
        const double angle = per_corner == 1 ? 0.0 : std::numbers::pi / 2 * k / (per_corner - 1);
        arc_.push_back({static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))});
    }
    rect_rings(r, style, radius, per_corner);
}

void ShapeBuilder::rect_rings(const Rect& r, const RectStyle& style, float radius, int per_corner) {
    const float half_side = std::min(r.width, r.height) / 2;
    const bool has_fill = style.fill.a > 0;
    Color border = style.border;
    // Capped at half the shorter side, where borders from opposite sides meet.
    float width = std::min(style.border_width, half_side);
    const bool has_border = width > 0 && border.a > 0;
    if (!has_fill && !has_border) return;
    const auto count = static_cast<uint32_t>(4 * per_corner);
    const uint32_t fill = style.fill.rgba();

    if (!style.anti_aliased) {
        rounded_contour(r, radius, has_border ? -width : 0, contour_a_);
        if (has_border) {
            rounded_contour(r, radius, 0, contour_b_);
            const uint32_t outer = add_contour(contour_b_, border.rgba());
            add_ring(outer, add_contour(contour_a_, border.rgba()), count, true);
        }
        // The fill gets its own vertices even where they coincide with the border's, because
        // colour is stored per vertex and sharing them would blend the two.
        if (has_fill) add_fan(add_contour(contour_a_, fill), count);
        return;
    }
    // The fade is centred on the true edge, half a pixel to each side.
    const float f = FRINGE / 2;
    if (!has_border) {
        rounded_contour(r, radius, f, contour_a_);
        rounded_contour(r, radius, -f, contour_b_);
        const uint32_t outer = add_contour(contour_a_, clear_of(style.fill));
        const uint32_t inner = add_contour(contour_b_, fill);
        add_ring(outer, inner, count, true);
        add_fan(inner, count);
        return;
    }
    // A border thinner than the soft edge is drawn one soft pixel wide, fainter.
    if (width < FRINGE) {
        border.a *= width / FRINGE;
        width = FRINGE;
    }
    const uint32_t rgba = border.rgba();
    rounded_contour(r, radius, f, contour_a_);
    rounded_contour(r, radius, -f, contour_b_);
    // At a width of 1 this contour falls on the previous one, 0.5 px inside: the solid band has no
    // area and only the two fades remain.
    rounded_contour(r, radius, -width + f, contour_c_);
    rounded_contour(r, radius, -width - f, contour_d_);
    const uint32_t a = add_contour(contour_a_, clear_of(border));
    const uint32_t b = add_contour(contour_b_, rgba);
    const uint32_t c = add_contour(contour_c_, rgba);
    // With a fill the innermost ring blends from border to fill colour; without one it fades out.
    const uint32_t d = add_contour(contour_d_, has_fill ? fill : clear_of(border));
    add_ring(a, b, count, true);
    add_ring(b, c, count, true);
    add_ring(c, d, count, true);
    if (has_fill) add_fan(d, count);
}

// Leaves in miters_ one vector per point, which callers multiply by a distance to shift the
// outline sideways. `side` flips the direction for contours that run the other way round.
void ShapeBuilder::compute_miters(std::span<const glm::vec2> points, bool closed, float side) {
    const size_t n = points.size();
    miters_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const bool first = i == 0 && !closed;
        const bool last = i + 1 == n && !closed;
        const glm::vec2 before = first ? glm::vec2(0) : edge_normal(points, (i + n - 1) % n, side);
        const glm::vec2 after = last ? glm::vec2(0) : edge_normal(points, i, side);
        // One normal is missing at an open end or beside a repeated point, so the other is used
        // alone; with both missing the miter is zero.
        if (before == glm::vec2(0) || after == glm::vec2(0)) {
            miters_[i] = before == glm::vec2(0) ? after : before;
            continue;
        }
        // The mean of two unit normals shortens as the turn sharpens, and dividing by its squared
        // length makes up for that. At a right angle, (0, -1) and (1, 0) average to (0.5, -0.5),
        // squared length 0.5, giving (1, -1). The cap keeps a miter within 4 half widths; a line
        // doubling straight back has no mean and takes the next edge's normal.
        glm::vec2 m = (before + after) * 0.5f;
        const float length_sq = glm::dot(m, m);
        // Scaled so that the offset edges stay at the same distance from the outline.
        miters_[i] = length_sq > 1e-6f ? m * std::min(1.0f / length_sq, MAX_MITER_SQ) : after;
    }
}

void ShapeBuilder::polygon(std::span<const glm::vec2> points, Color color, bool anti_aliased) {
    const size_t n = points.size();
    if (n < 3 || !(color.a > 0)) return;
    const float area2 = signed_area2(points);
    // Without area there is no inside, and the sign could not tell which way is outward.
    if (std::abs(area2) < 1e-6f) return;
    const uint32_t rgba = color.rgba();
    const auto count = static_cast<uint32_t>(n);
    uint32_t inner = 0;
    if (!anti_aliased) {
        inner = add_contour(points, rgba);
    } else {
        // The sign of the area gives the winding, so the miters point outward whichever way the
        // points run.
        compute_miters(points, true, area2 > 0 ? 1.0f : -1.0f);
        const float f = FRINGE / 2;
        offset_.resize(n);
        for (size_t i = 0; i < n; ++i) offset_[i] = points[i] + miters_[i] * f;
        const uint32_t outer = add_contour(offset_, clear_of(color));
        // offset_ can be reused here because add_contour() has already copied the outer points
        // into vertices_.
        for (size_t i = 0; i < n; ++i) offset_[i] = points[i] - miters_[i] * f;
        inner = add_contour(offset_, rgba);
        add_ring(outer, inner, count, true);
    }
    // Shape tests and triangulation use the original points; the inner contour has the same order
    // and count, so the indices carry over from `inner`.
    if (is_convex(points)) {
        add_fan(inner, count);
    } else {
        triangulate(points, inner, indices_, remaining_);
    }
}

void ShapeBuilder::circle(glm::vec2 centre, float radius, Color color, bool anti_aliased) {
    if (!(radius > 0)) return;
    const int segments = circle_segments(radius);
    contour_a_.clear();
    // The first point is not repeated at the end, as polygon() closes the contour itself.
    for (int i = 0; i < segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / segments;
        contour_a_.push_back(centre + radius * glm::vec2(std::cos(angle), std::sin(angle)));
    }
    // polygon() reads contour_a_ through a span, so it must not use that vector as scratch itself.
    polygon(contour_a_, color, anti_aliased);
}

void ShapeBuilder::polyline(std::span<const glm::vec2> points, const LineStyle& style) {
    polyline(points, {}, style);
}

void ShapeBuilder::polyline(std::span<const glm::vec2> points, std::span<const Color> colors, const LineStyle& style) {
    const size_t n = points.size();
    const bool per_point = colors.size() == n;
    if (n < 2 || !(style.width > 0) || (!per_point && !(style.color.a > 0))) return;
    // Two points cannot enclose anything: closing them would draw the same segment twice.
    const bool closed = style.closed && n > 2;
    float half = style.width / 2;
    float fade = 1.0f;
    if (style.anti_aliased && style.width < FRINGE) {
        fade = style.width / FRINGE;  // a hairline: fainter rather than thinner
        half = FRINGE / 2;
    }
    const auto color_at = [&](size_t i) {
        const Color c = per_point ? colors[i] : style.color;
        return c.with_alpha(c.a * fade);
    };
    compute_miters(points, closed, 1.0f);
    const auto count = static_cast<uint32_t>(n);
    if (!style.anti_aliased) {
        const auto base = static_cast<uint32_t>(vertices_.size());
        for (size_t i = 0; i < n; ++i) {
            const uint32_t rgba = color_at(i).rgba();
            add_vertex(points[i] + miters_[i] * half, rgba);
            add_vertex(points[i] - miters_[i] * half, rgba);
        }
        // Each point owns two vertices, 2 * i on one side and 2 * i + 1 on the other; a closed
        // line wraps round to the first pair.
        for (uint32_t i = 0; i < (closed ? count : count - 1); ++i) {
            const uint32_t j = (i + 1) % count;
            add_quad(base + 2 * i, base + 2 * j, base + 2 * j + 1, base + 2 * i + 1);
        }
        return;
    }
    // Four vertices a point: soft edge, core, core, soft edge.
    const float core = half - FRINGE / 2;
    const auto base = static_cast<uint32_t>(vertices_.size());
    for (size_t i = 0; i < n; ++i) {
        const Color c = color_at(i);
        const uint32_t rgba = c.rgba(), clear = clear_of(c);
        // A width of 4 gives a core of 1.5 and an outer edge at 2.5, so the fade is centred on the
        // nominal edge at 2.
        add_vertex(points[i] + miters_[i] * (core + FRINGE), clear);
        add_vertex(points[i] + miters_[i] * core, rgba);
        add_vertex(points[i] - miters_[i] * core, rgba);
        add_vertex(points[i] - miters_[i] * (core + FRINGE), clear);
    }
    for (uint32_t i = 0; i < (closed ? count : count - 1); ++i) {
        const uint32_t a = base + 4 * i, b = base + 4 * ((i + 1) % count);
        // Three bands along each segment: fade, solid core, fade.
        for (uint32_t band = 0; band < 3; ++band) add_quad(a + band, b + band, b + band + 1, a + band + 1);
    }
    if (closed) return;
    const auto outward = [](glm::vec2 from, glm::vec2 to) {
        const glm::vec2 d = to - from;
        const float length = glm::length(d);
        return length < 1e-6f ? glm::vec2(0) : d / length;
    };
    // Each cap reuses the four vertices of its end point, so the last one starts at 4 * (count -
    // 1).
    stroke_cap(points[0], miters_[0], outward(points[1], points[0]), base, core, clear_of(color_at(0)));
    stroke_cap(points[n - 1], miters_[n - 1], outward(points[n - 2], points[n - 1]), base + 4 * (count - 1), core,
               clear_of(color_at(n - 1)));
}

// Soft edge beyond an open end, so that butt ends are smoothed like the sides.
void ShapeBuilder::stroke_cap(glm::vec2 end, glm::vec2 miter, glm::vec2 outward, uint32_t first, float core,
                              uint32_t clear) {
    // The end point coincides with its neighbour, so there is no direction to fade in.
    if (outward == glm::vec2(0)) return;
    const glm::vec2 p = end + outward * FRINGE;
    // These four clear vertices mirror the order of the end point's own. The fade starts at the
    // end itself, so an open line reaches 1 px past its points.
    const uint32_t cap = add_vertex(p + miter * (core + FRINGE), clear);
    add_vertex(p + miter * core, clear);
    add_vertex(p - miter * core, clear);
    add_vertex(p - miter * (core + FRINGE), clear);
    for (uint32_t band = 0; band < 3; ++band) add_quad(first + band, cap + band, cap + band + 1, first + band + 1);
}

}  // namespace engine::ui
