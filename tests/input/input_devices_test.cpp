// Mouse, touch, pads, the event queue and key names.
#include <gtest/gtest.h>

#include <map>

#include "engine/input/input.h"

namespace engine::input {
namespace {

// A platform whose layout is AZERTY on the letter row and which records what it is asked.
class FakeBackend : public InputBackend {
public:
    // A position without an entry answers KEY_NONE, meaning that the layout has nothing to say.
    // Input then falls back on the US name, which is how the "e" position is named below.
    KeyCode layout_keycode(Scancode position) const override {
        const auto it = layout.find(position);
        return it == layout.end() ? KEY_NONE : it->second;
    }
    // Calls are kept in order, so a test can tell a start from the stop that follows it. A stop
    // arrives here too, as a call with zero strength.
    void vibrate_joy(int device, float weak, float strong, float seconds) override {
        vibrations.push_back({device, weak, strong, seconds});
    }
    void set_mouse_mode(MouseMode mode) override { modes.push_back(mode); }

    struct Vibration {
        int device;
        float weak, strong, seconds;
    };
    // Each position is written as the US character found there and is paired with the code it
    // types here: the US "q" position types "a".
    std::map<Scancode, KeyCode> layout = {{scancode_of_char('q'), key_of_char('a')},
                                          {scancode_of_char('w'), key_of_char('z')},
                                          {scancode_of_char('2'), 0xE9}};  // é
    std::vector<Vibration> vibrations;
    std::vector<MouseMode> modes;
};

class InputDevices : public ::testing::Test {
protected:
    void SetUp() override {
        Input::clear();
        Input::set_backend(&backend_);
    }
    void TearDown() override {
        // Input holds a plain pointer to backend_, which dies with the fixture. It must be
        // detached here, or later calls would reach a destroyed object.
        Input::set_backend(nullptr);
        Input::clear();
    }
    FakeBackend backend_;
};

// Relative motion is summed over the frame: 3 - 1 = 2 and 1 + 4 = 5. The position is simply the
// latest one. The next begin_frame() resets the sum but keeps the position, since the pointer
// hasn't moved.
TEST_F(InputDevices, MouseMotionAddsUpWithinAFrame) {
    Input::begin_frame();
    Input::parse_input_event(InputEvent::mouse_move({3.0f, 1.0f}, {100.0f, 50.0f}));
    Input::parse_input_event(InputEvent::mouse_move({-1.0f, 4.0f}, {99.0f, 54.0f}));
    EXPECT_EQ(Input::mouse_motion(), glm::vec2(2.0f, 5.0f));
    EXPECT_EQ(Input::mouse_position(), glm::vec2(99.0f, 54.0f));
    Input::begin_frame();
    EXPECT_EQ(Input::mouse_motion(), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(Input::mouse_position(), glm::vec2(99.0f, 54.0f));
}

TEST_F(InputDevices, MouseModeReachesThePlatform) {
    Input::set_mouse_mode(MouseMode::captured);
    EXPECT_EQ(Input::mouse_mode(), MouseMode::captured);
    // Fatal on a wrong count, because the next line indexes the vector. It also checks that one
    // change of mode makes one call to the platform.
    ASSERT_EQ(backend_.modes.size(), 1u);
    EXPECT_EQ(backend_.modes[0], MouseMode::captured);
}

TEST_F(InputDevices, MouseButtonsBindAndMask) {
    Input::map().add_action("attack_punch");
    Input::map().add_binding("attack_punch", InputBinding::mouse(MouseButton::left));
    Input::begin_frame();
    // The right button isn't bound, so the action stays released, but its bit still enters the
    // mask. The left button adds its own bit, and letting go of it later clears that bit alone.
    Input::parse_input_event(InputEvent::mouse_click(MouseButton::right, true, {5.0f, 5.0f}));
    EXPECT_FALSE(Input::is_action_pressed("attack_punch"));
    Input::parse_input_event(InputEvent::mouse_click(MouseButton::left, true, {5.0f, 5.0f}));
    EXPECT_TRUE(Input::is_action_pressed("attack_punch"));
    EXPECT_EQ(Input::mouse_button_mask(), mouse_mask(MouseButton::left) | mouse_mask(MouseButton::right));
    Input::parse_input_event(InputEvent::mouse_click(MouseButton::left, false, {5.0f, 5.0f}));
    EXPECT_FALSE(Input::is_mouse_button_pressed(MouseButton::left));
    EXPECT_TRUE(Input::is_mouse_button_pressed(MouseButton::right));
}

TEST_F(InputDevices, FingersPressDragAndLift) {
    Input::begin_frame();
    Input::parse_input_event(InputEvent::touch_event(0, true, {10.0f, 20.0f}));
    Input::parse_input_event(InputEvent::touch_event(1, true, {300.0f, 40.0f}));
    // A drag moves the finger it names and leaves it pressed. Finger 1 goes from (300, 40) by (10,
    // -5) to (310, 35).
    Input::parse_input_event(InputEvent::drag_event(1, {310.0f, 35.0f}, {10.0f, -5.0f}));
    EXPECT_TRUE(Input::is_touch_pressed(0));
    EXPECT_TRUE(Input::is_touch_pressed(1));
    EXPECT_EQ(Input::touch_position(1), glm::vec2(310.0f, 35.0f));
    Input::parse_input_event(InputEvent::touch_event(0, false, {12.0f, 21.0f}));
    EXPECT_FALSE(Input::is_touch_pressed(0));
    // The place where the finger was lifted stays readable after the release, so a handler can
    // still ask where the touch ended.
    EXPECT_EQ(Input::touch_position(0), glm::vec2(12.0f, 21.0f));
    // An index of MAX_FINGERS belongs to no finger, and the query must answer false for it.
    EXPECT_FALSE(Input::is_touch_pressed(MAX_FINGERS));

    std::vector<EventKind> kinds;
    InputEvent e;
    while (Input::next_event(e)) kinds.push_back(e.kind);
    // A lift is queued with kind touch, like a press, so the kind alone doesn't tell them apart.
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::touch, EventKind::touch, EventKind::drag,
                                             EventKind::touch}));
}

