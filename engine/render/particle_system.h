#pragma once
// The simulation behind a particles object: particles live in world space (a moving emitter
// leaves them behind) and are written each frame into the multimesh that draws them.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/rng.h"
#include "engine/render/particle_colliders.h"
#include "engine/render/particles_settings.h"
#include "engine/render/scene_state.h"

namespace engine::render {

class ParticleSystem {
public:
    // Collision points kept per update at most (for the sub-emitter).
    static constexpr size_t MAX_HITS = 1024;

    void configure(const ParticlesSettings& settings);
    void restart();  // a new shot from now
    // Emission on or off; off, the living particles live out their lives. A one-shot burst
    // turns itself off once it has died out.
    void set_emitting(bool on);
    // New settings for the particles thrown from now on (direction, speeds, drawing ...); the
    // count and the particles already out stay.
    void retune(const ParticlesSettings& settings);
    // The share of the particles emitted; those already out live on, the new share joins
    // spread over a lifetime.
    void set_amount_ratio(float ratio);
    // Advances by `delta` seconds from the emitter at `emitter` and writes every particle into
    // `multimesh` (dead ones at zero scale). With `collide` set, particles end on `colliders`.
    // Allocates nothing once configured.
    void update(float delta, const glm::mat4& emitter, MultimeshRecord& multimesh,
                std::span<const ParticleCollider* const> colliders = {});
    // Starts one particle at the world point `at` (a sub-emitter's), reusing the oldest.
    void emit_at(glm::vec3 at);
    // The points where particles hit a collider during the last update.
    [[nodiscard]] std::span<const glm::vec3> hits() const { return {hits_.data(), hit_count_}; }
    // False once a one-shot burst has died out or emission is off.
    [[nodiscard]] bool emitting() const { return emitting_; }
    // Emitting, or with particles still alive.
    [[nodiscard]] bool active() const { return emitting_ || alive_; }
    [[nodiscard]] const ParticlesSettings& settings() const { return settings_; }
    [[nodiscard]] uint32_t alive_count() const;

private:
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = -1.0f;    // s; below 0: not out
        float next = 0.0f;    // s of the emitter's clock at which it is (re)emitted; infinity: never
        float scale = 1.0f;
        float damping = 0.0f;  // m/s²
    };

    void emit(Particle& p, const glm::mat4& emitter);
    void simulate(float dt, const glm::mat4& emitter, std::span<const ParticleCollider* const> colliders);
    void schedule_from_now();
    [[nodiscard]] float emission_time(uint32_t i, uint32_t count) const;
    [[nodiscard]] uint32_t limit() const;
    [[nodiscard]] bool collides(Particle& p, glm::vec3 from, std::span<const ParticleCollider* const> colliders);

    ParticlesSettings settings_;
    std::vector<Particle> particles_;
    std::vector<glm::vec3> hits_;
    size_t hit_count_ = 0;
    uint32_t sub_next_ = 0;
    Rng rng_;
    float time_ = 0.0f;     // s since the shot began
    bool emitting_ = false;
    bool alive_ = false;    // a particle is alive
    bool preprocess_due_ = false;
};

}  // namespace engine::render
