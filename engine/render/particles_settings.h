#pragma once
// Particles (splashes, broken glass, a swimmer's wake): copies of one mesh thrown from the
// emitter, slowed by damping, falling under gravity, growing or shrinking and fading out. Simulated on the CPU from a fixed seed, so the same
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
    float emission_radius = 0.0f;     // m: particles start anywhere within this sphere round the emitter
    bool flat = false;                // start points and directions kept in the emitter's horizontal plane
    glm::vec3 gravity{0, -9.8f, 0};   // m/s², world
    float damping_min = 0.0f;         // m/s² taken off each particle's speed (never below rest)
    float damping_max = 0.0f;
    float scale_min = 1.0f;           // of the mesh
    float scale_max = 1.0f;
    float scale_start = 1.0f;         // factor of each particle's scale at birth ...
    float scale_end = 1.0f;           // ... and at the end of its life, linear between
    glm::vec4 color{1.0f};            // instance colour (the material must use vertex colours)
    bool fade_out = true;             // alpha falls to 0 over each particle's life
    uint64_t seed = 1;                // the draws of a shot

    // Steady emitters of many particles (rain): the share of `amount` emitted, changed at any
    // time without restarting the particles already out.
    float amount_ratio = 1.0f;
    // Half extents of a box, in the emitter's space, anywhere within which particles start;
    // zero: from the emission sphere.
    glm::vec3 emission_box{0.0f};
    // s simulated at once whenever emission starts, so that a steady emitter starts full.
    float preprocess = 0.0f;
    // Each drawn copy turned so that its y axis runs along the particle's velocity (x level,
    // across it); the velocity goes in the instance's custom data (direction, speed).
    bool align_to_velocity = false;
    // Particles end where they meet the renderer's particle colliders (boxes and height fields),
    // this far from their surfaces; the points where they hit feed the sub-emitter.
    bool collide = false;
    float collision_size = 0.0f;
};

}  // namespace engine::render
