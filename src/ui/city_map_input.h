#pragma once
// CityMapInput: turns keys, gamepad buttons and the mouse into the city map's operations. Keys
// are matched by where they sit when the event says so (the US positions), else by their code,
// so the same keys work on an AZERTY keyboard. Ignored while the map is closed or the game is
// paused.

#include "engine/input/input_event.h"
#include "engine/input/keys.h"

namespace game {

class CityMap;

class CityMapInput {
public:
    // Key positions beyond those the engine names (USB HID usage numbers).
    static constexpr engine::input::Scancode SCANCODE_MINUS = 45;
    static constexpr engine::input::Scancode SCANCODE_EQUALS = 46;
    static constexpr engine::input::Scancode SCANCODE_PAGE_UP = 75;
    static constexpr engine::input::Scancode SCANCODE_PAGE_DOWN = 78;
    static constexpr engine::input::Scancode SCANCODE_KP_MINUS = 86;
    static constexpr engine::input::Scancode SCANCODE_KP_PLUS = 87;
    static constexpr engine::input::Scancode SCANCODE_KP_ENTER = 88;
    static constexpr const char* PHONE_ACTION = "phone";

    // Applies the event to the map; true when the map handled it (it is the map's alone).
    static bool handle(CityMap& map, const engine::input::InputEvent& event);

private:
    static bool mouse_button(CityMap& map, const engine::input::InputEvent& event);
    static bool key(CityMap& map, const engine::input::InputEvent& event);
    static bool pad(CityMap& map, const engine::input::InputEvent& event);
};

}  // namespace game
