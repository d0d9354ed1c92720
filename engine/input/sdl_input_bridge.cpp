/*
 * Turns SDL events into engine input events and carries out the requests Input makes of the
 * platform, such as mouse mode, rumble and pad mappings. One bridge object lives for the whole
 * program; start opens the pads already plugged in and registers it as Input's backend, feed
 * translates one SDL event at a time, and stop undoes start. SDL's pad and finger ids are replaced
 * by small slot numbers, and those are what Input sees. Pad events pass through a filter first,
 * since SDL can report the same press twice.
 */
#include "engine/input/sdl_input_bridge.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace engine::input::sdl {
namespace {

constexpr float AXIS_SCALE = 1.0f / 32767.0f;
constexpr Uint32 LONGEST_RUMBLE_MS = 0xFFFF;  // what SDL keeps at most; "until stopped"

// The SDL handles behind one device number. With a mapping, joystick is borrowed from controller
// and goes away with it; without one, it was opened by itself and has to be closed by itself.
struct Pad {
    bool open = false;
    SDL_JoystickID instance = -1;
    SDL_GameController* controller = nullptr;  // a pad with a mapping
    SDL_Joystick* joystick = nullptr;          // always set while open
};

struct TouchSlot {
    bool used = false;
    SDL_FingerID id = 0;
};

class SdlInputBridge final : public InputBackend {
public:
    void start();
    void stop();
    void feed(const SDL_Event& e);

    void set_mouse_mode(MouseMode mode) override;
    bool add_mapping(std::string_view mapping) override;
    void vibrate_joy(int device, float weak, float strong, float seconds) override;
    [[nodiscard]] KeyCode layout_keycode(Scancode position) const override;
    void set_emulate_mouse_from_touch(bool on) override;

private:
    void feed_key(const SDL_KeyboardEvent& k);
    void feed_mouse_button(const SDL_MouseButtonEvent& b);
    void feed_mouse_motion(const SDL_MouseMotionEvent& m);
    void feed_wheel(const SDL_MouseWheelEvent& w);
    void feed_finger(const SDL_TouchFingerEvent& f, Uint32 type);
    void feed_pad_event(const SDL_Event& e);
    void feed_pad_button(SDL_JoystickID instance, int button, bool pressed, bool from_controller);
    void feed_pad_axis(SDL_JoystickID instance, int axis, Sint16 value, bool from_controller);
    [[nodiscard]] bool reports(int slot, bool from_controller) const;

    void open_device(int device_index);
    void close_device(SDL_JoystickID instance);
    void refresh_mappings();
    [[nodiscard]] JoyInfo info_of(const Pad& pad) const;
    [[nodiscard]] int slot_of(SDL_JoystickID instance) const;
    [[nodiscard]] int finger_slot(SDL_FingerID id, bool take);

    // Tells stop whether there is a subsystem to quit; stays false when SDL refused to start it.
    bool controllers_up_ = false;
    // The index is the device number given to Input and stays the same while the pad is open.
    std::array<Pad, MAX_JOYPADS> pads_{};
    // The index is the touch number given to Input, held from finger down to finger up.
    std::array<TouchSlot, MAX_FINGERS> fingers_{};
};

SdlInputBridge& bridge() {
    static SdlInputBridge b;
    return b;
}

// SDL marks the mouse events it makes up from touches with this id; passing the mark on lets Input
// tell them from a real mouse.
int mouse_device(Uint32 which) { return which == SDL_TOUCH_MOUSEID ? EMULATED_DEVICE : 0; }

MouseButton button_of(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return MouseButton::left;
        case SDL_BUTTON_MIDDLE: return MouseButton::middle;
        case SDL_BUTTON_RIGHT: return MouseButton::right;
        case SDL_BUTTON_X1: return MouseButton::extra_1;
        case SDL_BUTTON_X2: return MouseButton::extra_2;
        default: return MouseButton::none;
    }
}

