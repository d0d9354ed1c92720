#pragma once
// A burst of particles (splashes, broken glass): copies of one mesh thrown from the emitter,
// falling under gravity and fading out. Simulated on the CPU from a fixed seed, so the same
// settings give the same burst on every machine and on both back ends.

#include <cstdint>

#include <glm/glm.hpp>

namespace engine::render {

struct ParticlesSettings {
    uint32_t amount = 16;             // particles of one shot
    float lifetime = 1.0f;            // s each particle lives
    bool one_shot = true;             // one shot, then nothing; false: particles are emitted again as they die
    float explosiveness = 1.0f;       // 0 emissions spread over the lifetime .. 1 all at once
    glm::vec3 direction{0, 1, 0};     // of the throw, in the emitter's space
    float spread = 45.0f;             // degrees around the direction
    float velocity_min = 1.0f;        // m/s
    float velocity_max = 2.0f;        // m/s
    glm::vec3 gravity{0, -9.8f, 0};   // m/s², world
    float scale_min = 1.0f;           // of the mesh
    float scale_max = 1.0f;
    glm::vec4 color{1.0f};            // instance colour (the material must use vertex colours)
    bool fade_out = true;             // alpha falls to 0 over each particle's life
    uint64_t seed = 1;                // the draws of a shot
};

}  // namespace engine::render
