// Action state across frames, code presses, dead zones and key matching.
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace engine::input {
namespace {

// Input is reached through static calls, so its action map, holds and queued events outlive a
// test. Clearing before and after each test keeps them from leaking into the next one, whatever
// order the tests run in.
class InputActions : public ::testing::Test {
protected:
    void SetUp() override { Input::clear(); }
    void TearDown() override { Input::clear(); }

    static void step() {
        Input::begin_frame();
        InputEvent e;
        while (Input::next_event(e)) {
        }
    }
};

// The three answers for one action, read at the same moment, so that a run of frames can be
// compared with a table.
struct FrameView {
    bool pressed, just_pressed, just_released;
};

FrameView view(std::string_view action) {
    // These fill FrameView by position, so they must stay in the order of its fields. Swapping two
    // of them would still compile, since all three are bool.
    return {Input::is_action_pressed(action), Input::is_action_just_pressed(action),
            Input::is_action_just_released(action)};
}

// With a press in frame 1 and a release in frame 4, pressed holds in frames 1, 2 and 3. Each edge
// lasts one frame: just_pressed in 1, just_released in 4. Frame 5 shows that the next
// begin_frame() drops the release edge.
TEST_F(InputActions, CodePressHoldsForExactlyTheFramesUntilRelease) {
    Input::map().add_action("accelerate");
    std::vector<FrameView> seen;
    for (int f = 0; f < 6; ++f) {
        // The frame is opened before the press or release and read before the next one opens,
        // because begin_frame() ends the edges of the frame before.
        Input::begin_frame();
        if (f == 1) Input::action_press("accelerate");
        if (f == 4) Input::action_release("accelerate");
        seen.push_back(view("accelerate"));
    }
    const std::vector<FrameView> expected = {
        {false, false, false}, {true, true, false}, {true, false, false},
        {true, false, false},  {false, false, true}, {false, false, false}};
    // Fatal on a mismatch, because the loop below uses the same index for both vectors.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t f = 0; f < seen.size(); ++f) {
        EXPECT_EQ(seen[f].pressed, expected[f].pressed) << "frame " << f;
        EXPECT_EQ(seen[f].just_pressed, expected[f].just_pressed) << "frame " << f;
        EXPECT_EQ(seen[f].just_released, expected[f].just_released) << "frame " << f;
    }
    EXPECT_FLOAT_EQ(Input::action_strength("accelerate"), 0.0f);
}

// The edges are kept apart from the held state. Pressing and releasing between two begin_frame()
// calls leaves pressed false but both edges true, so a game that polls once a frame doesn't miss a
// quick tap.
TEST_F(InputActions, TapWithinOneFrameIsSeenOnce) {
    Input::map().add_action("jump");
    Input::begin_frame();
    Input::action_press("jump");
    Input::action_release("jump");
    EXPECT_TRUE(Input::is_action_just_pressed("jump"));
    EXPECT_TRUE(Input::is_action_just_released("jump"));
    EXPECT_FALSE(Input::is_action_pressed("jump"));
    Input::begin_frame();
    EXPECT_FALSE(Input::is_action_just_pressed("jump"));
    EXPECT_FALSE(Input::is_action_just_released("jump"));
}

TEST_F(InputActions, CodeReleaseLeavesADeviceHold) {
    InputMap& m = Input::map();
    m.add_action("sprint");
    m.add_binding("sprint", InputBinding::physical_key(SCANCODE_LEFT_SHIFT));
    Input::begin_frame();
    Input::parse_input_event(InputEvent::key(KEY_LEFT_SHIFT, SCANCODE_LEFT_SHIFT, true));
    Input::action_press("sprint", 0.5f);
    // Two holders at once: the key gives 1.0 and the code press 0.5. The action reads 1.0, so a
    // weaker press from code doesn't lower what the device gives.
    EXPECT_FLOAT_EQ(Input::action_strength("sprint"), 1.0f);
    Input::begin_frame();
    // This ends the hold made by code and not the one made by the key, so the action stays pressed
    // and shows no release edge. That edge comes with the key-up below, when the last holder lets
    // go.
    Input::action_release("sprint");
    EXPECT_TRUE(Input::is_action_pressed("sprint"));
    EXPECT_FALSE(Input::is_action_just_released("sprint"));
    Input::parse_input_event(InputEvent::key(KEY_LEFT_SHIFT, SCANCODE_LEFT_SHIFT, false));
    EXPECT_FALSE(Input::is_action_pressed("sprint"));
    EXPECT_TRUE(Input::is_action_just_released("sprint"));
}

TEST_F(InputActions, ActionEventsPressLikeCode) {
    Input::map().add_action("horn");
    Input::begin_frame();
    // An action event names its action directly, so "horn" needs no binding. The strength travels
    // with the event, and 0.7 is what action_strength() gives back.
    Input::parse_input_event(InputEvent::action_event("horn", true, 0.7f));
    EXPECT_TRUE(Input::is_action_just_pressed("horn"));
    EXPECT_FLOAT_EQ(Input::action_strength("horn"), 0.7f);
    Input::parse_input_event(InputEvent::action_event("horn", false, 0.0f));
    EXPECT_FALSE(Input::is_action_pressed("horn"));
}

TEST_F(InputActions, UnknownActionsStayReleased) {
    Input::begin_frame();
    // Pressing a name that was never added must be harmless and leave nothing for the queries to
    // find: they answer released, with zero strength.
    Input::action_press("nowhere");
    EXPECT_FALSE(Input::is_action_pressed("nowhere"));
    EXPECT_FALSE(Input::is_action_just_pressed("nowhere"));
    EXPECT_FLOAT_EQ(Input::action_strength("nowhere"), 0.0f);
}

// Past the dead zone, the remaining range is stretched back to 0..1: (|value| - 0.15) / (1 -
// 0.15). For 0.575 that is 0.425 / 0.85 = 0.5, and a full lean still gives 1.0, so strength starts
// from zero at the edge instead of jumping to 0.15.
TEST_F(InputActions, AxisDeadZoneAndRescale) {
    InputMap& m = Input::map();
    m.add_action("move_right", 0.15f);
    m.add_action("move_left", 0.15f);
    // One physical axis feeds two actions, each taking one half of it as a positive strength. At
    // -0.575, move_left reads 0.5 while move_right reads 0.
    m.add_binding("move_right", InputBinding::joy_direction(JoyAxis::left_x, +1));
    m.add_binding("move_left", InputBinding::joy_direction(JoyAxis::left_x, -1));
    Input::joy_connection_changed(0, true);
    struct Case {
        float value;
        bool right_pressed;
        float right, left;
    };
    const Case cases[] = {
        {0.10f, false, 0.0f, 0.0f},   {0.575f, true, 0.5f, 0.0f}, {1.0f, true, 1.0f, 0.0f},
        {-0.575f, false, 0.0f, 0.5f}, {-0.14f, false, 0.0f, 0.0f}, {0.0f, false, 0.0f, 0.0f},
    };
    // Nothing is cleared between cases, so each value replaces the one before. Going from 1.0 to
    // -0.575 thus also checks that move_right lets go when the stick crosses the centre.
    for (const Case& c : cases) {
        Input::begin_frame();
        Input::parse_input_event(InputEvent::joy_move(JoyAxis::left_x, c.value, 0));
        EXPECT_EQ(Input::is_action_pressed("move_right"), c.right_pressed) << c.value;
        EXPECT_NEAR(Input::action_strength("move_right"), c.right, 1e-5) << c.value;
        EXPECT_NEAR(Input::action_strength("move_left"), c.left, 1e-5) << c.value;
        // The negative action is passed first. A left strength of 0.5 with no right strength gives
        // 0 - 0.5 = -0.5.
        EXPECT_NEAR(Input::get_axis("move_left", "move_right"), c.right - c.left, 1e-5) << c.value;
    }
    // Below the dead zone the raw strength still tells how far the stick leans.
    Input::parse_input_event(InputEvent::joy_move(JoyAxis::left_x, 0.1f, 0));
    EXPECT_NEAR(Input::action_raw_strength("move_right"), 0.1f, 1e-6);
}

// The dead zone applies to the length of the vector and not to each axis. (0.575, 0) has length
// 0.575, which rescales to 0.5. (1, 1) has length 1.414 and is cut to 1 along the same direction,
// so each part becomes 0.7071 and a diagonal is no stronger than a straight lean.
TEST_F(InputActions, VectorHasARadialDeadZone) {
    InputMap& m = Input::map();
    const char* names[] = {"look_left", "look_right", "look_up", "look_down"};
    // All four actions share the dead zone of 0.15, and the expected numbers below depend on it.
    for (const char* n : names) m.add_action(n, 0.15f);
    m.add_binding("look_left", InputBinding::joy_direction(JoyAxis::right_x, -1));
    m.add_binding("look_right", InputBinding::joy_direction(JoyAxis::right_x, +1));
    // Up is the negative half of the y axis, so a result with positive y points down, as the raw
    // stick value does.
    m.add_binding("look_up", InputBinding::joy_direction(JoyAxis::right_y, -1));
    m.add_binding("look_down", InputBinding::joy_direction(JoyAxis::right_y, +1));
    Input::joy_connection_changed(0, true);
    struct Case {
        glm::vec2 raw, expected;
    };
    const Case cases[] = {{{0.1f, 0.1f}, {0.0f, 0.0f}},   // length 0.141, inside
                          {{1.0f, 0.0f}, {1.0f, 0.0f}},
                          {{0.575f, 0.0f}, {0.5f, 0.0f}},
                          {{1.0f, 1.0f}, {0.70710678f, 0.70710678f}}};  // clipped to length 1
    for (const Case& c : cases) {
        // A stick position arrives as two events, one for each axis. The vector is read after
        // both, since in between it would pair the new x with the y of the previous case.
        Input::parse_input_event(InputEvent::joy_move(JoyAxis::right_x, c.raw.x, 0));
        Input::parse_input_event(InputEvent::joy_move(JoyAxis::right_y, c.raw.y, 0));
        const glm::vec2 v = Input::get_vector("look_left", "look_right", "look_up", "look_down");
        EXPECT_NEAR(v.x, c.expected.x, 1e-4) << c.raw.x << "," << c.raw.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-4) << c.raw.x << "," << c.raw.y;
    }
}