// Translates bit by bit because SDL's button order need not be the engine's. SDL_BUTTON(b) is bit
// b − 1, so a state of 5 means left (1) and right (3).
std::uint32_t mask_of(Uint32 sdl_state) {
    std::uint32_t mask = 0;
    for (Uint8 b = SDL_BUTTON_LEFT; b <= SDL_BUTTON_X2; ++b) {
        if (sdl_state & SDL_BUTTON(b)) mask |= mouse_mask(button_of(b));
    }
    return mask;
}

// Window pixels of a normalised touch position.
glm::vec2 window_size_of(Uint32 window_id) {
    // An event without a usable window falls back to the one under the mouse, then to the one with
    // the keyboard. With none at all the size stays 1 × 1, which leaves a touch position in its
    // 0..1 range.
    SDL_Window* window = window_id ? SDL_GetWindowFromID(window_id) : nullptr;
    if (!window) window = SDL_GetMouseFocus();
    if (!window) window = SDL_GetKeyboardFocus();
    int w = 1, h = 1;
    if (window) SDL_GetWindowSize(window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlInputBridge::start() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::warning("Input", std::string("manettes indisponibles (") + SDL_GetError() + ")");
    } else {
        controllers_up_ = true;
        // Covers pads present at launch. SDL may also announce them with an added event later,
        // which open_device ignores by instance.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) open_device(i);
    }
    // Done even without controllers: mouse modes and layout lookups do not depend on them.
    Input::set_backend(this);
}

