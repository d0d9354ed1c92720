/*
 * Decides which mouse motions may turn the camera, and converts a camera turn into the mouse
 * motion that produces it, so that other look sources can use the mouse's handlers.
 */
#include "src/services/look_motion.h"

#include "engine/input/input.h"

namespace game {

bool LookMotion::turns_camera(const engine::input::InputEvent& event) {
    using namespace engine::input;
    if (event.kind != EventKind::mouse_motion) return false;
    return event.device == DEVICE || Input::mouse_mode() == MouseMode::captured;
}

glm::vec2 LookMotion::to_mouse(glm::vec2 turn, float sens, bool invert_y) {
    // Written as a negation so that a NaN sensitivity also gives zero.
    if (!(sens > 0.0f)) return glm::vec2(0.0f);
    const float sign = invert_y ? -1.0f : 1.0f;
    // At 0.002 rad/px a turn of (0.1, 0.1) gives (50, -50) px, or (50, 50) with invert_y.
    return {turn.x / sens, -turn.y / (sens * sign)};
}

}  // namespace game
