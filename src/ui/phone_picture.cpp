/*
 * Holds a layer's drawing as plain data, replays it on a canvas at a given origin and compares two
 * drawings to tell whether they differ. Positions are relative to the layer, so the same picture
 * can be drawn elsewhere without composing it again. has_box governs the rest: while it is false,
 * draw and estimate_calls ignore whatever the lists hold. estimate_calls counts the same groups
 * that draw goes through, so a change to one belongs in the other.
 */
#include "src/ui/phone_picture.h"

#include <algorithm>

namespace game {
namespace {

// Compares the rgba() values rather than the float components, so a difference that rgba() does
// not show is no difference here.
bool same(const engine::ui::Color& a, const engine::ui::Color& b) { return a.rgba() == b.rgba(); }

// Exact float comparison: the smallest shift of a rectangle makes two pictures differ.
bool same(const engine::ui::Rect& a, const engine::ui::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void PhonePicture::clear(glm::vec2 layer_size) {
    size = layer_size;
    has_box = false;
    box = {};
    rects.clear();
    tri_indices.clear();
    tri_points.clear();
    tri_colors.clear();
    texts.clear();
    calls = 0;
}

// With rectangles, no triangles and texts of 18, 24 and 18 px, the result is 1 + 1 + 0 + 2 = 4.
int PhonePicture::estimate_calls() const {
    if (!has_box) return 0;
    int calls_now = 1 + (rects.empty() ? 0 : 1) + (tri_indices.empty() ? 0 : 1);
    // Distinct sizes without a set: the texts are few.
    for (size_t i = 0; i < texts.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j) seen = texts[j].size == texts[i].size;
        if (!seen) ++calls_now;
    }
    return calls_now;
}

void PhonePicture::draw(engine::ui::Canvas& canvas, glm::vec2 origin, const engine::ui::Font& font) const {
    if (!has_box) return;
    engine::ui::RectStyle panel;
    panel.fill = box.bg;
    panel.radius = static_cast<float>(box.radius);
    panel.border = box.rim;
    panel.border_width = static_cast<float>(box.rim_width);
    canvas.rect({origin.x, origin.y, size.x, size.y}, panel);
    for (const FilledRect& r : rects) {
        engine::ui::RectStyle style;
        style.fill = r.color;
        canvas.rect({origin.x + r.rect.x, origin.y + r.rect.y, r.rect.width, r.rect.height}, style);
    }
    if (!tri_indices.empty()) {
        // The points stay relative to the layer; the transform moves the batch to the origin
        // without a shifted copy of them.
        engine::ui::Transform2D shift;
        shift.x = origin.x;
        shift.y = origin.y;
        canvas.push_transform(shift);
        canvas.triangles(tri_points, tri_colors, tri_indices);
        canvas.pop_transform();
    }
    // Ascending sizes without sorting a copy: a pass per distinct size.
    int drawn_below = 0;
    // Each turn finds the smallest size above the last one drawn, then draws its texts in list
    // order. Sizes 24, 18, 24 give a pass for 18, one for 24, then next stays 0 and the loop ends.
    // A text of size 0 or less is never picked.
    for (;;) {
        int next = 0;
        for (const Text& t : texts) {
            if (t.size > drawn_below && (next == 0 || t.size < next)) next = t.size;
        }
        if (next == 0) break;
        for (const Text& t : texts) {
            if (t.size != next) continue;
            engine::ui::TextStyle style;
            style.size = static_cast<float>(t.size);
            style.color = t.color;
            style.align = t.align;
            glm::vec2 at = origin + t.baseline;
            // The anchor moves to the side the text is aligned on: from x 20 with width 100, right
            // gives 120 and centre 70. With no width, the baseline point itself is the anchor.
            if (t.width > 0.0f && t.align == engine::ui::TextAlign::right) at.x += t.width;
            if (t.width > 0.0f && t.align == engine::ui::TextAlign::centre) at.x += t.width * 0.5f;
            canvas.text(font, at, t.text, style);
        }
        drawn_below = next;
    }
}

bool operator==(const PhonePicture& a, const PhonePicture& b) {
    if (a.size != b.size || a.has_box != b.has_box || a.calls != b.calls) return false;
    if (!same(a.box.bg, b.box.bg) || a.box.radius != b.box.radius || !same(a.box.rim, b.box.rim) ||
        a.box.rim_width != b.box.rim_width) {
        return false;
    }
    // The loops below index b by a's counts, so the lengths must match first.
    if (a.rects.size() != b.rects.size() || a.texts.size() != b.texts.size()) return false;
    for (size_t i = 0; i < a.rects.size(); ++i) {
        if (!same(a.rects[i].rect, b.rects[i].rect) || !same(a.rects[i].color, b.rects[i].color)) return false;
    }
    for (size_t i = 0; i < a.texts.size(); ++i) {
        const PhonePicture::Text& x = a.texts[i];
        const PhonePicture::Text& y = b.texts[i];
        if (x.size != y.size || x.baseline != y.baseline || x.text != y.text || !same(x.color, y.color) ||
            x.width != y.width || x.align != y.align) {
            return false;
        }
    }
    return a.tri_indices == b.tri_indices && a.tri_points == b.tri_points && a.tri_colors == b.tri_colors;
}

}  // namespace game