// Pads are closed while the subsystem still runs, since their handles belong to it, and each one
// is reported to Input as disconnected.
void SdlInputBridge::stop() {
    for (const Pad& pad : pads_) {
        if (pad.open) close_device(pad.instance);
    }
    Input::set_backend(nullptr);
    if (controllers_up_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllers_up_ = false;
    fingers_ = {};
}

void SdlInputBridge::feed(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: feed_key(e.key); break;
        // Typed text travels apart from key presses: this is what the layout, shift and dead keys
        // made of them.
        case SDL_TEXTINPUT: Input::parse_input_event(InputEvent::typed(e.text.text)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: feed_mouse_button(e.button); break;
        case SDL_MOUSEMOTION: feed_mouse_motion(e.motion); break;
        case SDL_MOUSEWHEEL: feed_wheel(e.wheel); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: feed_finger(e.tfinger, e.type); break;
        case SDL_JOYDEVICEADDED:
        // For the added events, which is a device index, valid only for now; for the removed ones
        // below it is the lasting instance id. The controller variants have the same layout, so
        // jdevice reads both.
        case SDL_CONTROLLERDEVICEADDED: open_device(e.jdevice.which); break;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMOVED: close_device(e.jdevice.which); break;
        case SDL_CONTROLLERDEVICEREMAPPED: refresh_mappings(); break;
        default: feed_pad_event(e); break;
    }
}

void SdlInputBridge::feed_key(const SDL_KeyboardEvent& k) {
    InputEvent e = InputEvent::key(k.keysym.sym, k.keysym.scancode, k.state == SDL_PRESSED);
    e.key_label = k.keysym.sym;
    e.echo = k.repeat != 0;
    const KeyCode sym = k.keysym.sym;
    // Only codes that are characters go into unicode: not those with bit 30, the control
    // characters or Delete. It is the key's own character, so shift + a still gives 'a' here.
    if ((sym & KEY_FROM_SCANCODE) == 0 && sym >= 32 && sym != KEY_DELETE) e.unicode = static_cast<char32_t>(sym);
    Input::parse_input_event(e);
}

void SdlInputBridge::feed_mouse_button(const SDL_MouseButtonEvent& b) {
    const MouseButton button = button_of(b.button);
    if (button == MouseButton::none) return;
    const bool pressed = b.state == SDL_PRESSED;
    InputEvent e = InputEvent::mouse_click(button, pressed, {static_cast<float>(b.x), static_cast<float>(b.y)},
                                           mouse_device(b.which));
    // SDL's button event carries no mask of held buttons, so the new one is the mask Input already
    // has with this button added or removed.
    e.button_mask = pressed ? Input::mouse_button_mask() | mouse_mask(button)
                            : Input::mouse_button_mask() & ~mouse_mask(button);
    Input::parse_input_event(e);
}

void SdlInputBridge::feed_mouse_motion(const SDL_MouseMotionEvent& m) {
    InputEvent e = InputEvent::mouse_move({static_cast<float>(m.xrel), static_cast<float>(m.yrel)},
                                          {static_cast<float>(m.x), static_cast<float>(m.y)}, mouse_device(m.which));
    e.button_mask = mask_of(m.state);
    Input::parse_input_event(e);
}

// A wheel step is a press and a release of a wheel button, as the actions expect.
void SdlInputBridge::feed_wheel(const SDL_MouseWheelEvent& w) {
    const int flip = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    // A flipped wheel reports reversed amounts, and multiplying by −1 restores the usual sense.
    const int dy = w.y * flip;
    const int dx = w.x * flip;
    const glm::vec2 at = Input::mouse_position();
    // Sends the press and the release back to back, as a wheel has no held state. Only the sign of
    // the amount is used: y = 3 gives a single wheel_up step, and a diagonal scroll gives one step
    // per axis.
    const auto step = [&](MouseButton button) {
        InputEvent e = InputEvent::mouse_click(button, true, at, mouse_device(w.which));
        e.button_mask = Input::mouse_button_mask() | mouse_mask(button);
        Input::parse_input_event(e);
        Input::parse_input_event(InputEvent::mouse_click(button, false, at, mouse_device(w.which)));
    };
    if (dy > 0) step(MouseButton::wheel_up);
    if (dy < 0) step(MouseButton::wheel_down);
    if (dx > 0) step(MouseButton::wheel_right);
    if (dx < 0) step(MouseButton::wheel_left);
}

// Looks for the id before taking a free slot, so a repeated finger down keeps its number. Gives −1
// when the id is unknown and take is false, or when all slots are in use.
int SdlInputBridge::finger_slot(SDL_FingerID id, bool take) {
    for (size_t i = 0; i < fingers_.size(); ++i) {
        if (fingers_[i].used && fingers_[i].id == id) return static_cast<int>(i);
    }
    if (!take) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i) {
        if (!fingers_[i].used) {
            fingers_[i] = {true, id};
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SdlInputBridge::feed_finger(const SDL_TouchFingerEvent& f, Uint32 type) {
    // Only a finger down may take a slot. A finger that found none stays ignored: its moves and
    // its release get −1 too.
    const int slot = finger_slot(f.fingerId, type == SDL_FINGERDOWN);
    if (slot < 0) return;
    const glm::vec2 size = window_size_of(f.windowID);
    // SDL gives touches as fractions of the window: x = 0.5 in a window 1280 wide is 640. Movement
    // is scaled the same way.
    const glm::vec2 at(f.x * size.x, f.y * size.y);
    if (type == SDL_FINGERMOTION) {
        Input::parse_input_event(InputEvent::drag_event(slot, at, {f.dx * size.x, f.dy * size.y}));
        return;
    }
    const bool pressed = type == SDL_FINGERDOWN;
    // Freed before the event goes out, so the number can be reused by the next finger; the event
    // still carries it.
    if (!pressed) fingers_[static_cast<size_t>(slot)].used = false;
    Input::parse_input_event(InputEvent::touch_event(slot, pressed, at));
}

void SdlInputBridge::feed_pad_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            feed_pad_button(e.cbutton.which, e.cbutton.button, e.cbutton.state == SDL_PRESSED, true);
            return;
        case SDL_CONTROLLERAXISMOTION:
            feed_pad_axis(e.caxis.which, e.caxis.axis, e.caxis.value, true);
            return;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            feed_pad_button(e.jbutton.which, e.jbutton.button, e.jbutton.state == SDL_PRESSED, false);
            return;
        case SDL_JOYAXISMOTION:
            feed_pad_axis(e.jaxis.which, e.jaxis.axis, e.jaxis.value, false);
            return;
        default:
            return;
    }
}

// SDL reports a mapped pad twice, as a controller and as a raw joystick: only the controller
// events count for it; a pad without a mapping has only its raw events.
bool SdlInputBridge::reports(int slot, bool from_controller) const {
    // The slot test must come first, as −1 comes from an unknown pad and cannot index the array.
    return slot >= 0 && (pads_[static_cast<size_t>(slot)].controller != nullptr) == from_controller;
}

void SdlInputBridge::feed_pad_button(SDL_JoystickID instance, int button, bool pressed, bool from_controller) {
    const int slot = slot_of(instance);
    if (!reports(slot, from_controller)) return;
    Input::parse_input_event(InputEvent::joy_press(static_cast<JoyButton>(button), pressed, slot));
}

void SdlInputBridge::feed_pad_axis(SDL_JoystickID instance, int axis, Sint16 value, bool from_controller) {
    const int slot = slot_of(instance);
    if (!reports(slot, from_controller)) return;
    // The negative side reaches one step further: −32768 would give slightly less than −1, hence
    // the clamp.
    const float v = std::clamp(static_cast<float>(value) * AXIS_SCALE, -1.0f, 1.0f);
    Input::parse_input_event(InputEvent::joy_move(static_cast<JoyAxis>(axis), v, slot));
}

// Closed slots are skipped, so an id left from an earlier pad cannot match.
int SdlInputBridge::slot_of(SDL_JoystickID instance) const {
    for (size_t i = 0; i < pads_.size(); ++i) {
        if (pads_[i].open && pads_[i].instance == instance) return static_cast<int>(i);
    }
    return -1;
}

JoyInfo SdlInputBridge::info_of(const Pad& pad) const {
    JoyInfo info;
    const char* raw = SDL_JoystickName(pad.joystick);
    info.raw_name = raw ? raw : "";
    const char* mapped = pad.controller ? SDL_GameControllerName(pad.controller) : nullptr;
    // A mapping may bring its own name; otherwise the joystick's is used, which may be empty.
    info.name = mapped ? mapped : info.raw_name;
    // 32 hexadecimal digits and the terminating zero.
    std::array<char, 33> guid{};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad.joystick), guid.data(), static_cast<int>(guid.size()));
    info.guid = guid.data();
    info.vendor_id = SDL_JoystickGetVendor(pad.joystick);
    info.product_id = SDL_JoystickGetProduct(pad.joystick);
    info.known = pad.controller != nullptr;
    return info;
}

