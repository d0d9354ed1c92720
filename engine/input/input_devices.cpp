// Input's device side: keys, mouse, gamepads, touches, and the names shown for controls.
#include <algorithm>
#include <array>

#include "engine/input/input.h"
#include "engine/input/input_state.h"

namespace engine::input {
namespace {

using detail::State;
using detail::state;

// Guards the indexing of the pad array; the negative ids ALL_DEVICES and EMULATED_DEVICE fail
// here.
bool pad_slot(int device) { return device >= 0 && device < MAX_JOYPADS; }
bool finger_slot(int finger) { return finger >= 0 && finger < MAX_FINGERS; }

// Tracks a key twice, by position and by key code, so either kind of query works. Repeats are
// dropped, since the key is already held.
void apply_key(State& s, const InputEvent& e) {
    if (e.echo) return;
    if (e.physical > 0 && e.physical < SCANCODE_COUNT) s.physical_down.set(static_cast<size_t>(e.physical), e.pressed);
    // KEY_NONE marks a free slot in keys_down, so it can't be stored as a held key.
    if (e.keycode == KEY_NONE) return;
    auto held = std::find(s.keys_down.begin(), s.keys_down.end(), e.keycode);
    // A second press of a held code takes no new slot, so one release is enough to clear it. When
    // no slot is free, the press is not recorded by code, though its position already is.
    if (e.pressed && held == s.keys_down.end()) {
        held = std::find(s.keys_down.begin(), s.keys_down.end(), KEY_NONE);
        if (held != s.keys_down.end()) *held = e.keycode;
    } else if (!e.pressed && held != s.keys_down.end()) {
        *held = KEY_NONE;
    }
}

// Doesn't ask whether the pad is connected: the getters check that, and a newly connected pad
// starts from a cleared record.
void apply_pad(State& s, const InputEvent& e) {
    if (!pad_slot(e.device)) return;
    detail::Joypad& pad = s.pads[static_cast<size_t>(e.device)];
    if (e.kind == EventKind::joy_button) {
        const int b = static_cast<int>(e.joy_button);
        if (b >= 0 && b < JOY_BUTTON_COUNT) pad.buttons.set(static_cast<size_t>(b), e.pressed);
    } else {
        const int a = static_cast<int>(e.axis);
        if (a >= 0 && a < JOY_AXIS_COUNT) pad.axes[static_cast<size_t>(a)] = e.axis_value;
    }
}

// Indexed by the value of MouseButton, so the order must follow the enum; the empty first entry
// stands for none.
constexpr std::array<const char*, 10> MOUSE_BUTTON_NAMES = {
    "", "Left Mouse Button", "Right Mouse Button", "Middle Mouse Button", "Mouse Wheel Up",
    "Mouse Wheel Down", "Mouse Wheel Left", "Mouse Wheel Right", "Mouse Thumb Button 1",
    "Mouse Thumb Button 2"};

// Indexed by JoyButton from a = 0 to touchpad = 20; a new entry must keep the enum's order.
constexpr std::array<const char*, 21> JOY_BUTTON_NAMES = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "Left Stick", "Right Stick", "Left Shoulder",
    "Right Shoulder", "D-pad Up", "D-pad Down", "D-pad Left", "D-pad Right", "Misc", "Paddle 1",
    "Paddle 2", "Paddle 3", "Paddle 4", "Touchpad"};

// Indexed by JoyAxis, in the enum's order.
constexpr std::array<const char*, 6> JOY_AXIS_NAMES = {
    "Left Stick X", "Left Stick Y", "Right Stick X", "Right Stick Y", "Left Trigger", "Right Trigger"};

std::string mouse_button_name(MouseButton b) {
    const auto i = static_cast<size_t>(b);
    return i < MOUSE_BUTTON_NAMES.size() ? MOUSE_BUTTON_NAMES[i] : std::string();
}

// Raw buttons past the table are named by number, so 21 gives "Joypad Button 21"; invalid gives an
// empty name.
std::string joy_button_name(JoyButton b) {
    const int i = static_cast<int>(b);
    if (i < 0) return {};
    if (static_cast<size_t>(i) < JOY_BUTTON_NAMES.size()) return JOY_BUTTON_NAMES[static_cast<size_t>(i)];
    return "Joypad Button " + std::to_string(i);
}

// The sign picks the suffix: left_x at -0.4 reads "Left Stick X-". Zero counts as positive.
std::string joy_axis_name(JoyAxis a, float sign) {
    const int i = static_cast<int>(a);
    if (i < 0) return {};
    std::string name = static_cast<size_t>(i) < JOY_AXIS_NAMES.size() ? JOY_AXIS_NAMES[static_cast<size_t>(i)]
                                                                      : "Joypad Axis " + std::to_string(i);
    return name + (sign < 0.0f ? "-" : "+");
}

// Takes the codes in the same order as matching does, so the name shown is that of the code that
// triggers. A position is named through the current layout rather than by its US key.
std::string key_binding_name(KeyCode code, Scancode position, KeyCode label) {
    if (code != KEY_NONE) return key_name(code);
    if (position != SCANCODE_NONE) return key_name(Input::layout_keycode(position));
    if (label != KEY_NONE) return key_name(label);
    return {};
}

}  // namespace

