#pragma once
// PlayerTuning: the player's movement, jump, camera, sound, fly-mode and swim values, set per
// scene before the body enters it.

namespace game {

struct PlayerTuning {
    // Mouvement
    float walk_speed = 5.0f;               // m/s, ground target when walking; air target without "sprint"
    float sprint_speed = 7.5f;             // m/s, ground target when running; air target with "sprint"
    float acceleration = 2.6f;             // ×10 m/s² per axis of horizontal speed change
    float deceleration = 3.4f;             // ×10 m/s² per axis, used without move input
    float air_control = 0.3f;              // share of `acceleration` in the air
    // Saut
    float jump_velocity = 6.0f;            // m/s upward at take-off
    float gravity_multiplier = 2.0f;       // fall acceleration = gravity × this
    float jump_buffer_time = 0.1f;         // s a "jump" press stays pending
    // Caméra
    float mouse_sensitivity = 0.002f;      // rad per pixel, before the settings' mouse scale
    // Audio
    float footstep_interval_walk = 0.5f;   // s between timed steps in Walk
    float footstep_interval_sprint = 0.3f; // s between timed steps in Run
    // Mode Vol
    float fly_speed = 50.0f;               // m/s
    float fly_sprint_speed = 150.0f;       // m/s with "sprint"
    float fly_vertical_speed = 30.0f;      // m/s climb and descent
    // Nage
    float swim_speed = 4.0f;               // m/s
    float swim_sprint_speed = 7.0f;        // m/s with "sprint"
};

// The body's shape and how it keeps to the floor.
struct PlayerBodyShape {
    float radius = 0.3f;           // m, capsule radius
    float height = 1.8f;           // m, capsule height, caps included
    float floor_snap = 0.3f;       // m the feet follow the floor down (kerbs, steps)
    float floor_max_angle = 0.8f;  // rad, steepest floor walked on
};

}  // namespace game
