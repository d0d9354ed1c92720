#include "engine/audio/spatial_audio.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine::audio {
namespace {

// Closer than this fraction of the unit size counts as this close (no infinite gain).
constexpr float NEAREST = 1e-3f;
// Velocities are kept below the speed of sound, the factor within two octaves.
constexpr float MAX_SPEED = 0.9f * SPEED_OF_SOUND;
constexpr float MIN_DOPPLER = 0.25f;
constexpr float MAX_DOPPLER = 4.0f;

}  // namespace

float attenuation_db(Attenuation model, float distance, float unit_size) {
    const float unit = std::max(unit_size, 1e-4f);
    const float ratio = std::max(distance / unit, NEAREST);
    switch (model) {
        case Attenuation::inverse: return -20.0f * std::log10(ratio);
        case Attenuation::inverse_square: return -40.0f * std::log10(ratio);
        case Attenuation::logarithmic: return -20.0f * std::log(ratio);
        case Attenuation::disabled: return 0.0f;
    }
    return 0.0f;
}

float linear_to_db(float linear) { return linear <= 1e-10f ? -200.0f : 20.0f * std::log10(linear); }

glm::vec2 pan_gains(float side) {
    const float s = std::clamp(side, -1.0f, 1.0f);
    return {std::min(1.0f, 1.0f - s), std::min(1.0f, 1.0f + s)};
}

float doppler_factor(glm::vec3 listener_position, glm::vec3 listener_velocity, glm::vec3 source_position,
                     glm::vec3 source_velocity) {
    const glm::vec3 offset = source_position - listener_position;
    const float distance = glm::length(offset);
    if (distance < 1e-4f) return 1.0f;
    const glm::vec3 towards_source = offset / distance;
    // Listener closing in raises the pitch; source moving away lowers it.
    const float listener_speed = std::clamp(glm::dot(listener_velocity, towards_source), -MAX_SPEED, MAX_SPEED);
    const float source_speed = std::clamp(glm::dot(source_velocity, towards_source), -MAX_SPEED, MAX_SPEED);
    const float factor = (SPEED_OF_SOUND + listener_speed) / (SPEED_OF_SOUND + source_speed);
    return std::clamp(factor, MIN_DOPPLER, MAX_DOPPLER);
}

}  // namespace engine::audio