// Folds one event into the state that the getters below read. Text and action events have no
// device control behind them and change nothing here.
void detail::apply_device_event(State& s, const InputEvent& e) {
    switch (e.kind) {
        case EventKind::key:
            apply_key(s, e);
            break;
        case EventKind::mouse_button:
            // The mask is built from single presses and releases; the event's own button_mask is
            // not read.
            if (e.pressed) s.mouse_mask |= mouse_mask(e.mouse_button);
            else s.mouse_mask &= ~mouse_mask(e.mouse_button);
            s.mouse_position = e.position;
            break;
        case EventKind::mouse_motion:
            s.mouse_position = e.position;
            // Motions add up instead of replacing each other: (3, 0) followed by (2, 1) adds (5,
            // 1) in all.
            s.mouse_motion += e.relative;
            break;
        case EventKind::joy_button:
        case EventKind::joy_motion:
            apply_pad(s, e);
            break;
        case EventKind::touch:
        case EventKind::drag:
            if (finger_slot(e.finger)) {
                Finger& f = s.fingers[static_cast<size_t>(e.finger)];
                // Only a touch event changes whether the finger is down; a drag just moves it. The
                // last position stays after the finger lifts.
                if (e.kind == EventKind::touch) f.down = e.pressed;
                f.position = e.position;
            }
            break;
        case EventKind::text:
        case EventKind::action:
            break;
    }
}

bool Input::is_key_pressed(KeyCode key) {
    const State& s = state();
    // KEY_NONE has to be refused first, or any free slot would make it look held.
    return key != KEY_NONE && std::find(s.keys_down.begin(), s.keys_down.end(), key) != s.keys_down.end();
}

bool Input::is_physical_key_pressed(Scancode position) {
    return position > 0 && position < SCANCODE_COUNT && state().physical_down.test(static_cast<size_t>(position));
}

// Asks the platform first and falls back to the US layout when there is no backend or it has no
// answer.
KeyCode Input::layout_keycode(Scancode position) {
    const State& s = state();
    const KeyCode from_layout = s.backend ? s.backend->layout_keycode(position) : KEY_NONE;
    return from_layout != KEY_NONE ? from_layout : us_keycode(position);
}

std::string Input::printable_name(const InputEvent& e) {
    switch (e.kind) {
        case EventKind::key:
            return key_binding_name(e.keycode, e.physical, e.key_label);
        case EventKind::mouse_button:
            return mouse_button_name(e.mouse_button);
        case EventKind::joy_button:
            return joy_button_name(e.joy_button);
        case EventKind::joy_motion:
            // The current value serves as the sign, so the name follows the direction of the push.
            return joy_axis_name(e.axis, e.axis_value);
        case EventKind::text:
        case EventKind::action:
            return e.text;
        default:
            return {};
    }
}

std::string Input::printable_name(const InputBinding& b) {
    switch (b.kind) {
        case BindingKind::key:
            return key_binding_name(b.keycode, b.physical, b.key_label);
        case BindingKind::mouse_button:
            return mouse_button_name(b.mouse_button);
        case BindingKind::joy_button:
            return joy_button_name(b.joy_button);
        case BindingKind::joy_axis:
            return joy_axis_name(b.axis, b.axis_sign);
    }
    return {};
}

bool Input::is_mouse_button_pressed(MouseButton button) {
    return button != MouseButton::none && (state().mouse_mask & mouse_mask(button)) != 0;
}

std::uint32_t Input::mouse_button_mask() { return state().mouse_mask; }
glm::vec2 Input::mouse_position() { return state().mouse_position; }
glm::vec2 Input::mouse_motion() { return state().mouse_motion; }

// The mode is remembered even without a backend, so mouse_mode returns what was last asked for.
void Input::set_mouse_mode(MouseMode mode) {
    State& s = state();
    s.mouse_mode = mode;
    if (s.backend) s.backend->set_mouse_mode(mode);
}

MouseMode Input::mouse_mode() { return state().mouse_mode; }

