/*
 * Drives a text field through its layer with typed text and key presses, then checks the stored
 * text, the shown text, the submitted text and the requests for a virtual keyboard. Input reaches
 * the field only while it has the focus, so SetUp grabs it before each test.
 */
#include "engine/ui/line_edit.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/ui_layer.h"

namespace {

namespace input = engine::input;
using engine::ui::KeyboardKind;
using engine::ui::VirtualKeyboard;
using input::InputEvent;

// The suite of engine::ui::LineEdit.
struct LineEdit : ::testing::Test {
    // These three members depend on one another in this order: the layer hangs from the tree and
    // the field from the layer.
    engine::SceneTree tree;
    engine::ui::UiLayer* layer = tree.root()->emplace_child<engine::ui::UiLayer>();
    // The type is written in full because LineEdit alone names this fixture here.
    engine::ui::LineEdit* field = layer->emplace_child<engine::ui::LineEdit>();
    // A starting value that no test submits, so an empty submission can be told from none at all.
    std::string submitted = "<none>";
    void SetUp() override {
        field->text_submitted.connect([this](const std::string& t) { submitted = t; });
        field->grab_focus();
    }
    void type(const std::string& s) { layer->gui_input(InputEvent::typed(s)); }
    // Sends the press without a release, which is enough for the field to act.
    void key(input::KeyCode k) { layer->gui_input(InputEvent::key(k, input::SCANCODE_NONE, true)); }
};



// The limit counts characters, not bytes. "Élo" uses three of the five, so just "di" is taken from
// the second text. É is two bytes in UTF-8 and goes with a single backspace; one more on the empty
// field does nothing.
TEST_F(LineEdit, TypesUpToItsLimitInCharactersAndErasesWholeCharacters) {
    field->set_max_length(5);
    type("Élo");
    type("dieé!");
    EXPECT_EQ(field->text(), "Élodi");
    key(input::KEY_BACKSPACE);
    key(input::KEY_BACKSPACE);
    key(input::KEY_BACKSPACE);
    key(input::KEY_BACKSPACE);
    EXPECT_EQ(field->text(), "É");
    key(input::KEY_BACKSPACE);
    key(input::KEY_BACKSPACE);
    EXPECT_EQ(field->text(), "");
    key(input::KEY_ENTER);
    EXPECT_EQ(submitted, "");
}

TEST_F(LineEdit, PlaceholderMaskAndNumericKeyboard) {
    field->set_placeholder("Code");
    EXPECT_EQ(field->shown_text(), "Code");
    field->set_secret(true);
    field->set_keyboard_kind(KeyboardKind::number);
    type("1a2\t3");
    // The numeric kind drops the letter and the tab but keeps the digits around them.
    EXPECT_EQ(field->text(), "123");
    EXPECT_EQ(field->shown_text(), "\u2022\u2022\u2022");
    key(input::KEY_ENTER);
    // The mask affects the display alone; the real text is submitted.
    EXPECT_EQ(submitted, "123");
}

TEST_F(LineEdit, TakingTheFocusAsksForTheKeyboardOfItsKindAndLeavingItDismissesIt) {
    // SetUp already gave the field the focus, so it is released first to let the new kind take
    // effect on a fresh grab.
    field->release_focus();
    EXPECT_FALSE(VirtualKeyboard::requested());
    field->set_keyboard_kind(KeyboardKind::number);
    field->grab_focus();
    EXPECT_TRUE(VirtualKeyboard::requested());
    EXPECT_EQ(VirtualKeyboard::kind(), KeyboardKind::number);
    // Asking for the keyboard does not by itself give it a height.
    EXPECT_FLOAT_EQ(VirtualKeyboard::height(), 0.0f);
    // Without the focus nothing is typed.
    field->release_focus();
    EXPECT_FALSE(VirtualKeyboard::requested());
    type("x");
    EXPECT_EQ(field->text(), "");
}

}  // namespace
