/*
 * Checks the path of an input event through the stages of engine::ui::UiInput: first the input
 * handlers, then the controls, then the unhandled handlers. The fixture registers one handler at
 * either end, and both write their names to a shared list, so a test can read how far an event
 * went. Button presses, counted through a signal, show what the controls did with it.
 */
#include "engine/ui/ui_input.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_layer.h"

namespace {

namespace input = engine::input;
using engine::SceneTree;
using engine::ui::Button;
using engine::ui::MouseFilter;
using engine::ui::UiLayer;
using input::InputEvent;
using Stages = engine::ui::UiInput;

InputEvent space(bool pressed = true) { return InputEvent::key(input::KEY_SPACE, input::SCANCODE_SPACE, pressed); }

// The suite of engine::ui::UiInput.
struct UiInput : ::testing::Test {
    SceneTree tree;
    std::vector<std::string> seen;  // stage names, in the order they saw the event
    int first = 0, last = 0;
    // Read by the first handler at the moment of the event, so a test can switch it after SetUp.
    bool first_consumes = false;

    // Both handlers capture this, so they must be gone before the fixture is; TearDown removes
    // them by the ids kept here.
    void SetUp() override {
        first = Stages::add_input_handler([this](const InputEvent&) {
            seen.emplace_back("input");
            return first_consumes;
        });
        last = Stages::add_unhandled_handler([this](const InputEvent&) {
            seen.emplace_back("unhandled");
            return true;
        });
    }
    void TearDown() override {
        Stages::remove_handler(first);
        Stages::remove_handler(last);
    }
};

TEST_F(UiInput, ASpaceOnAFocusedButtonPressesItAndNeverReachesTheLastStage) {
    auto* layer = tree.root()->emplace_child<UiLayer>("Menu", 20);
    auto* button = layer->emplace_child<Button>("Reprendre");
    int presses = 0;
    button->pressed.connect([&] { ++presses; });
    button->grab_focus();
    // Through the input's own queue, as the main loop hands events out.
    input::Input::dispatch(space());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"input"}));
    // Without the focus, the player's stage has it.
    seen.clear();
    button->release_focus();
    input::Input::dispatch(space());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"input", "unhandled"}));
    // A hidden layer keeps nothing, even with a focused button.
    seen.clear();
    // The focus was released above, so it is taken again; what keeps the button from pressing is
    // then the hidden layer.
    button->grab_focus();
    layer->set_visible(false);
    EXPECT_FALSE(Stages::dispatch(space()) && presses > 1);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(seen.back(), "unhandled");
}

TEST_F(UiInput, TheFirstStageConsumingAnEventStopsIt) {
    auto* layer = tree.root()->emplace_child<UiLayer>("Menu", 20);
    auto* button = layer->emplace_child<Button>("b");
    int presses = 0;
    button->pressed.connect([&] { ++presses; });
    button->grab_focus();
    // The button has the focus, so without the consuming handler this space would press it.
    first_consumes = true;
    EXPECT_TRUE(Stages::dispatch(space()));
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"input"}));
}

TEST_F(UiInput, TheUpperLayerTakesTheMouseFirstAndAControlLettingItPassDoesNot) {
    auto* hud = tree.root()->emplace_child<UiLayer>("Hud", 5);
    auto* menu = tree.root()->emplace_child<UiLayer>("Menu", 20);
    auto* below = hud->emplace_child<Button>("dessous");
    below->set_full_rect();
    auto* shade = menu->emplace_child<engine::ui::Control>("Ombre");
    shade->set_full_rect();
    int presses = 0;
    below->pressed.connect([&] { ++presses; });
    // Layout by hand gives both full-rect controls an area of 100 by 100, so the click at 10, 10
    // falls inside them.
    hud->layout({100, 100});
    menu->layout({100, 100});
    const auto click = [&] {
        // A press and its release, which together count as one press of the button in the last
        // step.
        Stages::dispatch(InputEvent::mouse_click(input::MouseButton::left, true, {10, 10}));
        Stages::dispatch(InputEvent::mouse_click(input::MouseButton::left, false, {10, 10}));
    };
    click();
    EXPECT_EQ(presses, 0);  // the menu's shade stops the mouse
    EXPECT_TRUE(seen.empty() || seen.back() == "input");
    shade->set_mouse_filter(MouseFilter::pass);
    click();
    EXPECT_EQ(presses, 0);  // passing goes to its parents, not to the layers below
    EXPECT_EQ(seen.back(), "unhandled");
    // With ignore the shade no longer takes part, and the same click reaches the button in the
    // lower layer.
    shade->set_mouse_filter(MouseFilter::ignore);
    click();
    EXPECT_EQ(presses, 1);
}

}  // namespace
