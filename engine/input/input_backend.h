#pragma once
// What Input asks of the platform layer. The SDL bridge installs one at start; without one
// (tests, tools) every request does nothing and the US layout names the keys.

#include <string_view>

#include "engine/input/keys.h"

namespace engine::input {

enum class MouseMode {
    visible,   // pointer shown and free
    hidden,    // pointer hidden, still free
    captured,  // pointer hidden and held by the game: only relative motion
    confined,  // pointer shown, kept inside the window
};

class InputBackend {
public:
    virtual ~InputBackend() = default;

    virtual void set_mouse_mode(MouseMode) {}
    // Adds or replaces a gamepad mapping (SDL game controller format); pads already connected
    // with that GUID take it at once. True when the platform took it.
    virtual bool add_mapping(std::string_view) { return false; }
    // Both motors 0..1 for `seconds`; zeros stop the pad.
    virtual void vibrate_joy(int /*device*/, float /*weak*/, float /*strong*/, float /*seconds*/) {}
    // The handheld device's own vibrator, when it has one.
    virtual void vibrate_handheld(int /*milliseconds*/) {}
    // What the current keyboard layout puts at a position; KEY_NONE when it does not say.
    [[nodiscard]] virtual KeyCode layout_keycode(Scancode) const { return KEY_NONE; }
    // Whether touches also arrive as clicks of the emulated mouse.
    virtual void set_emulate_mouse_from_touch(bool) {}
};

}  // namespace engine::input