void SdlInputBridge::open_device(int device_index) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device_index);
    // SDL announces a mapped pad as a joystick and as a controller; the second notice finds the
    // instance already open and stops here.
    if (instance < 0 || slot_of(instance) >= 0) return;
    // The lowest free slot wins, so a pad plugged in after another left may take over its number.
    // With all slots in use the new pad is ignored.
    const auto free_slot = std::find_if(pads_.begin(), pads_.end(), [](const Pad& p) { return !p.open; });
    if (free_slot == pads_.end()) return;
    // Filled in locally and stored only once it is open, so a failure leaves the slot free.
    Pad pad;
    pad.instance = instance;
    if (SDL_IsGameController(device_index)) pad.controller = SDL_GameControllerOpen(device_index);
    // A controller that fails to open falls back to the raw joystick.
    pad.joystick = pad.controller ? SDL_GameControllerGetJoystick(pad.controller) : SDL_JoystickOpen(device_index);
    if (!pad.joystick) {
        log::warning("Input", std::string("manette illisible (") + SDL_GetError() + ")");
        if (pad.controller) SDL_GameControllerClose(pad.controller);
        return;
    }
    pad.open = true;
    *free_slot = pad;
    Input::joy_connection_changed(static_cast<int>(free_slot - pads_.begin()), true, info_of(pad));
}

