/*
 * Rasterises a draw list's triangles in software into an image held twice: premul_, float pixels
 * in which blending accumulates, and bytes_, the output derived from them. resize has to come
 * first, as the default size is zero. Both repaint calls then run the same steps: set limit_,
 * clear, let paint hand over the triangles one by one, and convert the affected box with
 * write_bytes. painted_ grows with what triangle writes and tells the next full repaint which
 * pixels to clear.
 */
#include "src/ui/speedometer_bake.h"

#include <algorithm>
#include <cmath>

#include <glm/vec3.hpp>

namespace game {
namespace {

glm::vec4 unpack(uint32_t rgba) {
    return glm::vec4(static_cast<float>(rgba >> 24 & 0xffu), static_cast<float>(rgba >> 16 & 0xffu),
                     static_cast<float>(rgba >> 8 & 0xffu), static_cast<float>(rgba & 0xffu)) /
           255.0f;
}

// Bilinear texel of a canvas image at image coordinates uv in 0..1, as straight RGBA 0..1;
// a coverage image reads as white with that alpha.
glm::vec4 sample(const engine::render::CanvasImage& image, glm::vec2 uv) {
    // Texel centres lie at half coordinates, hence the − 0.5: at width 4, uv.x = 0.5 gives 1.5, an
    // even mix of texels 1 and 2.
    const float fx = uv.x * static_cast<float>(image.width) - 0.5f;
    const float fy = uv.y * static_cast<float>(image.height) - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    const auto texel = [&](int x, int y) {
        x = std::clamp(x, 0, image.width - 1);
        y = std::clamp(y, 0, image.height - 1);
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
        if (image.channels == 1) return glm::vec4(1.0f, 1.0f, 1.0f, image.pixels[i] / 255.0f);
        const uint8_t* p = &image.pixels[i * 4];
        return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    };
    const glm::vec4 top = texel(x0, y0) * (1.0f - tx) + texel(x0 + 1, y0) * tx;
    const glm::vec4 bottom = texel(x0, y0 + 1) * (1.0f - tx) + texel(x0 + 1, y0 + 1) * tx;
    return top * (1.0f - ty) + bottom * ty;
}

// Twice the signed area of (a, b, p).
float edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Whether a pixel centre lying exactly on edge a-b belongs to the triangle, so that two
// triangles sharing an edge paint its pixels once (a triangle wound with positive area).
bool owns_edge(glm::vec2 a, glm::vec2 b) { return (a.y == b.y && b.x < a.x) || b.y > a.y; }

}  // namespace

SpeedometerBake::Box SpeedometerBake::Box::united(const Box& o) const {
    // Without these checks a default box would drag the union to the origin: {0, 0, 0, 0} with
    // {50, 60, 70, 80} would give {0, 0, 70, 80}.
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

void SpeedometerBake::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    premul_.assign(n, glm::vec4(0.0f));
    bytes_.assign(n * 4, 0);
    painted_ = {};
}

glm::vec4 SpeedometerBake::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return glm::vec4(0.0f);
    const uint8_t* p = &bytes_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

// Resets the float pixels only, so write_bytes has to follow over the same pixels. The box must
// lie inside the image, as nothing is checked here; painted_ and limit_ do.
void SpeedometerBake::clear(const Box& box) {
    for (int y = box.y0; y < box.y1; ++y) {
        std::fill_n(premul_.begin() + static_cast<ptrdiff_t>(y) * width_ + box.x0, box.x1 - box.x0, glm::vec4(0.0f));
    }
}

void SpeedometerBake::repaint(const engine::render::CanvasDrawList& list) {
    const Box old = painted_;
    clear(old);
    painted_ = {};
    limit_ = {0, 0, width_, height_};
    paint(list);
    // The old box is included so that pixels painted last time but not now lose their bytes too: x
    // 10..20 before and 15..30 now rewrites 10..30.
    write_bytes(old.united(painted_));
}

// painted_ is not reset, since the rest of the image keeps its paint: it can only grow here, so
// the next full repaint still clears everything.
void SpeedometerBake::repaint_region(const engine::render::CanvasDrawList& list, const Box& region) {
    limit_ = {std::max(region.x0, 0), std::max(region.y0, 0), std::min(region.x1, width_), std::min(region.y1, height_)};
    if (limit_.empty()) return;
    clear(limit_);
    paint(list);
    write_bytes(limit_);
}

void SpeedometerBake::paint(const engine::render::CanvasDrawList& list) {
    for (const engine::render::CanvasCommand& cmd : list.commands) {
        const size_t end = std::min(list.indices.size(), static_cast<size_t>(cmd.first_index) + cmd.index_count);
        // One or two indices left over at the end form no triangle and are dropped; an index past
        // the vertex list skips its triangle alone.
        for (size_t i = cmd.first_index; i + 3 <= end; i += 3) {
            const uint32_t ia = list.indices[i], ib = list.indices[i + 1], ic = list.indices[i + 2];
            if (ia >= list.vertices.size() || ib >= list.vertices.size() || ic >= list.vertices.size()) continue;
            triangle(list.vertices[ia], list.vertices[ib], list.vertices[ic], cmd.image, cmd.clip);
        }
    }
}

void SpeedometerBake::triangle(const engine::render::CanvasVertex& va, const engine::render::CanvasVertex& vb,
                               const engine::render::CanvasVertex& vc, const engine::render::CanvasImage* image,
                               const engine::render::CanvasClip& clip) {
    glm::vec2 a(va.x, va.y), b(vb.x, vb.y), c(vc.x, vc.y);
    const engine::render::CanvasVertex* vs[3] = {&va, &vb, &vc};
    float area = edge(a, b, c);
    // The area divides the weights below, and a non-finite corner could not be converted to int.
    if (area == 0.0f || !std::isfinite(area)) return;
    // Colours and image coordinates are read through vs, so it is swapped together with the
    // corners; a positive area makes all three weights positive inside.
    if (area < 0.0f) {  // wound the other way: swap two corners
        std::swap(b, c);
        std::swap(vs[1], vs[2]);
        area = -area;
    }
    int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x})));
    int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y})));
    int x1 = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))) + 1;
    int y1 = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))) + 1;
    x0 = std::max(x0, limit_.x0);
    y0 = std::max(y0, limit_.y0);
    x1 = std::min(x1, limit_.x1);
    y1 = std::min(y1, limit_.y1);
    // A negative clip width means no clipping; a width of 0 leaves no pixels.
    if (clip.width >= 0) {
        x0 = std::max(x0, clip.x);
        y0 = std::max(y0, clip.y);
        x1 = std::min(x1, clip.x + clip.width);
        y1 = std::min(y1, clip.y + clip.height);
    }
    if (x1 <= x0 || y1 <= y0) return;
    const glm::vec4 ca = unpack(vs[0]->rgba), cb = unpack(vs[1]->rgba), cc = unpack(vs[2]->rgba);
    const glm::vec2 ua(vs[0]->u, vs[0]->v), ub(vs[1]->u, vs[1]->v), uc(vs[2]->u, vs[2]->v);
    const bool own_bc = owns_edge(b, c), own_ca = owns_edge(c, a), own_ab = owns_edge(a, b);
    // Starts inside out, hence empty, so the first painted pixel sets all four sides.
    Box touched{x1, y1, x0, y0};
    const glm::vec2 edges[3][2] = {{b, c}, {c, a}, {a, b}};
    for (int y = y0; y < y1; ++y) {
        // The row's span inside the three edges, a pixel wider each side; each pixel is still tested.
        const float py = static_cast<float>(y) + 0.5f;
        float lo = static_cast<float>(x0), hi = static_cast<float>(x1);
        bool empty_row = false;
        // Solves w ≥ 0 for px: dy > 0 bounds the row on the right, dy < 0 on the left, and a level
        // edge accepts or rejects the whole row. For (0, 0), (4, 0), (0, 4) at py = 1.5, edge b-c
        // has k = 10 and dy = 4, so px ≤ 2.5: pixels 0 to 2. The spare pixel absorbs rounding in
        // the division.
        for (const auto& e : edges) {
            const float dy = e[1].y - e[0].y;
            const float k = (e[1].x - e[0].x) * (py - e[0].y) + dy * e[0].x;  // w = k − dy × px
            if (dy > 0.0f) {
                hi = std::min(hi, k / dy + 1.0f);
            } else if (dy < 0.0f) {
                lo = std::max(lo, k / dy - 1.0f);
            } else if (k < 0.0f) {
                empty_row = true;
            }
        }
        if (empty_row || hi < lo) continue;
        const int row_x0 = std::max(x0, static_cast<int>(std::floor(lo)));
        const int row_x1 = std::min(x1, static_cast<int>(std::ceil(hi)) + 1);
        for (int x = row_x0; x < row_x1; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, py);
            const float wa = edge(b, c, p), wb = edge(c, a, p), wc = edge(a, b, p);
            if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
            if ((wa == 0.0f && !own_bc) || (wb == 0.0f && !own_ca) || (wc == 0.0f && !own_ab)) continue;
            const float la = wa / area, lb = wb / area, lc = wc / area;
            glm::vec4 src = ca * la + cb * lb + cc * lc;
            if (image) src *= sample(*image, ua * la + ub * lb + uc * lc);
            // Fully clear pixels must not count as touched, or the blank margins of a glyph image
            // would enlarge painted_.
            if (src.a <= 0.0f) continue;
            glm::vec4& dst = premul_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
            // Source-over with premultiplied colour: half-clear red over opaque blue gives (0.5,
            // 0, 0, 0.5) + 0.5 × (0, 0, 1, 1) = (0.5, 0, 0.5, 1).
            const glm::vec4 pre(glm::vec3(src) * src.a, src.a);
            dst = pre + dst * (1.0f - src.a);
            touched.x0 = std::min(touched.x0, x);
            touched.y0 = std::min(touched.y0, y);
            touched.x1 = std::max(touched.x1, x + 1);
            touched.y1 = std::max(touched.y1, y + 1);
        }
    }
    if (!touched.empty()) painted_ = painted_.united(touched);
}