TEST_F(InputDevices, EventsParsedWhileDrainingComeOutInTheSameDrain) {
    Input::begin_frame();
    Input::parse_input_event(InputEvent::joy_move(JoyAxis::right_x, 0.8f, 0));
    std::vector<EventKind> order;
    InputEvent e;
    // The loop reads the live queue and not a snapshot. The mouse move parsed inside it joins the
    // end and is returned by the same loop. It ends because the handler reacts to stick motion
    // alone, so the added event creates no further one.
    while (Input::next_event(e)) {
        order.push_back(e.kind);
        // A handler that turns the stick into the game's own mouse motion.
        if (e.kind == EventKind::joy_motion) {
            Input::parse_input_event(InputEvent::mouse_move({25.0f, 0.0f}, {0.0f, 0.0f}).synthetic());
        }
    }
    EXPECT_EQ(order, (std::vector<EventKind>{EventKind::joy_motion, EventKind::mouse_motion}));
    EXPECT_FALSE(Input::next_event(e));
}

TEST_F(InputDevices, PadsConnectWithTheirDescriptionAndNotifyListeners) {
    std::vector<std::pair<int, bool>> heard;
    // The listener captures heard by reference, so it has to be removed before this test returns.
    const int id = Input::add_joy_listener([&](int device, bool connected) { heard.emplace_back(device, connected); });
    JoyInfo info;
    info.name = "Manette test";
    info.guid = "030000004c0500006802000011010000";
    info.vendor_id = 0x054c;
    Input::joy_connection_changed(2, true, info);
    info.known = true;
    // The pad is already connected, so this call updates its description and doesn't notify the
    // listener. That is why heard ends with one connection for pad 2 and not two.
    Input::joy_connection_changed(2, true, info);  // a mapping arrived: no second notice
    EXPECT_TRUE(Input::is_joy_known(2));
    EXPECT_EQ(Input::joy_info(2).vendor_id, 0x054c);
    EXPECT_EQ(Input::connected_joypads(), (std::vector<int>{2}));
    Input::joy_connection_changed(2, false);
    Input::remove_joy_listener(id);
    // Pad 3 connects after the listener is gone, so it must not appear in heard.
    Input::joy_connection_changed(3, true);
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    EXPECT_EQ(Input::joy_info(2).name, "");
}