void SdlInputBridge::close_device(SDL_JoystickID instance) {
    const int slot = slot_of(instance);
    // The second of SDL's two removal notices ends here.
    if (slot < 0) return;
    Pad& pad = pads_[static_cast<size_t>(slot)];
    // Closes just one handle: closing the controller releases its joystick as well.
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    else SDL_JoystickClose(pad.joystick);
    // The slot is emptied before Input hears of it, so a rumble request made in response finds the
    // pad closed.
    pad = Pad{};
    Input::joy_connection_changed(slot, false);
}

// A pad that was raw may have a mapping now: reopen it as a controller in the same slot.
void SdlInputBridge::refresh_mappings() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const int slot = slot_of(SDL_JoystickGetDeviceInstanceID(i));
        if (slot < 0) continue;
        Pad& pad = pads_[static_cast<size_t>(slot)];
        if (!pad.controller && SDL_IsGameController(i)) {
            // The controller is opened before the raw handle is closed, so the device never shuts
            // in between. If opening fails, the pad goes on as a raw joystick.
            SDL_GameController* controller = SDL_GameControllerOpen(i);
            if (!controller) continue;
            SDL_JoystickClose(pad.joystick);
            pad.controller = controller;
            pad.joystick = SDL_GameControllerGetJoystick(controller);
        }
        // Sent for pads that were already mapped too, since a new mapping may have changed their
        // name.
        Input::joy_connection_changed(slot, true, info_of(pad));
    }
}

void SdlInputBridge::set_mouse_mode(MouseMode mode) {
    SDL_Window* window = SDL_GetKeyboardFocus();
    SDL_SetRelativeMouseMode(mode == MouseMode::captured ? SDL_TRUE : SDL_FALSE);
    // Only visible and confined show the cursor. Captured also switches to relative motion, and
    // confined keeps the cursor inside the focused window.
    SDL_ShowCursor(mode == MouseMode::visible || mode == MouseMode::confined ? SDL_ENABLE : SDL_DISABLE);
    if (window) SDL_SetWindowGrab(window, mode == MouseMode::confined ? SDL_TRUE : SDL_FALSE);
}

bool SdlInputBridge::add_mapping(std::string_view mapping) {
    // The copy supplies the terminating zero that SDL needs and a string_view does not promise.
    const std::string text(mapping);
    // SDL returns 1 for a new mapping and 0 for an updated one; only a negative result is an
    // error.
    if (SDL_GameControllerAddMapping(text.c_str()) < 0) {
        log::warning("Input", std::string("correspondance de manette refusée (") + SDL_GetError() + ")");
        return false;
    }
    refresh_mappings();
    return true;
}

void SdlInputBridge::vibrate_joy(int device, float weak, float strong, float seconds) {
    if (device < 0 || device >= MAX_JOYPADS || !pads_[static_cast<size_t>(device)].open) return;
    const Pad& pad = pads_[static_cast<size_t>(device)];
    // Scales 0..1 to SDL's 16-bit range: 0.5 gives 32767, and anything above 1 gives 65535.
    const auto level = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
    // Zero or negative seconds mean no set end, so the longest duration is asked for; 0.25 gives
    // 250 ms.
    const Uint32 ms = seconds > 0.0f ? static_cast<Uint32>(seconds * 1000.0f) : LONGEST_RUMBLE_MS;
    // SDL names the motors by frequency: the strong one is the low-frequency motor.
    SDL_JoystickRumble(pad.joystick, level(strong), level(weak), ms);
}

KeyCode SdlInputBridge::layout_keycode(Scancode position) const {
    // Input's positions are plain integers, so the range is checked before the cast to SDL's enum.
    if (position <= 0 || position >= SDL_NUM_SCANCODES) return KEY_NONE;
    return SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(position));
}

void SdlInputBridge::set_emulate_mouse_from_touch(bool on) {
    // SDL itself makes the mouse events when this hint is on; mouse_device then recognises them by
    // their id.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, on ? "1" : "0");
}

}  // namespace

void start() { bridge().start(); }
void stop() { bridge().stop(); }
void feed_sdl_event(const SDL_Event& event) { bridge().feed(event); }

}  // namespace engine::input::sdl
