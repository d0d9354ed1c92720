/*
 * Measures and draws capsules: a box with key faces and a label, plus mouse and pad symbols.
 * restyle() derives the colours and border styles from the scale and the night amount. measure()
 * then turns glyphs and text into an Item whose key places and label offset are relative to its
 * own rect, so an item can be moved by changing that rect alone. The draw calls add the position
 * and reuse the measured sizes; items measured before a restyle() to another scale must be
 * measured again to match the borders.
 */
#include "src/ui/key_capsules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>

#include "engine/os/folders.h"
#include "engine/scene2d/canvas_item.h"

namespace game {

namespace ui = engine::ui;
using ui::Color;
using ui::Rect;

namespace {

std::string font_path() {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(KeyCapsules::FONT);
    return path ? path->string() : std::string(KeyCapsules::FONT);
}

Color blend(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Multiplies the colour's own alpha, so a half transparent colour at opacity 0.5 ends at 0.25.
Color faded(Color c, float opacity) { return c.with_alpha(c.a * opacity); }

// Halves away from zero.
float round_px(float x) { return std::round(x); }

// Never below 8 px, so text does not shrink away at small scales: base 16 at 0.4 gives 6, raised
// to 8.
int font_size(float base, float k) { return std::max(8, static_cast<int>(std::lround(base * k))); }

}  // namespace

const ui::Font& KeyCapsules::font() {
    // A missing face warns once ("Font : ...") and leaves the default UI font to draw.
    static const ui::Font face(font_path());
    // The face is loaded at the first call and kept; measuring and drawing both come here, so
    // widths fit the text drawn.
    return face.valid() ? face : engine::CanvasItem::default_font();
}

KeyCapsules::KeyCapsules(float scale_k, float night_amount) { restyle(scale_k, night_amount); }

void KeyCapsules::restyle(float scale_k, float night_amount) {
    k_ = scale_k;
    night_ = std::clamp(night_amount, 0.0f, 1.0f);
    ink_ = blend(INK, INK_NIGHT, night_);
    const float k = k_;
    const Color bg = blend(BG, BG_NIGHT, night_);
    // The floor of 2 px stops the stripe from vanishing at small scales: at 0.25, 0.75 rounds to 1
    // and becomes 2.
    const float stripe = std::max(round_px(3.0f * k), 2.0f);
    sb_bg_ = {bg, ACCENT, stripe, 0, 0, 0, round_px(6.0f * k)};
    const float rim = std::max(round_px(2.0f * k), 2.0f);
    sb_focus_ = {bg, ACCENT, stripe, rim, rim, rim, round_px(6.0f * k)};
    const Color face = blend(KEY_FACE, KEY_FACE_NIGHT, night_);
    sb_key_ = {face, KEY_EDGE, 0, 0, 0, std::max(round_px(3.0f * k), 2.0f), round_px(5.0f * k)};
    const float pad_rim = std::max(round_px(1.5f * k), 1.0f);
    // The ring takes the text ink, so ink_ has to be blended before this line.
    sb_pad_ = {PAD_FACE, ink_, pad_rim, pad_rim, pad_rim, pad_rim, round_px(15.0f * k)};
    sb_mouse_ = {face, KEY_EDGE, 0, 0, 0, std::max(round_px(2.0f * k), 1.0f), round_px(9.0f * k)};
}

int KeyCapsules::key_font_size() const { return font_size(KEY_FONT, k_); }
int KeyCapsules::label_font_size() const { return font_size(LABEL_FONT, k_); }

std::vector<KeyCapsules::MeasuredKey> KeyCapsules::measure_keys(std::span<const KeyGlyph> glyphs, float x) const {
    std::vector<MeasuredKey> out;
    out.reserve(glyphs.size());
    const float k = k_;
    const int size = key_font_size();
    for (const KeyGlyph& g : glyphs) {
        float w = KEY_H * k;
        // A mouse is drawn rather than written, so its width is fixed; "bouger" needs more than
        // double for the arrows at its sides.
        if (g.kind == "mouse") {
            w = (g.button == "bouger" ? 45.0f : 21.0f) * k;
        } else {
            const float text_w = font().measure(g.text, static_cast<float>(size)).width;
            w = std::max(w, text_w + 2.0f * KEY_PAD * k);
        }
        w = round_px(w);
        out.push_back({g, {x, 5.0f * k, w, KEY_H * k}});
        x += w + KEY_GAP * k;
    }
    return out;
}

// Measured from the first key's left edge, so the start x drops out and no gap trails: keys at 10
// (30 wide) and 46 (20 wide) give 56.
float KeyCapsules::keys_width(std::span<const MeasuredKey> keys) {
    if (keys.empty()) return 0.0f;
    return keys.back().rect.x + keys.back().rect.width - keys.front().rect.x;
}

KeyCapsules::Item KeyCapsules::measure(std::span<const KeyGlyph> glyphs, std::string_view text) const {
    Item item;
    item.label = std::string(text);
    item.glyphs.assign(glyphs.begin(), glyphs.end());
    item.key_size = key_font_size();
    item.label_size = label_font_size();
    item.keys = measure_keys(glyphs, (PAD + STRIPE) * k_);
    item.label_x = item.keys.empty() ? 22.0f * k_
                                     : item.keys.back().rect.x + item.keys.back().rect.width + LABEL_GAP * k_;
    const float label_w = text.empty() ? 0.0f : font().measure(text, static_cast<float>(item.label_size)).width;
    // The rect starts at 0, 0, which KeyCapsuleView relies on when it passes its own place as the
    // origin.
    item.rect = {0, 0, round_px(item.label_x + label_w + PAD * k_), round_px(LINE_H * k_)};
    return item;
}

void KeyCapsules::draw_box(ui::Canvas& canvas, const BoxStyle& box, const Rect& r, float opacity) {
    const bool bordered = box.left > 0 || box.top > 0 || box.right > 0 || box.bottom > 0;
    if (!bordered) {
        canvas.rect(r, {.fill = faded(box.fill, opacity), .radius = box.radius});
        return;
    }
    // The border colour under the whole box, then the fill inset by each side's width.
    canvas.rect(r, {.fill = faded(box.border, opacity), .radius = box.radius});
    const Rect inner{r.x + box.left, r.y + box.top, std::max(0.0f, r.width - box.left - box.right),
                     std::max(0.0f, r.height - box.top - box.bottom)};
    // The inner corner loses half the widest border: radius 6 with a 3 px stripe gives 4.5.
    const float inner_radius = std::max(0.0f, box.radius - std::max({box.left, box.top, box.right, box.bottom}) * 0.5f);
    canvas.rect(inner, {.fill = faded(box.fill, opacity), .radius = inner_radius});
}

void KeyCapsules::draw_key_faces(ui::Canvas& canvas, std::span<const MeasuredKey> keys, glm::vec2 base,
                                 float opacity) const {
    for (const MeasuredKey& key : keys) {
        const Rect r{base.x + key.rect.x, base.y + key.rect.y, key.rect.width, key.rect.height};
        if (key.glyph.kind == "mouse") {
            draw_mouse(canvas, r, key.glyph.button, opacity);
        } else {
            draw_box(canvas, key.glyph.kind == "pad" ? sb_pad_ : sb_key_, r, opacity);
        }
    }
}

void KeyCapsules::draw_key_texts(ui::Canvas& canvas, std::span<const MeasuredKey> keys, glm::vec2 base, int size,
                                 float opacity) const {
    // Items pass the size they were measured with, so the text fits its faces; 0 falls back to
    // this painter's own size.
    const int px = size > 0 ? size : key_font_size();
    for (const MeasuredKey& key : keys) {
        if (key.glyph.kind == "mouse") continue;
        Rect r{base.x + key.rect.x, base.y + key.rect.y, key.rect.width, key.rect.height};
        if (key.glyph.kind == "pad") {
            // The four symbols are drawn with lines in their own colours and so need no glyph in
            // the font; other pad names are written in the ink.
            if (PadSymbol::draws(key.glyph.text)) {
                PadSymbol::draw(canvas, key.glyph.text, r, opacity);
            } else {
                draw_text(canvas, key.glyph.text, r, px, faded(ink_, opacity), true);
            }
            continue;
        }
        // Centres the text on the visible face, above the bottom edge; r is a copy, so the key is
        // unchanged.
        r.height -= sb_key_.bottom;
        draw_text(canvas, key.glyph.text, r, px, faded(KEY_INK, opacity), true);
    }
}

void KeyCapsules::draw_text(ui::Canvas& canvas, std::string_view text, const Rect& rect, int size, Color color,
                            bool centered) const {
    const ui::Font& f = font();
    const ui::FontMetrics m = f.metrics(static_cast<float>(size));
    // Centres ascent plus descent in the rect, descent being positive downward: height 30, ascent
    // 14 and descent 4 put the baseline at 20, with 6 px free above and below.
    const float baseline = rect.y + (rect.height + m.ascent - m.descent) * 0.5f;
    const float x = centered ? rect.x + rect.width * 0.5f : rect.x;
    canvas.text(f, {x, baseline}, text,
                {.size = static_cast<float>(size),
                 .color = color,
                 .align = centered ? ui::TextAlign::centre : ui::TextAlign::left});
}

// The order matters: the body goes over the arrows, the button fill over the body, and the lines
// and wheel on top. An unknown `button` gives a plain mouse with nothing lit.
void KeyCapsules::draw_mouse(ui::Canvas& canvas, const Rect& r, std::string_view button, float opacity) const {
    Rect body = r;
    if (button == "bouger") {
        body.width = 0.7f * r.height;
        body.x = r.x + (r.width - body.width) * 0.5f;
        const float d = 0.16f * r.height;
        const glm::vec2 c{body.x + body.width * 0.5f, r.y + r.height * 0.5f};
        const ui::LineStyle chevron{.width = std::max(0.08f * r.height, 1.5f), .color = faded(ink_, opacity)};
        for (const float side : {-1.0f, 1.0f}) {
            // The arrow's legs run back towards the body, so each side points outward. For a key
            // 45 wide and 30 high, the body is 21, d is 4.8 and the tip lies 10.5 + 9.6 = 20.1
            // from the centre, within the 22.5 available.
            const glm::vec2 tip{c.x + side * (body.width * 0.5f + 2.0f * d), c.y};
            const std::array<glm::vec2, 3> pts{glm::vec2{tip.x - side * d, tip.y - d}, tip,
                                               glm::vec2{tip.x - side * d, tip.y + d}};
            canvas.polyline(pts, chevron);
        }
    }
    draw_box(canvas, sb_mouse_, body, opacity);
    const glm::vec2 half{0.5f * body.width, 0.42f * body.height};
    const float inset = 0.12f * body.width;
    // Leaves one inset around the split line: on a 20 px body the inset is 2.4 and the fill 6.4
    // wide, so left covers 2.4 to 8.8 and right 11.2 to 17.6.
    const glm::vec2 button_size{half.x - 1.5f * inset, half.y - inset};
    if (button == "gauche") {
        canvas.rect({body.x + inset, body.y + inset, button_size.x, button_size.y}, {.fill = faded(ACCENT, opacity)});
    } else if (button == "droit") {
        canvas.rect({body.x + half.x + 0.5f * inset, body.y + inset, button_size.x, button_size.y},
                    {.fill = faded(ACCENT, opacity)});
    }
    const ui::LineStyle edge{.width = std::max(0.06f * body.width, 1.0f), .color = faded(KEY_EDGE, opacity)};
    const glm::vec2 top{body.x + half.x, body.y + inset};
    canvas.line(top, {top.x, body.y + half.y}, edge);
    canvas.line({body.x + inset, body.y + half.y}, {body.x + body.width - inset, body.y + half.y}, edge);
    if (button == "milieu" || button == "molette") {
        const float w = 0.2f * body.width;
        canvas.rect({top.x - w * 0.5f, top.y + 0.5f * inset, w, 0.5f * half.y}, {.fill = faded(ACCENT, opacity)});
    }
}

// Boxes, then faces, then texts, each in its own pass over the items, so a box never covers a
// neighbour's keys or label. `origin` is the point that lands on the canvas's zero: an item at x
// 120 with origin 100 is drawn at 20.
void KeyCapsules::draw_capsules(ui::Canvas& canvas, std::span<const Item> items, glm::vec2 origin, bool focus) const {
    for (const Item& item : items) {
        const Rect r{item.rect.x - origin.x, item.rect.y - origin.y, item.rect.width, item.rect.height};
        draw_box(canvas, focus ? sb_focus_ : sb_bg_, r);
    }
    for (const Item& item : items) draw_key_faces(canvas, item.keys, {item.rect.x - origin.x, item.rect.y - origin.y});
    for (const Item& item : items) {
        const glm::vec2 base{item.rect.x - origin.x, item.rect.y - origin.y};
        draw_key_texts(canvas, item.keys, base, item.key_size);
        if (item.label.empty()) continue;
        draw_text(canvas, item.label, {base.x + item.label_x, base.y, item.rect.width - item.label_x, item.rect.height},
                  item.label_size, focus ? ACCENT : ink_, false);
    }
}

// ---------------------------------------------------------------- PadSymbol

bool PadSymbol::draws(std::string_view text) { return text == "✕" || text == "○" || text == "□" || text == "△"; }

Color PadSymbol::color(std::string_view text) {
    if (text == "✕") return {0.5f, 0.66f, 1.0f, 1.0f};
    if (text == "○") return {1.0f, 0.45f, 0.45f, 1.0f};
    if (text == "□") return {0.98f, 0.56f, 0.82f, 1.0f};
    if (text == "△") return {0.36f, 0.86f, 0.7f, 1.0f};
    return {1, 1, 1, 1};
}

void PadSymbol::draw(ui::Canvas& canvas, std::string_view text, const Rect& rect, float opacity) {
    if (!draws(text)) return;
    const glm::vec2 o{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
    const float half = 0.24f * rect.height;
    const Color c = faded(color(text), opacity);
    const ui::LineStyle style{.width = std::max(0.09f * rect.height, 1.5f), .color = c};
    if (text == "✕") {
        canvas.line({o.x - half, o.y - half}, {o.x + half, o.y + half}, style);
        canvas.line({o.x - half, o.y + half}, {o.x + half, o.y - half}, style);
    } else if (text == "○") {
        canvas.arc(o, 1.1f * half, 0.0f, 2.0f * std::numbers::pi_v<float>, style);
    } else if (text == "□") {
        const std::array<glm::vec2, 4> pts{glm::vec2{o.x - half, o.y - half}, glm::vec2{o.x + half, o.y - half},
                                           glm::vec2{o.x + half, o.y + half}, glm::vec2{o.x - half, o.y + half}};
        // Closing joins the last point to the first, so the square needs no fifth point.
        ui::LineStyle closed = style;
        closed.closed = true;
        canvas.polyline(pts, closed);
    } else {
        // The top is h above the centre and the base 0.8 h below: in a rect 30 px high, half is
        // 7.2, h is 8.28 and the base lies 6.6 below.
        const float h = 1.15f * half;
        const std::array<glm::vec2, 3> pts{glm::vec2{o.x, o.y - h}, glm::vec2{o.x + h, o.y + 0.8f * h},
                                           glm::vec2{o.x - h, o.y + 0.8f * h}};
        ui::LineStyle closed = style;
        closed.closed = true;
        canvas.polyline(pts, closed);
    }
}

}  // namespace game
