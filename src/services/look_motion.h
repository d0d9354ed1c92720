#pragma once
// The game's own input events and camera turns. Events the game makes and feeds back into
// the input layer (look motions from the right stick or from touch gestures, keys of the
// touch layer) carry DEVICE; the camera handlers turn the view only for motions that come
// from a captured mouse or from the game itself.

#include <glm/vec2.hpp>

#include "engine/input/input_event.h"

namespace game {

class LookMotion {
public:
    // Device id of the events the game makes itself.
    static constexpr int DEVICE = 7307;
    static_assert(DEVICE == engine::input::SYNTHETIC_DEVICE, "the input layer must know the game's device");

    // True for a mouse motion while the pointer is captured, or for a mouse motion of DEVICE
    // whatever the pointer does.
    [[nodiscard]] static bool turns_camera(const engine::input::InputEvent& event);
    // The mouse motion (px) that the look handlers turn into the camera turn `turn` (rad; x
    // turns the view right, y up) at sensitivity `sens` (rad/px); zero when `sens` <= 0.
    // `invert_y` is the mouse's own inversion, which the handlers will apply again.
    [[nodiscard]] static glm::vec2 to_mouse(glm::vec2 turn, float sens, bool invert_y = false);
};

}  // namespace game
