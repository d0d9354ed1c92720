#pragma once
// UiInput: the order in which an input event is offered. First the `_input` handlers (a menu
// that must see keys before any control), then the interface (the visible layers from the
// top: the control under the mouse or holding the focus), last the `_unhandled_input`
// handlers (the player, the cameras). An event handled at one stage goes no further.
//
// It takes every event of the input's queue through one handler of the input, put in place
// by the first layer or handler added.

#include <functional>

#include "engine/input/input_event.h"

namespace engine::ui {

class UiLayer;

class UiInput {
public:
    // True when the handler consumed the event.
    using Handler = std::function<bool(const input::InputEvent&)>;

    // Handlers of each stage are called in the order added; a handler removed during a
    // dispatch is not called again, one added is called from the next event.
    [[nodiscard]] static int add_input_handler(Handler handler);
    [[nodiscard]] static int add_unhandled_handler(Handler handler);
    static void remove_handler(int id);

    static void add_layer(UiLayer* layer);
    static void remove_layer(UiLayer* layer);

    // Offers one event to the three stages; true when one of them handled it.
    static bool dispatch(const input::InputEvent& event);
};

}  // namespace engine::ui
