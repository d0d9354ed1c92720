#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

// A unit vector within `spread` degrees of `axis`, uniform over that cap.
glm::vec3 within_cone(glm::vec3 axis, float spread, Rng& rng) {
    const float len = glm::length(axis);
    const glm::vec3 a = len > 0.0f ? axis / len : glm::vec3(0, 1, 0);
    const float cos_max = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    const float z = 1.0f - static_cast<float>(rng.next_double()) * (1.0f - cos_max);
    const float phi = static_cast<float>(rng.next_double()) * 6.2831853f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const glm::vec3 t = std::abs(a.y) < 0.99f ? glm::normalize(glm::cross(a, glm::vec3(0, 1, 0))) : glm::vec3(1, 0, 0);
    const glm::vec3 b = glm::cross(a, t);
    return a * z + t * (r * std::cos(phi)) + b * (r * std::sin(phi));
}

void write_instance(float* d, glm::vec3 position, float scale, glm::vec4 color) {
    const float rows[12] = {scale, 0, 0, position.x, 0, scale, 0, position.y, 0, 0, scale, position.z};
    std::copy(rows, rows + 12, d);
    d[12] = color.r;
    d[13] = color.g;
    d[14] = color.b;
    d[15] = color.a;
}

}  // namespace

void ParticleSystem::configure(const ParticlesSettings& settings) {
    settings_ = settings;
    settings_.lifetime = std::max(settings_.lifetime, 0.001f);
    particles_.assign(settings_.amount, Particle{});
    restart();
}

void ParticleSystem::restart() {
    rng_.seed(settings_.seed);
    time_ = 0.0f;
    for (Particle& p : particles_) p = Particle{};
    emitting_ = !particles_.empty();
}

float ParticleSystem::emission_time(uint32_t i) const {
    const float share = static_cast<float>(i) / static_cast<float>(std::max<size_t>(particles_.size(), 1));
    return (1.0f - std::clamp(settings_.explosiveness, 0.0f, 1.0f)) * settings_.lifetime * share;
}

void ParticleSystem::emit(Particle& p, const glm::mat4& emitter) {
    const glm::vec3 dir = glm::vec3(emitter * glm::vec4(within_cone(settings_.direction, settings_.spread, rng_), 0.0f));
    const float speed = static_cast<float>(rng_.range(settings_.velocity_min, std::max(settings_.velocity_min, settings_.velocity_max) + 1e-6));
    const float dir_len = glm::length(dir);
    p.position = glm::vec3(emitter[3]);
    p.velocity = (dir_len > 0.0f ? dir / dir_len : dir) * speed;
    p.scale = static_cast<float>(rng_.range(settings_.scale_min, std::max(settings_.scale_min, settings_.scale_max) + 1e-6));
    p.age = 0.0f;
    p.emitted = true;
}

void ParticleSystem::update(float delta, const glm::mat4& emitter, MultimeshRecord& multimesh) {
    const float dt = std::max(delta, 0.0f);
    time_ += dt;
    bool alive = false;
    for (uint32_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        if (emitting_ && !p.emitted && time_ >= emission_time(i)) emit(p, emitter);
        if (p.emitted && p.age >= 0.0f) {
            p.velocity += settings_.gravity * dt;
            p.position += p.velocity * dt;
            p.age += dt;
            if (p.age >= settings_.lifetime) {
                p.age = -1.0f;
                // Kept emitting, a particle starts again from the emitter.
                if (!settings_.one_shot) p.emitted = false;
            }
        }
        alive = alive || (p.emitted && p.age >= 0.0f) || !p.emitted;
    }
    if (settings_.one_shot && !alive) emitting_ = false;
    if (multimesh.count != particles_.size()) return;
    for (uint32_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        const bool shown = p.emitted && p.age >= 0.0f;
        glm::vec4 color = settings_.color;
        if (shown && settings_.fade_out) color.a *= 1.0f - p.age / settings_.lifetime;
        // The dead wait at the emitter, so that they do not stretch the bounds.
        write_instance(&multimesh.data[static_cast<size_t>(i) * MULTIMESH_FLOATS],
                       shown ? p.position : glm::vec3(emitter[3]), shown ? p.scale : 0.0f, color);
    }
    multimesh.aabb_dirty = true;
    ++multimesh.version;
}

}  // namespace engine::render
