// The pad's on-screen keyboard: what a key does to the text, which keys a field gets, and where
// the focus goes when it opens, closes and moves on.

#include "src/ui/pad_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/focus.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/ui_layer.h"

namespace game {
namespace {

namespace ui = engine::ui;

TEST(PadKeyboard, KeysTypeWithCapitalsOnlyAtTheStartOfAWordAndKeepTheLengthLimit) {
    struct Case {
        const char* text;
        const char* key;
        int max_length;
        const char* after;
    };
    const Case cases[] = {
        {"", "A", 0, "A"},
        {"A", "N", 0, "An"},
        {"Anne", "Espace", 0, "Anne "},
        {"Anne ", "M", 0, "Anne M"},
        {"Jean-", "É", 0, "Jean-É"},
        {"Fran", "Ç", 0, "Franç"},
        {"Anne", "-", 0, "Anne-"},
        {"Léa", "É", 0, "Léaé"},
        {"12", "3", 0, "123"},
        {"1234", "5", 4, "1234"},  // a fifth character is refused
        {"Zoé", "⌫", 0, "Zo"},     // a whole character, accented or not
        {"", "⌫", 0, ""},
        {"Anne", "OK", 0, "Anne"},
        {"Élé", "O", 3, "Élé"},    // the limit counts characters, not bytes
        {"Él", "O", 3, "Élo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PadKeyboard::typed(c.text, c.key, c.max_length), c.after) << c.text << " + " << c.key;
    }
}

class PadKeyboardScreen : public ::testing::Test {
protected:
    void SetUp() override {
        layer = tree.root()->emplace_child<ui::UiLayer>("Couche", 25);
        auto* column = layer->emplace_child<ui::BoxContainer>(true, "Colonne");
        name = column->emplace_child<ui::LineEdit>("Prenom");
        name->set_max_length(5);
        code = column->emplace_child<ui::LineEdit>("Code");
        code->set_secret(true);
        keyboard = column->emplace_child<PadKeyboard>();
        name->text_changed.connect([this](const std::string& t) { changes.push_back(t); });
    }
    void frame() { tree.iteration(1.0 / 60.0); }

    engine::SceneTree tree;
    ui::UiLayer* layer = nullptr;
    ui::LineEdit* name = nullptr;
    ui::LineEdit* code = nullptr;
    PadKeyboard* keyboard = nullptr;
    std::vector<std::string> changes;
};

TEST_F(PadKeyboardScreen, AFieldGetsItsKeysAndOkMovesOnToTheNextField) {
    EXPECT_FALSE(keyboard->is_visible());
    EXPECT_FALSE(keyboard->is_open());
    keyboard->open_for(name);
    EXPECT_TRUE(keyboard->is_open());
    EXPECT_EQ(keyboard->key_count(), 33U);
    ASSERT_NE(keyboard->key_button("Ç"), nullptr);
    EXPECT_EQ(keyboard->key_button("1"), nullptr);
    EXPECT_GE(keyboard->key_button("A")->minimum_size().x, PadKeyboard::KEY_W);
    EXPECT_GE(keyboard->key_button("A")->minimum_size().y, PadKeyboard::KEY_H);
    frame();
    EXPECT_EQ(ui::Focus::owner(), keyboard->key_button("A"));

    // Pressing the buttons types into the field, as the player's own typing would.
    for (const char* k : {"Z", "O", "É", "Espace", "B", "C"}) keyboard->key_button(k)->pressed.emit();
    EXPECT_EQ(name->text(), "Zoé B");
    EXPECT_EQ(changes, (std::vector<std::string>{"Z", "Zo", "Zoé", "Zoé ", "Zoé B"}));  // "C" refused: 5 at most

    keyboard->key_button("OK")->pressed.emit();
    EXPECT_FALSE(keyboard->is_open());
    frame();
    EXPECT_EQ(ui::Focus::owner(), code);

    // A secret field gets the digits alone.
    keyboard->open_for(code);
    EXPECT_EQ(keyboard->key_count(), 12U);
    EXPECT_EQ(keyboard->key_button("A"), nullptr);
    keyboard->press("4");
    keyboard->press("2");
    EXPECT_EQ(code->text(), "42");
}

TEST_F(PadKeyboardScreen, ClosingGivesTheFocusBackOnlyWhenAsked) {
    keyboard->open_for(name);
    frame();
    keyboard->close();
    EXPECT_FALSE(keyboard->is_visible());
    frame();
    EXPECT_EQ(ui::Focus::owner(), name);

    keyboard->open_for(name);
    frame();
    keyboard->close(false);
    frame();
    EXPECT_NE(ui::Focus::owner(), name);
    // With no target, a key does nothing.
    keyboard->press("A");
    EXPECT_EQ(name->text(), "");
}

}  // namespace
}  // namespace game
