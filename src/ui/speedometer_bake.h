#pragma once
// SpeedometerBake: paints the canvas's triangles into pixels of our own, on the CPU, so that the
// dial's costly parts (antialiased ticks, numbers, the needle) are drawn once into an image and
// then shown as a textured rectangle. Colours are blended premultiplied; the pixels handed out are
// straight-alpha RGBA bytes whose clear texels carry their neighbour's colour, so that linear
// filtering of the image leaves no dark fringe about what was painted. Buffers are kept from one
// painting to the next: repainting a box does not allocate.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/canvas_draw_list.h"

namespace game {

class SpeedometerBake {
public:
    // A box of whole pixels, x0..x1 and y0..y1 exclusive; empty when x1 <= x0 or y1 <= y0.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
        [[nodiscard]] Box united(const Box& o) const;
    };

    // Clears every pixel to transparent, at this size.
    void resize(int width, int height);
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

    // Repaints: clears what the last painting covered, paints the list's triangles (window pixels
    // of the list are pixels of the image) and refreshes the bytes of both the old and the new box.
    void repaint(const engine::render::CanvasDrawList& list);

    // Repaints one region alone: clears it, paints what of the list falls inside and refreshes
    // its bytes; the rest of the image is left as it is.
    void repaint_region(const engine::render::CanvasDrawList& list, const Box& region);

    // What the last painting covered.
    [[nodiscard]] Box painted() const { return painted_; }
    // Straight-alpha RGBA, width × height × 4, top row first.
    [[nodiscard]] std::span<const uint8_t> rgba() const { return bytes_; }
    // Straight-alpha colour 0..1 at a pixel; transparent outside the image.
    [[nodiscard]] glm::vec4 at(int x, int y) const;

private:
    void clear(const Box& box);
    void paint(const engine::render::CanvasDrawList& list);
    void triangle(const engine::render::CanvasVertex& a, const engine::render::CanvasVertex& b,
                  const engine::render::CanvasVertex& c, const engine::render::CanvasImage* image,
                  const engine::render::CanvasClip& clip);
    void write_bytes(const Box& box);

    int width_ = 0, height_ = 0;
    std::vector<glm::vec4> premul_;  // premultiplied colour per pixel
    std::vector<uint8_t> bytes_;
    Box painted_;
    Box limit_;  // where the painting in progress may write
};

}  // namespace game