void SpeedometerBake::write_bytes(const Box& box) {
    const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const auto index = [&](int x, int y) {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    };
    // Divides by alpha, so it may be given painted pixels only: (0.25, 0, 0, 0.5) gives red 0.5,
    // byte 128. It leaves the alpha byte alone, which lets the pass over clear texels keep 0
    // there.
    const auto straight = [&](const glm::vec4& p, uint8_t* out) {
        const float inv = 1.0f / p.a;
        out[0] = byte(p.r * inv);
        out[1] = byte(p.g * inv);
        out[2] = byte(p.b * inv);
    };
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            const glm::vec4& p = premul_[index(x, y)];
            uint8_t* out = &bytes_[index(x, y) * 4];
            if (p.a <= 0.0f) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            straight(p, out);
            out[3] = byte(p.a);
        }
    }
    // Clear texels next to painted ones take their colour, with alpha 0, for the filtering.
    const Box grown{std::max(box.x0 - 1, 0), std::max(box.y0 - 1, 0), std::min(box.x1 + 1, width_),
                    std::min(box.y1 + 1, height_)};
    // Covers one pixel more on each side, since a change at the box's edge alters the colour that
    // a clear texel just outside has to carry.
    for (int y = grown.y0; y < grown.y1; ++y) {
        for (int x = grown.x0; x < grown.x1; ++x) {
            if (premul_[index(x, y)].a > 0.0f) continue;
            uint8_t* out = &bytes_[index(x, y) * 4];
            out[0] = out[1] = out[2] = out[3] = 0;
            // The first painted neighbour wins, in the order right, left, below, above. premul_ is
            // read, not bytes_, so borrowed colours do not spread further.
            const glm::vec4* near = nullptr;
            if (x + 1 < width_ && premul_[index(x + 1, y)].a > 0.0f) {
                near = &premul_[index(x + 1, y)];
            } else if (x > 0 && premul_[index(x - 1, y)].a > 0.0f) {
                near = &premul_[index(x - 1, y)];
            } else if (y + 1 < height_ && premul_[index(x, y + 1)].a > 0.0f) {
                near = &premul_[index(x, y + 1)];
            } else if (y > 0 && premul_[index(x, y - 1)].a > 0.0f) {
                near = &premul_[index(x, y - 1)];
            }
            if (near) straight(*near, out);
        }
    }
}

}  // namespace game
