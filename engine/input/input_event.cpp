/*
 * Builds input events and answers simple questions about them. Each factory starts from a default
 * event and sets the fields its kind uses, so the others keep their empty values. Values are
 * stored as given, without range checks; code that reads an event has to check indexes itself.
 */
#include "engine/input/input_event.h"

#include <utility>

namespace engine::input {

// Leaves echo, key_label and unicode unset; a caller that knows them fills them in afterwards, as
// InputBinding::as_event does with the label.
InputEvent InputEvent::key(KeyCode code, Scancode physical, bool pressed, int device) {
    InputEvent e;
    e.kind = EventKind::key;
    e.keycode = code;
    e.physical = physical;
    e.pressed = pressed;
    e.device = device;
    return e;
}

InputEvent InputEvent::typed(std::string utf8, int device) {
    InputEvent e;
    e.kind = EventKind::text;
    e.text = std::move(utf8);
    e.device = device;
    return e;
}

InputEvent InputEvent::mouse_click(MouseButton button, bool pressed, glm::vec2 at, int device) {
    InputEvent e;
    e.kind = EventKind::mouse_button;
    e.mouse_button = button;
    e.pressed = pressed;
    e.position = at;
    e.device = device;
    // Holds this button alone, not others held at the time: left gives 1, right 2, middle 4. A
    // release leaves the mask at 0.
    if (pressed) e.button_mask = mouse_mask(button);
    return e;
}

InputEvent InputEvent::mouse_move(glm::vec2 relative, glm::vec2 at, int device) {
    InputEvent e;
    e.kind = EventKind::mouse_motion;
    e.relative = relative;
    e.position = at;
    e.device = device;
    return e;
}

InputEvent InputEvent::joy_press(JoyButton button, bool pressed, int device) {
    InputEvent e;
    e.kind = EventKind::joy_button;
    e.joy_button = button;
    e.pressed = pressed;
    e.device = device;
    return e;
}

// Leaves `pressed` false even at full travel; whether an axis presses is decided by the binding
// and its dead zone.
InputEvent InputEvent::joy_move(JoyAxis axis, float value, int device) {
    InputEvent e;
    e.kind = EventKind::joy_motion;
    e.axis = axis;
    e.axis_value = value;
    e.device = device;
    return e;
}

InputEvent InputEvent::touch_event(int finger, bool pressed, glm::vec2 at, int device) {
    InputEvent e;
    e.kind = EventKind::touch;
    e.finger = finger;
    e.pressed = pressed;
    e.position = at;
    e.device = device;
    return e;
}

InputEvent InputEvent::drag_event(int finger, glm::vec2 at, glm::vec2 relative, int device) {
    InputEvent e;
    e.kind = EventKind::drag;
    e.finger = finger;
    e.position = at;
    e.relative = relative;
    e.device = device;
    return e;
}

InputEvent InputEvent::action_event(std::string action, bool pressed, float strength) {
    InputEvent e;
    e.kind = EventKind::action;
    e.text = std::move(action);
    e.pressed = pressed;
    // A release carries no strength, whatever the caller passed.
    e.strength = pressed ? strength : 0.0f;
    e.device = SYNTHETIC_DEVICE;
    return e;
}

InputEvent InputEvent::synthetic() const {
    InputEvent copy = *this;
    copy.device = SYNTHETIC_DEVICE;
    return copy;
}

// Axis motion never counts as a press here, nor do text, pointer motion and drags. The echo test
// matters only for keys, which repeat while held.
bool InputEvent::is_press() const {
    switch (kind) {
        case EventKind::key:
            return pressed && !echo;
        case EventKind::mouse_button:
        case EventKind::joy_button:
        case EventKind::touch:
        case EventKind::action:
            return pressed;
        default:
            return false;
    }
}

}  // namespace engine::input