// An AZERTY keyboard: the key at the US "W" position types "z".
TEST_F(InputActions, KeysMatchByLogicalCodeElseByPosition) {
    const Scancode w_position = scancode_of_char('w');
    const Scancode q_position = scancode_of_char('q');
    const InputEvent z_on_azerty = InputEvent::key(key_of_char('z'), w_position, true);
    struct Case {
        const char* what;
        InputBinding binding;
        bool matches;
    };
    // The event carries the code of z and the position of W. A binding that has a code is judged
    // on the code alone, and its position counts when it has none. So "Z with the position of Q"
    // matches, while "W with the position of W" doesn't, although the position is right.
    const Case cases[] = {
        {"position of W", InputBinding::physical_key(w_position), true},
        {"logical W", InputBinding::logical_key(key_of_char('w')), false},
        {"logical Z", InputBinding::logical_key(key_of_char('z')), true},
        {"Z with the position of Q: the code wins", InputBinding::key(key_of_char('z'), q_position), true},
        {"W with the position of W: the code wins", InputBinding::key(key_of_char('w'), w_position), false},
        {"position of Q", InputBinding::physical_key(q_position), false},
    };
    for (const Case& c : cases) {
        // The key from the previous case is never released, so each case needs a fresh state. This
        // also drops the action, which has to be added again before its binding because
        // add_binding() refuses unknown actions.
        Input::clear();
        Input::map().add_action("move_forward");
        Input::map().add_binding("move_forward", c.binding);
        Input::begin_frame();
        Input::parse_input_event(z_on_azerty);
        EXPECT_EQ(Input::is_action_pressed("move_forward"), c.matches) << c.what;
    }
}

