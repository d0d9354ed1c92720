#pragma once
// PhonePicture: the composed drawing of one phone layer (the phone surface or the band), kept
// so that a layer replays it frame after frame and is redrawn only when a new composition
// differs. A picture for a layer less than 1 px high holds its size alone and draws nothing.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/canvas.h"

namespace game {

struct PhonePicture {
    struct Box {
        engine::ui::Color bg{0, 0, 0, 0};
        int radius = 0;  // px
        engine::ui::Color rim{0, 0, 0, 0};
        int rim_width = 0;  // px
    };
    struct FilledRect {
        engine::ui::Rect rect;
        engine::ui::Color color;
    };
    struct Text {
        int size = 8;         // px
        glm::vec2 baseline{0.0f};
        std::string text;     // already fitted
        engine::ui::Color color;
        float width = -1.0f;  // px, ≤ 0 for no limit
        engine::ui::TextAlign align = engine::ui::TextAlign::left;
    };

    glm::vec2 size{0.0f};
    bool has_box = false;  // false: the size alone, nothing drawn
    Box box;
    std::vector<FilledRect> rects;
    std::vector<uint32_t> tri_indices;
    std::vector<glm::vec2> tri_points;
    std::vector<uint32_t> tri_colors;  // packed RGBA per point
    std::vector<Text> texts;
    int calls = 0;

    // Forgets the drawing, keeping the buffers.
    void clear(glm::vec2 layer_size);
    // 1 for the box, 1 for any rectangle, 1 for any triangle, 1 per distinct text size.
    [[nodiscard]] int estimate_calls() const;
    // The box over the whole layer at `origin`, the rectangles, the triangles in one batch, then
    // the texts in ascending pixel size.
    void draw(engine::ui::Canvas& canvas, glm::vec2 origin, const engine::ui::Font& font) const;

    friend bool operator==(const PhonePicture& a, const PhonePicture& b);
};

}  // namespace game