TEST_F(InputDevices, VibrationGoesToConnectedPadsOnly) {
    // Dropped before it reaches the platform. The two recorded calls are thus the start and the
    // stop made after pad 0 connects.
    Input::start_joy_vibration(0, 0.6f, 1.0f, 0.4f);  // nothing plugged in
    Input::joy_connection_changed(0, true);
    // Strengths are limited to 1, so 1.7 is kept as 1.0.
    Input::start_joy_vibration(0, 0.6f, 1.7f, 0.4f);
    EXPECT_FLOAT_EQ(Input::joy_vibration(0).strong, 1.0f);
    EXPECT_FLOAT_EQ(Input::joy_vibration(0).duration, 0.4f);
    Input::stop_joy_vibration(0);
    ASSERT_EQ(backend_.vibrations.size(), 2u);
    EXPECT_EQ(backend_.vibrations[0].device, 0);
    EXPECT_FLOAT_EQ(backend_.vibrations[0].weak, 0.6f);
    EXPECT_FLOAT_EQ(backend_.vibrations[1].strong, 0.0f);
    EXPECT_FLOAT_EQ(Input::joy_vibration(0).weak, 0.0f);
}

TEST_F(InputDevices, PrintableNamesFollowTheLayoutForPositions) {
    struct Case {
        InputBinding binding;
        const char* name;
    };
    // A binding with a position alone is named in two steps: the position becomes a code through
    // the layout, and the code becomes a name. The "q" position gives "a", shown as "A". Capitals
    // also work outside ASCII, as with é and É. Shift isn't in the fake layout, so it takes the US
    // fallback.
    const Case cases[] = {
        {InputBinding::physical_key(scancode_of_char('q')), "A"},
        {InputBinding::physical_key(scancode_of_char('w')), "Z"},
        {InputBinding::physical_key(scancode_of_char('2')), "É"},
        {InputBinding::physical_key(scancode_of_char('e')), "E"},  // the layout does not say: US
        {InputBinding::key(key_of_char('w'), scancode_of_char('w')), "W"},  // the code wins
        {InputBinding::logical_key(KEY_SPACE), "Space"},
        {InputBinding::physical_key(SCANCODE_LEFT_SHIFT), "Shift"},
        {InputBinding::logical_key(KEY_ESCAPE), "Escape"},
        {InputBinding::logical_key(KEY_ENTER), "Enter"},
        {InputBinding::logical_key(KEY_LEFT), "Left"},
        {InputBinding::logical_key(function_key(1)), "F1"},
        {InputBinding::mouse(MouseButton::left), "Left Mouse Button"},
        {InputBinding::joy_direction(JoyAxis::left_y, -1), "Left Stick Y-"},
    };
    for (const Case& c : cases) EXPECT_EQ(Input::printable_name(c.binding), c.name);

    // An event without a key code is named by its position, through the same layout lookup as a
    // binding.
    InputEvent e = InputEvent::key(KEY_NONE, scancode_of_char('q'), true);
    EXPECT_EQ(Input::printable_name(e), "A");
}

TEST(Keys, NamesAndCodesRoundTrip) {
    const KeyCode keys[] = {key_of_char('e'), KEY_SPACE, KEY_TAB, KEY_LEFT_SHIFT, KEY_UP, function_key(12),
                            0xE9, ';'};
    // Each name must lead back to the code it came from, so a name that is saved can be read
    // again. This needs names that are unique among the keys.
    for (const KeyCode k : keys) {
        const std::string name = key_name(k);
        ASSERT_FALSE(name.empty()) << k;
        EXPECT_EQ(find_keycode(name), k) << name;
    }
    // The lookup ignores case, so a name typed by hand in lower case is still found.
    EXPECT_EQ(find_keycode("space"), KEY_SPACE);
    EXPECT_EQ(find_keycode("f13"), KEY_NONE);
    EXPECT_EQ(find_keycode(""), KEY_NONE);
    EXPECT_EQ(key_name(KEY_NONE), "");
}

TEST(Keys, UsLayoutPositions) {
    EXPECT_EQ(us_keycode(scancode_of_char('w')), key_of_char('w'));
    // Both cases of a letter belong to one key, so 'Z' leads to the position of 'z'.
    EXPECT_EQ(us_scancode(key_of_char('Z')), scancode_of_char('z'));
    EXPECT_EQ(us_keycode(SCANCODE_F1), function_key(1));
    EXPECT_EQ(us_scancode(KEY_ESCAPE), SCANCODE_ESCAPE);
    EXPECT_EQ(us_scancode(KEY_RIGHT_ALT), SCANCODE_RIGHT_ALT);
    EXPECT_EQ(us_keycode(SCANCODE_NONE), KEY_NONE);
    EXPECT_EQ(us_keycode(50), KEY_NONE);  // a key US keyboards lack
}

}  // namespace
}  // namespace engine::input