TEST_F(InputActions, KeyRepeatsDoNotPressAgain) {
    Input::map().add_action("jump");
    Input::map().add_binding("jump", InputBinding::logical_key(KEY_SPACE));
    Input::begin_frame();
    Input::parse_input_event(InputEvent::key(KEY_SPACE, SCANCODE_SPACE, true));
    // The real press stays in the earlier frame, so a just_pressed seen from here on could come
    // only from the repeat.
    Input::begin_frame();
    InputEvent repeat = InputEvent::key(KEY_SPACE, SCANCODE_SPACE, true);
    repeat.echo = true;
    Input::parse_input_event(repeat);
    EXPECT_TRUE(Input::is_action_pressed("jump"));
    EXPECT_FALSE(Input::is_action_just_pressed("jump"));
    // Matching an event against an action skips repeats by default, and the third argument lets
    // them through.
    EXPECT_FALSE(Input::map().event_is_action_pressed(repeat, "jump"));
    EXPECT_TRUE(Input::map().event_is_action_pressed(repeat, "jump", true));
}

TEST_F(InputActions, SyntheticDeviceIsCarriedAndBindable) {
    InputMap& m = Input::map();
    m.add_action("touch_jump");
    // on_device() narrows the binding to one source. The same key from device 0 has the right code
    // but the wrong device, so it doesn't press the action.
    m.add_binding("touch_jump", InputBinding::logical_key(KEY_SPACE).on_device(SYNTHETIC_DEVICE));
    Input::begin_frame();
    Input::parse_input_event(InputEvent::key(KEY_SPACE, SCANCODE_SPACE, true));
    EXPECT_FALSE(Input::is_action_pressed("touch_jump")) << "a real keyboard is not the game's device";
    Input::parse_input_event(InputEvent::key(KEY_SPACE, SCANCODE_SPACE, true).synthetic());
    EXPECT_TRUE(Input::is_action_pressed("touch_jump"));

    Input::parse_input_event(InputEvent::mouse_move({12.0f, -3.0f}, {640.0f, 360.0f}).synthetic());
    InputEvent e;
    std::vector<int> devices;
    while (Input::next_event(e)) devices.push_back(e.device);
    // The queue keeps the order of parsing, and events that matched no binding are in it too: the
    // plain key from device 0, then the synthetic key and the synthetic mouse move.
    EXPECT_EQ(devices, (std::vector<int>{0, SYNTHETIC_DEVICE, SYNTHETIC_DEVICE}));
    // The call to next_event() that ended the loop returned false and left e as it was, so e still
    // holds the mouse move. Both checks rely on that.
    EXPECT_TRUE(e.is_synthetic());
    EXPECT_EQ(e.relative, glm::vec2(12.0f, -3.0f));
}

