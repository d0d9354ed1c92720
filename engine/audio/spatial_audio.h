#pragma once
// How a 3D sound's level, balance and pitch follow its place and motion around the listener.

#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine::audio {

// How a 3D player's level falls with distance d, with u its unit size (the distance at which
// it plays at its own volume).
enum class Attenuation {
    inverse,         // −20·log10(d / u) dB: 6 dB less at each doubling
    inverse_square,  // −40·log10(d / u) dB: 12 dB less at each doubling
    logarithmic,     // −20·ln(d / u) dB: softer near, steeper far
    disabled,        // the same level at every distance
};

inline constexpr float SPEED_OF_SOUND = 343.0f;  // m/s

// dB added to a player's volume at `distance` (m); no cap (the player applies its max_db).
[[nodiscard]] float attenuation_db(Attenuation model, float distance, float unit_size);

[[nodiscard]] inline float db_to_linear(float db) { return db <= -200.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }
[[nodiscard]] float linear_to_db(float linear);

// Left and right gains for a sound whose direction from the listener has `side` as its
// component along the listener's right (−1 full left .. +1 full right): 1 for both in front,
// the far side fading out towards the other.
[[nodiscard]] glm::vec2 pan_gains(float side);

// Pitch factor heard by a moving listener from a moving source (velocities in m/s).
[[nodiscard]] float doppler_factor(glm::vec3 listener_position, glm::vec3 listener_velocity,
                                   glm::vec3 source_position, glm::vec3 source_velocity);

}  // namespace engine::audio
