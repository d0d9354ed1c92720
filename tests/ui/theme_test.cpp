/*
 * Checks how a theme parsed from JSON answers lookups, first by direct calls and then through
 * controls in a scene tree. One shared text defines base types and variations chained on them, and
 * a lookup is expected to climb that chain until a level has the value, ending at the caller's
 * fallback. The last test sets a theme on a layer and reads it from the controls below.
 */
#include "engine/ui/theme.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_layer.h"

namespace engine::ui {
namespace {

// Colours are spelled as six hex digits, eight with the alpha, or three floats; padding as four
// numbers or one.
constexpr const char* THEME = R"({
  "types": {
    "Label": {"font_color": "#ffffff", "font_size": 18},
    "Button": {"font_color": "#102030", "font_size": 20, "normal": {"bg": "#000000", "padding": [8, 4, 8, 4]}}
  },
  "variations": {
    "MutedLabel": {"base": "Label", "font_color": [0.5, 0.5, 0.5]},
    "CardButton": {"base": "Button", "normal": {"bg": "#ff000080", "radius": 6, "padding": 12}},
    "BigCard": {"base": "CardButton", "font_size": 30},
    "Loop": {"base": "Loop"}
  }
})";

TEST(Theme, VariationsFallBackThroughTheirBasesToTheBaseType) {
    auto theme = Theme::parse(THEME);
    // The variation's own value, its base's, the base type's, the caller's.
    EXPECT_FLOAT_EQ(theme->color("MutedLabel", "Label", "font_color", {}).r, 0.5f);
    EXPECT_FLOAT_EQ(theme->constant("MutedLabel", "Label", "font_size", 0), 18);
    EXPECT_FLOAT_EQ(theme->constant("BigCard", "Button", "font_size", 0), 30);
    // BigCard has no box, so CardButton's answers; its single padding of 12 also fills the fourth
    // side.
    const StyleBox* box = theme->style_box("BigCard", "Button", "normal");
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->radius, 6);
    EXPECT_FLOAT_EQ(box->padding[3], 12);
    EXPECT_NEAR(box->bg.a, 128.0f / 255.0f, 1e-6);
    // Neither BigCard nor CardButton sets font_color, so Button's #102030 answers with its blue
    // byte, 0x30.
    EXPECT_FLOAT_EQ(theme->color("BigCard", "Button", "font_color", {}).b, 0x30 / 255.0f);
    EXPECT_FLOAT_EQ(theme->constant("Nothing", "Label", "font_size", 0), 18);
    EXPECT_FLOAT_EQ(theme->constant("Nothing", "Nothing", "font_size", 7), 7);
    // A variation naming itself as base ends instead of looping.
    EXPECT_FLOAT_EQ(theme->constant("Loop", "Label", "font_size", 0), 18);
    // One step of the chain, not its end; a name that is no variation gives itself.
    EXPECT_EQ(theme->base_of("BigCard"), "CardButton");
    EXPECT_EQ(theme->base_of("Label"), "Label");
}

TEST(Theme, DamagedTextGivesAnEmptyThemeAndCallersTheirFallbacks) {
    // Cut short, not an object at the root, and a colour of two digits: the last is valid JSON,
    // and parsing must still yield a theme without that colour.
    for (const char* text : {"{", "[1, 2]", R"({"types": {"Label": {"font_color": "#12"}}})"}) {
        auto theme = Theme::parse(text);
        ASSERT_NE(theme, nullptr);
        EXPECT_FLOAT_EQ(theme->color("Label", "Label", "font_color", {0.25f, 0, 0, 1}).r, 0.25f) << text;
    }
}

TEST(Theme, ControlsReadTheNearestThemeAboveThemWithTheirVariation) {
    SceneTree tree;
    auto* layer = tree.root()->emplace_child<UiLayer>();
    layer->set_theme(Theme::parse(THEME));
    auto* label = layer->emplace_child<Label>("texte");
    auto* card = layer->emplace_child<Button>("carte");
    card->set_theme_type_variation("CardButton");
    EXPECT_FLOAT_EQ(label->theme_constant("font_size", 0), 18);
    ASSERT_NE(card->theme_style_box("normal"), nullptr);
    EXPECT_FLOAT_EQ(card->theme_style_box("normal")->radius, 6);
    // A theme of its own replaces the layer's for it and below.
    auto* own = layer->emplace_child<Label>("autre");
    own->set_theme(Theme::parse(R"({"types": {"Label": {"font_size": 40}}})"));
    EXPECT_FLOAT_EQ(own->theme_constant("font_size", 0), 40);
}

}  // namespace
}  // namespace engine::ui