TEST_F(InputActions, RemovedBindingsLetGoOfWhatTheyHeld) {
    InputMap& m = Input::map();
    m.add_action("accelerate", 0.05f);
    const InputBinding trigger = InputBinding::joy_direction(JoyAxis::trigger_right, +1);
    const InputBinding up = InputBinding::logical_key(KEY_UP);
    m.add_binding("accelerate", trigger);
    m.add_binding("accelerate", up);
    Input::joy_connection_changed(0, true);
    Input::begin_frame();
    Input::parse_input_event(InputEvent::joy_move(JoyAxis::trigger_right, 1.0f, 0));
    // The trigger and the key now hold the action separately, so it must outlast the loss of
    // either one.
    Input::parse_input_event(InputEvent::key(KEY_UP, SCANCODE_UP, true));
    // A binding added while the action is held leaves the holds alone.
    m.add_binding("accelerate", InputBinding::joy_press(JoyButton::a));
    Input::begin_frame();
    EXPECT_TRUE(Input::is_action_pressed("accelerate"));
    m.erase_binding("accelerate", trigger);
    Input::begin_frame();
    EXPECT_TRUE(Input::is_action_pressed("accelerate")) << "the key still holds it";
    EXPECT_FALSE(Input::is_action_just_released("accelerate"));
    m.erase_binding("accelerate", up);
    // The hold is dropped by erase_binding() between two frames, yet its release edge is seen
    // after this call. Code that polls in the new frame therefore still learns that the action
    // ended.
    Input::begin_frame();
    EXPECT_FALSE(Input::is_action_pressed("accelerate"));
    EXPECT_TRUE(Input::is_action_just_released("accelerate"));
}

TEST_F(InputActions, UnpluggedPadReleasesOnlyItsOwnHolds) {
    InputMap& m = Input::map();
    m.add_action("jump");
    m.add_binding("jump", InputBinding::joy_press(JoyButton::a));
    m.add_action("interact");
    m.add_binding("interact", InputBinding::logical_key(key_of_char('e')));
    m.add_binding("interact", InputBinding::joy_press(JoyButton::y));
    Input::joy_connection_changed(0, true);
    Input::joy_connection_changed(1, true);
    Input::begin_frame();
    Input::parse_input_event(InputEvent::joy_press(JoyButton::a, true, 0));
    Input::parse_input_event(InputEvent::joy_press(JoyButton::a, true, 1));
    // The key event has device number 0, the same as the first pad. Unplugging that pad must tell
    // the holds apart by kind of input, not by number alone.
    Input::parse_input_event(InputEvent::key(key_of_char('e'), scancode_of_char('e'), true, 0));
    // No button-up event is parsed for the pad. The disconnection itself has to end its holds, or
    // "jump" would stay pressed for good once both pads are gone.
    Input::joy_connection_changed(0, false);
    EXPECT_TRUE(Input::is_action_pressed("jump")) << "pad 1 still holds it";
    EXPECT_TRUE(Input::is_action_pressed("interact")) << "the keyboard is device 0 too";
    Input::joy_connection_changed(1, false);
    EXPECT_FALSE(Input::is_action_pressed("jump"));
    EXPECT_FALSE(Input::is_joy_button_pressed(1, JoyButton::a));
}

TEST_F(InputActions, EqualBindingsAreAddedOnce) {
    InputMap& m = Input::map();
    m.add_action("brake");
    EXPECT_TRUE(m.add_binding("brake", InputBinding::joy_direction(JoyAxis::trigger_left, 1.0f)));
    // A direction is compared by its sign and not by its size: 0.4 equals the 1.0 added above and
    // is refused, while -1.0 is a different direction and is accepted.
    EXPECT_FALSE(m.add_binding("brake", InputBinding::joy_direction(JoyAxis::trigger_left, 0.4f)));
    EXPECT_TRUE(m.add_binding("brake", InputBinding::joy_direction(JoyAxis::trigger_left, -1.0f)));
    EXPECT_TRUE(m.add_binding("brake", InputBinding::joy_press(JoyButton::b).on_device(2)));
    EXPECT_FALSE(m.add_binding("missing", InputBinding::joy_press(JoyButton::b)));
    // The three that remain are trigger +, trigger - and button B on device 2.
    EXPECT_EQ(m.bindings("brake").size(), 3u);
}

}  // namespace
}  // namespace engine::input
