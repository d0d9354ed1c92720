#pragma once
// KeyCapsules: the painter of the key help's capsules: a dark rounded box with an amber stripe
// down its left side, holding key faces (a key cap, a dark gamepad pill, or a small mouse) and
// a label. Sizes are given at a screen height of 1080 px and multiplied by the scale k; font
// sizes never fall below 8 px. The HUD's small panels borrow its face and colours.
//
// PadSymbol draws the four PlayStation face-button symbols as shapes in their colours.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_types.h"
#include "engine/ui/font.h"
#include "src/ui/key_help_table.h"

namespace game {

class KeyCapsules {
public:
    // Barlow Condensed ExtraBold, in the data folder; the default UI font stands in when it is missing.
    static constexpr const char* FONT = "assets/fonts/BarlowCondensed-ExtraBold.ttf";
    static constexpr float REF_H = 1080.0f;
    static constexpr float LINE_H = 40.0f;
    static constexpr float KEY_H = 30.0f;
    static constexpr float KEY_PAD = 8.0f;
    static constexpr float KEY_GAP = 4.0f;
    static constexpr float LABEL_GAP = 9.0f;
    static constexpr float PAD = 10.0f;
    static constexpr float STRIPE = 3.0f;
    static constexpr float KEY_FONT = 21.0f;
    static constexpr float LABEL_FONT = 24.0f;

    static constexpr engine::ui::Color BG{0.075f, 0.082f, 0.096f, 0.8f};
    static constexpr engine::ui::Color BG_NIGHT{0.035f, 0.038f, 0.045f, 0.86f};
    static constexpr engine::ui::Color INK{0.96f, 0.95f, 0.92f, 1.0f};
    static constexpr engine::ui::Color INK_NIGHT{1.0f, 0.9f, 0.74f, 1.0f};
    static constexpr engine::ui::Color ACCENT{0.96f, 0.76f, 0.19f, 1.0f};
    static constexpr engine::ui::Color KEY_FACE{0.93f, 0.92f, 0.88f, 1.0f};
    static constexpr engine::ui::Color KEY_FACE_NIGHT{0.86f, 0.78f, 0.64f, 1.0f};
    static constexpr engine::ui::Color KEY_EDGE{0.5f, 0.5f, 0.48f, 1.0f};
    static constexpr engine::ui::Color KEY_INK{0.07f, 0.08f, 0.09f, 1.0f};
    static constexpr engine::ui::Color PAD_FACE{0.24f, 0.26f, 0.3f, 1.0f};

    // A box: its fill, the border on the sides that have one, its corner radius.
    struct BoxStyle {
        engine::ui::Color fill{};
        engine::ui::Color border{};
        float left = 0, top = 0, right = 0, bottom = 0;  // border widths, px
        float radius = 0;
    };
    struct MeasuredKey {
        KeyGlyph glyph;
        engine::ui::Rect rect;  // relative to the capsule
    };
    struct Item {
        std::string label;
        std::vector<KeyGlyph> glyphs;
        std::vector<MeasuredKey> keys;
        float label_x = 0;
        int key_size = 0;
        int label_size = 0;
        engine::ui::Rect rect;
    };

    // The face, loaded on first use.
    [[nodiscard]] static const engine::ui::Font& font();

    explicit KeyCapsules(float scale_k = 1.0f, float night_amount = 0.0f);
    void restyle(float scale_k, float night_amount = 0.0f);

    [[nodiscard]] float k() const { return k_; }
    [[nodiscard]] float night() const { return night_; }
    [[nodiscard]] engine::ui::Color ink() const { return ink_; }
    [[nodiscard]] const BoxStyle& sb_bg() const { return sb_bg_; }
    [[nodiscard]] const BoxStyle& sb_focus() const { return sb_focus_; }
    [[nodiscard]] const BoxStyle& sb_key() const { return sb_key_; }
    [[nodiscard]] const BoxStyle& sb_pad() const { return sb_pad_; }
    [[nodiscard]] const BoxStyle& sb_mouse() const { return sb_mouse_; }
    [[nodiscard]] int key_font_size() const;
    [[nodiscard]] int label_font_size() const;

    [[nodiscard]] std::vector<MeasuredKey> measure_keys(std::span<const KeyGlyph> glyphs, float x = 0.0f) const;
    // From the first key's left edge to the last key's right edge; 0 for none.
    [[nodiscard]] static float keys_width(std::span<const MeasuredKey> keys);
    [[nodiscard]] Item measure(std::span<const KeyGlyph> glyphs, std::string_view text) const;

    // Boxes first, then every item's key faces, then the texts, so no box covers a face.
    void draw_capsules(engine::ui::Canvas& canvas, std::span<const Item> items, glm::vec2 origin = {0, 0},
                       bool focus = false) const;
    void draw_key_faces(engine::ui::Canvas& canvas, std::span<const MeasuredKey> keys, glm::vec2 base,
                        float opacity = 1.0f) const;
    void draw_key_texts(engine::ui::Canvas& canvas, std::span<const MeasuredKey> keys, glm::vec2 base, int size = -1,
                        float opacity = 1.0f) const;
    void draw_text(engine::ui::Canvas& canvas, std::string_view text, const engine::ui::Rect& rect, int size,
                   engine::ui::Color color, bool centered) const;
    void draw_mouse(engine::ui::Canvas& canvas, const engine::ui::Rect& r, std::string_view button,
                    float opacity = 1.0f) const;
    static void draw_box(engine::ui::Canvas& canvas, const BoxStyle& box, const engine::ui::Rect& r, float opacity = 1.0f);

private:
    float k_ = 1.0f;
    float night_ = 0.0f;
    engine::ui::Color ink_ = INK;
    BoxStyle sb_bg_, sb_focus_, sb_key_, sb_pad_, sb_mouse_;
};

class PadSymbol {
public:
    [[nodiscard]] static bool draws(std::string_view text);
    // The symbol's colour ("✕" blue, "○" red, "□" pink, "△" green); white for any other text.
    [[nodiscard]] static engine::ui::Color color(std::string_view text);
    static void draw(engine::ui::Canvas& canvas, std::string_view text, const engine::ui::Rect& rect, float opacity = 1.0f);
};

}  // namespace game
