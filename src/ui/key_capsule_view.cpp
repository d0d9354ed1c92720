/*
 * Wraps one measured capsule as a layout control. set_capsule measures it with the shared painter
 * of its scale and stores the result; the minimum size and the drawing then read that stored item,
 * so new glyphs, text or scale need another set_capsule. Bare views go through the key face and
 * key text calls, others through the whole capsule drawing.
 */
#include "src/ui/key_capsule_view.h"

#include <cmath>
#include <map>

namespace game {

namespace ui = engine::ui;

KeyCapsuleView::KeyCapsuleView() : ui::Control("Touches") { set_mouse_filter(ui::MouseFilter::ignore); }

// Scales are keyed in thousandths: 1.0004 and 1.0 share the painter under 1000. Painters sit
// behind unique_ptr and are not erased, so a returned reference stays good as the map grows.
const KeyCapsules& KeyCapsuleView::painter(float k) {
    static std::map<long, std::unique_ptr<KeyCapsules>> painters;
    const long key = std::lround(static_cast<double>(k) * 1000.0);
    std::unique_ptr<KeyCapsules>& p = painters[key];
    if (!p) p = std::make_unique<KeyCapsules>(static_cast<float>(key) / 1000.0f);
    return *p;
}

std::unique_ptr<KeyCapsuleView> KeyCapsuleView::make(std::span<const KeyGlyph> glyphs, std::string_view text,
                                                     bool keys_only, float k) {
    auto view = std::make_unique<KeyCapsuleView>();
    view->set_capsule(glyphs, text, keys_only, k);
    return view;
}

void KeyCapsuleView::set_capsule(std::span<const KeyGlyph> glyphs, std::string_view text, bool keys_only, float k) {
    k_ = k;
    bare_ = keys_only;
    const KeyCapsules& p = painter(k);
    if (keys_only) {
        // Clears the label of an earlier full capsule, which a bare view must not report.
        item_ = {};
        item_.glyphs.assign(glyphs.begin(), glyphs.end());
        item_.keys = p.measure_keys(glyphs, 0.0f);
        item_.key_size = p.key_font_size();
        item_.label_size = p.label_font_size();
        item_.rect = {0, 0, std::round(KeyCapsules::keys_width(item_.keys)), std::round(KeyCapsules::LINE_H * p.k())};
    } else {
        item_ = p.measure(glyphs, text);
    }
}

std::string KeyCapsuleView::keys_text() const {
    std::string out;
    for (const KeyGlyph& g : item_.glyphs) {
        if (!out.empty()) out += ' ';
        out += g.text;
    }
    return out;
}

glm::vec2 KeyCapsuleView::content_minimum_size() const { return {item_.rect.width, item_.rect.height}; }

void KeyCapsuleView::draw(ui::Canvas& canvas, float opacity) {
    const KeyCapsules& p = painter(k_);
    const float y = rect().y + std::round((rect().height - item_.rect.height) * 0.5f);
    const glm::vec2 base{rect().x, y};
    if (bare_) {
        p.draw_key_faces(canvas, item_.keys, base, opacity);
        p.draw_key_texts(canvas, item_.keys, base, item_.key_size, opacity);
        return;
    }
    // draw_capsules subtracts its origin, so the negated base moves the item to this control's
    // place.
    p.draw_capsules(canvas, std::span<const KeyCapsules::Item>(&item_, 1), -base);
}

}  // namespace game
