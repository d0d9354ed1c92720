#pragma once
// Small value types of the 2D canvas: colours, rectangles and affine transforms, all in window
// pixels (origin top left, y down).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include <glm/vec2.hpp>

namespace engine::ui {

// Straight-alpha colour, components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    // Packed as the draw list wants it: 0xRRGGBBAA, each channel rounded to 0..255.
    [[nodiscard]] uint32_t rgba() const {
        const auto channel = [](float c) {
            return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
        };
        return channel(r) << 24 | channel(g) << 16 | channel(b) << 8 | channel(a);
    }
    [[nodiscard]] Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
};

struct Rect {
    float x = 0, y = 0;           // px, top left corner
    float width = 0, height = 0;  // px
};

// p' = (xx * p.x + yx * p.y + x, xy * p.x + yy * p.y + y): columns are the images of the axes.
struct Transform2D {
    float xx = 1, xy = 0;  // image of the x axis
    float yx = 0, yy = 1;  // image of the y axis
    float x = 0, y = 0;    // px, translation

    [[nodiscard]] glm::vec2 apply(glm::vec2 p) const {
        return {xx * p.x + yx * p.y + x, xy * p.x + yy * p.y + y};
    }
    // The transform that applies `inner` first, then this one.
    [[nodiscard]] Transform2D operator*(const Transform2D& inner) const {
        return {xx * inner.xx + yx * inner.xy, xy * inner.xx + yy * inner.xy,
                xx * inner.yx + yx * inner.yy, xy * inner.yx + yy * inner.yy,
                xx * inner.x + yx * inner.y + x, xy * inner.x + yy * inner.y + y};
    }
    [[nodiscard]] bool is_identity() const {
        return xx == 1 && xy == 0 && yx == 0 && yy == 1 && x == 0 && y == 0;
    }

    [[nodiscard]] static Transform2D translation(glm::vec2 offset) {
        return {1, 0, 0, 1, offset.x, offset.y};
    }
    // Scales by (sx, sy) about `pivot`.
    [[nodiscard]] static Transform2D scaling(glm::vec2 factors, glm::vec2 pivot = {0, 0}) {
        return {factors.x, 0, 0, factors.y, pivot.x * (1 - factors.x), pivot.y * (1 - factors.y)};
    }
    // Turns by `radians` about `pivot`, clockwise on screen since y grows downwards.
    [[nodiscard]] static Transform2D rotation(float radians, glm::vec2 pivot = {0, 0}) {
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        return {c, s, -s, c, pivot.x - c * pivot.x + s * pivot.y, pivot.y - s * pivot.x - c * pivot.y};
    }
};

struct RectStyle {
    Color fill{};                    // inside colour; alpha 0 for none
    Color border{0, 0, 0, 0};        // border colour; alpha 0 for none
    float border_width = 0;          // px, drawn inside the rectangle's edge
    float radius = 0;                // px, corner radius (clamped to half the smaller side)
    bool anti_aliased = true;        // soft 1 px edges
};

struct LineStyle {
    float width = 1;                 // px
    Color color{};                   // stroke colour
    bool closed = false;             // joins the last point back to the first
    bool anti_aliased = true;        // soft 1 px edges
    float outline_width = 0;         // px on each side, drawn under the whole stroke; 0 for none
    Color outline_color{0, 0, 0, 1};
};

// Identifies a canvas image for the whole run; 0 means none.
using ImageId = uint64_t;

// Identifies a canvas shader for the whole run; 0 means none.
using ShaderId = uint64_t;

// Ids shared by every image the canvas makes (glyph atlas pages and images), unique for the run.
[[nodiscard]] inline ImageId next_image_id() {
    static std::atomic<ImageId> last{0};
    return ++last;
}

}  // namespace engine::ui
