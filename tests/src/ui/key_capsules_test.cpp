// Key capsules: how keys and capsules are measured at a scale, the painter's night colours, and
// the bare key faces the commands page draws (read back from the drawn canvas).

#include "src/ui/key_capsules.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/ui/key_capsule_view.h"

namespace game {
namespace {

namespace ui = engine::ui;

std::vector<float> widths(const std::vector<KeyCapsules::MeasuredKey>& keys) {
    std::vector<float> out;
    for (const auto& k : keys) out.push_back(k.rect.width);
    return out;
}

TEST(KeyCapsules, KeysAndCapsulesAreMeasuredAtTheirScale) {
    const KeyCapsules p(1.0f);
    // A short key takes the 30 px minimum; the label of a one-key capsule starts at 13 + 30 + 9.
    const KeyCapsules::Item one = p.measure(std::vector<KeyGlyph>{{"key", "E", ""}}, "Parler");
    EXPECT_EQ(one.keys.front().rect.width, 30.0f);
    EXPECT_EQ(one.keys.front().rect.x, 13.0f);
    EXPECT_EQ(one.keys.front().rect.y, 5.0f);
    EXPECT_EQ(one.label_x, 52.0f);
    EXPECT_EQ(one.rect.height, 40.0f);
    EXPECT_GT(one.rect.width, 52.0f + 10.0f);
    // No key: the label starts at 22 px.
    EXPECT_EQ(p.measure({}, "Rien").label_x, 22.0f);

    const std::vector<KeyGlyph> mixed{{"mouse", "Souris", "bouger"}, {"mouse", "Clic gauche", "gauche"},
                                      {"key", "Z", ""}, {"pad", "Croix droite", ""}};
    const auto keys = p.measure_keys(mixed, 0.0f);
    ASSERT_EQ(keys.size(), 4U);
    EXPECT_EQ(widths(keys)[0], 45.0f);
    EXPECT_EQ(widths(keys)[1], 21.0f);
    EXPECT_EQ(widths(keys)[2], 30.0f);
    EXPECT_GT(widths(keys)[3], 30.0f);  // a long text: its width and 16 px
    EXPECT_EQ(keys[1].rect.x, 45.0f + 4.0f);
    EXPECT_EQ(keys[2].rect.x, 45.0f + 4.0f + 21.0f + 4.0f);
    EXPECT_EQ(KeyCapsules::keys_width(keys), keys[3].rect.x + keys[3].rect.width);
    EXPECT_EQ(KeyCapsules::keys_width({}), 0.0f);

    struct Case {
        float k;
        int key_font, label_font;
        float stripe;
    };
    for (const Case& c : {Case{1.0f, 21, 24, 3.0f}, Case{2.0f, 42, 48, 6.0f}, Case{0.25f, 8, 8, 2.0f}}) {
        const KeyCapsules q(c.k);
        EXPECT_EQ(q.key_font_size(), c.key_font) << c.k;
        EXPECT_EQ(q.label_font_size(), c.label_font) << c.k;
        EXPECT_EQ(q.sb_bg().left, c.stripe) << c.k;
        EXPECT_EQ(q.measure_keys(std::vector<KeyGlyph>{{"key", "E", ""}}).front().rect.height, 30.0f * c.k);
    }
}

TEST(KeyCapsules, AtNightTheFillsAndInkTakeTheirNightColours) {
    KeyCapsules p(1.0f, 0.0f);
    EXPECT_EQ(p.sb_bg().fill.a, KeyCapsules::BG.a);
    p.restyle(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(p.sb_bg().fill.r, KeyCapsules::BG_NIGHT.r);
    EXPECT_FLOAT_EQ(p.ink().g, KeyCapsules::INK_NIGHT.g);
    EXPECT_FLOAT_EQ(p.sb_key().fill.b, KeyCapsules::KEY_FACE_NIGHT.b);
    // The gamepad pill keeps its face; its border follows the ink.
    EXPECT_FLOAT_EQ(p.sb_pad().fill.r, KeyCapsules::PAD_FACE.r);
    EXPECT_FLOAT_EQ(p.sb_pad().border.b, KeyCapsules::INK_NIGHT.b);
}

TEST(KeyCapsuleView, BareKeysAreAsWideAsTheirFacesAndDrawThem) {
    const std::vector<KeyGlyph> keys{{"key", "Z", ""}, {"key", "S", ""}};
    auto view = KeyCapsuleView::make(keys, "", true);
    EXPECT_TRUE(view->bare());
    EXPECT_EQ(view->keys_text(), "Z S");
    EXPECT_EQ(view->minimum_size(), glm::vec2(64.0f, 40.0f));
    EXPECT_EQ(view->mouse_filter(), ui::MouseFilter::ignore);
    // With no glyph, a zero-width control 40k high.
    EXPECT_EQ(KeyCapsuleView::make({}, "", true, 1.5f)->minimum_size(), glm::vec2(0.0f, 60.0f));
    // A full capsule is as wide as its label needs.
    EXPECT_GT(KeyCapsuleView::make(keys, "Se déplacer")->minimum_size().x, 64.0f + 13.0f + 9.0f);
    // One painter per scale.
    EXPECT_EQ(&KeyCapsuleView::painter(1.0f), &KeyCapsuleView::painter(1.0004f));
    EXPECT_NE(&KeyCapsuleView::painter(1.0f), &KeyCapsuleView::painter(1.5f));

    // Drawn, the faces cover the key rectangles: two key caps with their text, nothing else.
    view->set_rect({100, 200, 64, 50});
    ui::Canvas canvas;
    canvas.begin_frame();
    view->draw_tree(canvas, 1.0f);
    engine::render::CanvasDrawList list;
    canvas.build(list);
    ASSERT_FALSE(list.vertices.empty());
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const auto& v : list.vertices) {
        min_x = std::min(min_x, v.x);
        max_x = std::max(max_x, v.x);
        min_y = std::min(min_y, v.y);
        max_y = std::max(max_y, v.y);
    }
    // Centred in the 50 px height: the 40 px line starts 5 px down, its faces 5 px further.
    EXPECT_NEAR(min_x, 100.0f, 1.0f);
    EXPECT_NEAR(max_x, 164.0f, 1.0f);
    EXPECT_NEAR(min_y, 210.0f, 1.0f);
    EXPECT_NEAR(max_y, 240.0f, 1.0f);
}

TEST(PadSymbol, OnlyTheFourFaceSymbolsAreDrawnAsShapes) {
    for (const char* s : {"✕", "○", "□", "△"}) EXPECT_TRUE(PadSymbol::draws(s)) << s;
    for (const char* s : {"B", "A", "x", ""}) EXPECT_FALSE(PadSymbol::draws(s)) << s;
    EXPECT_FLOAT_EQ(PadSymbol::color("○").r, 1.0f);
    EXPECT_FLOAT_EQ(PadSymbol::color("○").g, 0.45f);
}

}  // namespace
}  // namespace game