// Handles a new pad, a changed description and a lost pad. Listeners hear only real changes: a
// repeated connect updates the info and returns, and a disconnect of an absent pad does nothing.
void Input::joy_connection_changed(int device, bool connected, const JoyInfo& info) {
    State& s = state();
    if (!pad_slot(device)) return;
    detail::Joypad& pad = s.pads[static_cast<size_t>(device)];
    const bool was = pad.connected;
    if (connected) {
        pad.info = info;
        if (was) return;  // a new mapping for a pad already there: only its description changed
        // Clears buttons, axes and vibration left in the slot before the new pad uses it.
        pad = detail::Joypad{};
        pad.connected = true;
        pad.info = info;
    } else {
        if (!was) return;
        // Must come before the reset, while the record still holds the pad's buttons and axes.
        detail::release_joypad(s, device);
        pad = detail::Joypad{};
    }
    // A copy: a listener may add or remove listeners.
    const auto listeners = s.joy_listeners;
    // The state is already updated, so a listener that queries the pad sees the new situation. One
    // removed by an earlier listener is still called this round, and one added waits for the next
    // change.
    for (const auto& [id, listener] : listeners) {
        if (listener) listener(device, connected);
    }
}

std::vector<int> Input::connected_joypads() {
    std::vector<int> devices;
    for (int d = 0; d < MAX_JOYPADS; ++d) {
        if (state().pads[static_cast<size_t>(d)].connected) devices.push_back(d);
    }
    return devices;
}

// Includes the range check, so the pad functions that call it first can index the array with any
// device id.
bool Input::is_joy_connected(int device) {
    return pad_slot(device) && state().pads[static_cast<size_t>(device)].connected;
}

JoyInfo Input::joy_info(int device) {
    return is_joy_connected(device) ? state().pads[static_cast<size_t>(device)].info : JoyInfo{};
}

bool Input::is_joy_known(int device) {
    return is_joy_connected(device) && state().pads[static_cast<size_t>(device)].info.known;
}

bool Input::is_joy_button_pressed(int device, JoyButton button) {
    const int b = static_cast<int>(button);
    return is_joy_connected(device) && b >= 0 && b < JOY_BUTTON_COUNT &&
           state().pads[static_cast<size_t>(device)].buttons.test(static_cast<size_t>(b));
}

// A missing pad or an axis out of range reads as 0, the same as a stick at rest.
float Input::joy_axis(int device, JoyAxis axis) {
    const int a = static_cast<int>(axis);
    if (!is_joy_connected(device) || a < 0 || a >= JOY_AXIS_COUNT) return 0.0f;
    return state().pads[static_cast<size_t>(device)].axes[static_cast<size_t>(a)];
}

bool Input::add_mapping(std::string_view mapping) {
    InputBackend* backend = state().backend;
    return backend && !mapping.empty() && backend->add_mapping(mapping);
}

// Ids count up and are not handed out again on removal, so an old id can't remove a newer
// listener.
int Input::add_joy_listener(JoyConnectionListener listener) {
    State& s = state();
    const int id = s.next_listener_id++;
    s.joy_listeners.emplace_back(id, std::move(listener));
    return id;
}

void Input::remove_joy_listener(int id) {
    auto& listeners = state().joy_listeners;
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

// Stores and sends the same limited values: weak 1.5, strong -0.2 for 2 seconds becomes 1, 0 and
// 2. Without a backend the request is still recorded.
void Input::start_joy_vibration(int device, float weak, float strong, float seconds) {
    if (!is_joy_connected(device)) return;
    State& s = state();
    JoyVibration& v = s.pads[static_cast<size_t>(device)].vibration;
    v = {std::clamp(weak, 0.0f, 1.0f), std::clamp(strong, 0.0f, 1.0f), std::max(seconds, 0.0f)};
    if (s.backend) s.backend->vibrate_joy(device, v.weak, v.strong, v.duration);
}

void Input::stop_joy_vibration(int device) {
    if (!is_joy_connected(device)) return;
    State& s = state();
    s.pads[static_cast<size_t>(device)].vibration = {};
    if (s.backend) s.backend->vibrate_joy(device, 0.0f, 0.0f, 0.0f);
}

JoyVibration Input::joy_vibration(int device) {
    return is_joy_connected(device) ? state().pads[static_cast<size_t>(device)].vibration : JoyVibration{};
}

// Zero and negative times are dropped, so this can't be used to stop a vibration.
void Input::vibrate_handheld(int milliseconds) {
    State& s = state();
    if (s.backend && milliseconds > 0) s.backend->vibrate_handheld(milliseconds);
}

bool Input::is_touch_pressed(int finger) {
    return finger_slot(finger) && state().fingers[static_cast<size_t>(finger)].down;
}

// An index out of range gives (0, 0), which is also a valid position; is_touch_pressed tells
// whether the finger is down.
glm::vec2 Input::touch_position(int finger) {
    return finger_slot(finger) ? state().fingers[static_cast<size_t>(finger)].position : glm::vec2(0.0f);
}

void Input::set_emulate_mouse_from_touch(bool on) {
    State& s = state();
    s.emulate_mouse_from_touch = on;
    if (s.backend) s.backend->set_emulate_mouse_from_touch(on);
}

bool Input::is_emulating_mouse_from_touch() { return state().emulate_mouse_from_touch; }

}  // namespace engine::input
