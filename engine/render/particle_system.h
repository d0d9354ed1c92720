#pragma once
// The simulation behind a particles object: particles live in world space (a moving emitter
// leaves them behind) and are written each frame into the multimesh that draws them.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/rng.h"
#include "engine/render/particles_settings.h"
#include "engine/render/scene_state.h"

namespace engine::render {

class ParticleSystem {
public:
    void configure(const ParticlesSettings& settings);
    void restart();  // a new shot from now
    // Emission on or off; off, the living particles live out their lives. A one-shot burst
    // turns itself off once it has died out.
    void set_emitting(bool on);
    // Advances by `delta` seconds from the emitter at `emitter` and writes every particle into
    // `multimesh` (dead ones at zero scale). Allocates nothing once configured.
    void update(float delta, const glm::mat4& emitter, MultimeshRecord& multimesh);
    // False once a one-shot burst has died out or emission is off.
    [[nodiscard]] bool emitting() const { return emitting_; }
    // Emitting, or with particles still alive.
    [[nodiscard]] bool active() const { return emitting_ || alive_; }
    [[nodiscard]] const ParticlesSettings& settings() const { return settings_; }

private:
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = -1.0f;    // s; below 0: not emitted yet (or dead, once `emitted`)
        float scale = 1.0f;
        float damping = 0.0f;  // m/s²
        bool emitted = false;
    };

    void emit(Particle& p, const glm::mat4& emitter);
    [[nodiscard]] float emission_time(uint32_t i) const;

    ParticlesSettings settings_;
    std::vector<Particle> particles_;
    Rng rng_;
    float time_ = 0.0f;     // s since the shot began
    bool emitting_ = false;
    bool alive_ = false;    // a particle is alive
};

}  // namespace engine::render
