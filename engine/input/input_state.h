#pragma once
// Input's class-level state, shared by its source files. Engine-internal: not for the game.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"

namespace engine::input::detail {

// One device control holding an action down (or leaning on it below the dead zone).
struct Contribution {
    InputBinding binding;
    int device = 0;
    float strength = 0.0f;
    float raw_strength = 0.0f;
    bool pressed = false;
};
inline constexpr int MAX_CONTRIBUTIONS = 8;

struct ActionState {
    std::string name;
    std::uint64_t map_revision = 0;
    bool pressed = false;
    std::uint64_t pressed_frame = 0;   // 0: never
    std::uint64_t released_frame = 0;  // 0: never
    float strength = 0.0f;
    float raw_strength = 0.0f;
    bool code_pressed = false;
    float code_strength = 0.0f;
    std::array<Contribution, MAX_CONTRIBUTIONS> contributions{};
    int contribution_count = 0;
};

struct Joypad {
    bool connected = false;
    JoyInfo info;
    std::bitset<JOY_BUTTON_COUNT> buttons;
    std::array<float, JOY_AXIS_COUNT> axes{};
    JoyVibration vibration;
};

struct Finger {
    bool down = false;
    glm::vec2 position{0.0f};
};

struct State {
    InputMap map;
    std::uint64_t map_revision_seen = 0;
    std::vector<ActionState> actions;  // parallel to the map's actions

    std::uint64_t frame = 1;
    std::vector<InputEvent> queue;
    size_t queue_head = 0;
    bool queue_full_warned = false;

    std::bitset<SCANCODE_COUNT> physical_down;
    std::array<KeyCode, 16> keys_down{};  // KEY_NONE marks a free entry

    glm::vec2 mouse_position{0.0f};
    glm::vec2 mouse_motion{0.0f};
    std::uint32_t mouse_mask = 0;
    MouseMode mouse_mode = MouseMode::visible;

    std::array<Joypad, MAX_JOYPADS> pads;
    std::vector<std::pair<int, JoyConnectionListener>> joy_listeners;
    int next_listener_id = 1;

    std::array<Finger, MAX_FINGERS> fingers;
    bool emulate_mouse_from_touch = true;

    InputBackend* backend = nullptr;
};

[[nodiscard]] State& state();
// Device side of parse_input_event (keys, mouse, pads, touches).
void apply_device_event(State& s, const InputEvent& event);
// Lets go of every action a pad holds down (it was unplugged).
void release_joypad(State& s, int device);

}  // namespace engine::input::detail
