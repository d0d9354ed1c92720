#pragma once
// The game's view of its input devices: actions pressed and released, their strengths, keys,
// mouse, gamepads and touches. One set of state for the whole run (class-level), fed with
// events by the platform bridge and by the game itself, read by everything on the main thread.
//
// Frames: the main loop calls begin_frame() once per frame before feeding that frame's
// events. "Just pressed" and "just released" are true during the frame (of Input's own count)
// in which the press or release arrived, so a tap that starts and ends within one frame is
// still seen once.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input_backend.h"
#include "engine/input/input_event.h"
#include "engine/input/input_map.h"

namespace engine::input {

inline constexpr int MAX_JOYPADS = 16;
inline constexpr int MAX_FINGERS = 10;

// What the platform tells of a connected gamepad.
struct JoyInfo {
    std::string name;      // the mapping's name for a known pad, else the raw name
    std::string raw_name;  // the device's own name
    std::string guid;      // 32 hexadecimal digits (SDL joystick GUID)
    int vendor_id = 0;     // USB vendor id, 0 when unknown
    int product_id = 0;    // USB product id, 0 when unknown
    bool known = false;    // the platform has a mapping for it (buttons and axes are named)
};

// The last vibration asked of a pad.
struct JoyVibration {
    float weak = 0.0f;     // 0..1, the light fast motor
    float strong = 0.0f;   // 0..1, the heavy slow motor
    float duration = 0.0f; // s
};

using JoyConnectionListener = std::function<void(int device, bool connected)>;

class Input {
public:
    // The action map every event is read against.
    [[nodiscard]] static InputMap& map();

    // Frames and events.
    static void begin_frame();
    [[nodiscard]] static std::uint64_t frame();
    // Updates the state from the event and queues it for the game's handlers. Devices and
    // the game itself use it alike; events of the game carry SYNTHETIC_DEVICE.
    static void parse_input_event(const InputEvent& event);
    // Takes the oldest queued event; false when none is left. Events parsed while the queue
    // is being drained come out in the same drain.
    [[nodiscard]] static bool next_event(InputEvent& out);

    // Actions. An unknown action is never pressed.
    [[nodiscard]] static bool is_action_pressed(std::string_view action);
    [[nodiscard]] static bool is_action_just_pressed(std::string_view action);
    [[nodiscard]] static bool is_action_just_released(std::string_view action);
    [[nodiscard]] static float action_strength(std::string_view action);     // 0..1
    [[nodiscard]] static float action_raw_strength(std::string_view action); // 0..1, no dead zone
    // strength(positive) − strength(negative), −1..1.
    [[nodiscard]] static float get_axis(std::string_view negative, std::string_view positive);
    // A 2D direction from four actions with a radial dead zone (the actions' mean dead zone
    // when `deadzone` is negative); length at most 1.
    [[nodiscard]] static glm::vec2 get_vector(std::string_view negative_x, std::string_view positive_x,
                                              std::string_view negative_y, std::string_view positive_y,
                                              float deadzone = -1.0f);
    // Presses an action by code: it stays pressed, whatever its devices do, until
    // action_release. Pressing a held action again only changes its strength.
    static void action_press(std::string_view action, float strength = 1.0f);
    static void action_release(std::string_view action);

    // Keys.
    [[nodiscard]] static bool is_key_pressed(KeyCode key);
    [[nodiscard]] static bool is_physical_key_pressed(Scancode position);
    // The key the current layout puts at a position (the US key when the platform does not say).
    [[nodiscard]] static KeyCode layout_keycode(Scancode position);
    // The printable name of an event's or binding's control, as the game shows it: for a key
    // bound by position, the name of what the current layout puts there.
    [[nodiscard]] static std::string printable_name(const InputEvent& event);
    [[nodiscard]] static std::string printable_name(const InputBinding& binding);

    // Mouse.
    [[nodiscard]] static bool is_mouse_button_pressed(MouseButton button);
    [[nodiscard]] static std::uint32_t mouse_button_mask();
    [[nodiscard]] static glm::vec2 mouse_position();  // window px
    [[nodiscard]] static glm::vec2 mouse_motion();    // px moved during this frame, all devices
    static void set_mouse_mode(MouseMode mode);
    [[nodiscard]] static MouseMode mouse_mode();

    // Gamepads. Devices are slots 0..MAX_JOYPADS−1, lowest free first.
    static void joy_connection_changed(int device, bool connected, const JoyInfo& info = {});
    [[nodiscard]] static std::vector<int> connected_joypads();
    [[nodiscard]] static bool is_joy_connected(int device);
    [[nodiscard]] static JoyInfo joy_info(int device);  // empty for a pad not connected
    [[nodiscard]] static bool is_joy_known(int device);
    [[nodiscard]] static bool is_joy_button_pressed(int device, JoyButton button);
    [[nodiscard]] static float joy_axis(int device, JoyAxis axis);
    // True when the platform took the mapping string.
    static bool add_mapping(std::string_view mapping);
    // Returns an id for remove_joy_listener.
    static int add_joy_listener(JoyConnectionListener listener);
    static void remove_joy_listener(int id);

    // Vibration. A duration of 0 keeps the pad vibrating until stopped.
    static void start_joy_vibration(int device, float weak, float strong, float seconds);
    static void stop_joy_vibration(int device);
    [[nodiscard]] static JoyVibration joy_vibration(int device);
    static void vibrate_handheld(int milliseconds);

    // Touch.
    [[nodiscard]] static bool is_touch_pressed(int finger);
    [[nodiscard]] static glm::vec2 touch_position(int finger);  // window px, last known
    static void set_emulate_mouse_from_touch(bool on);
    [[nodiscard]] static bool is_emulating_mouse_from_touch();

    // Handlers of the events the main loop takes from the queue, called in the order added. A
    // handler removed during a dispatch is not called again; one added is called from the next.
    using EventHandler = std::function<void(const InputEvent&)>;
    [[nodiscard]] static int add_event_handler(EventHandler handler);
    static void remove_event_handler(int id);
    // Hands one event to every handler (the main loop, for each event it takes).
    static void dispatch(const InputEvent& event);

    // The platform side; null removes it. Not owned.
    static void set_backend(InputBackend* backend);

    // Forgets every state, event, pad, listener and action (tests, shutdown).
    static void clear();
};

}  // namespace engine::input
