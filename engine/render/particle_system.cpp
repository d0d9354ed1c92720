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

// A point uniform within the unit ball.
glm::vec3 within_ball(Rng& rng) {
    const glm::vec3 dir = within_cone(glm::vec3(0, 1, 0), 180.0f, rng);
    return dir * std::cbrt(static_cast<float>(rng.next_double()));
}

// `v` without its vertical part; `unit` renormalises it (any horizontal direction when nothing is left).
glm::vec3 flattened(glm::vec3 v, bool unit) {
    v.y = 0.0f;
    if (!unit) return v;
    const float len = glm::length(v);
    return len > 1e-6f ? v / len : glm::vec3(1, 0, 0);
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
    alive_ = false;
}

void ParticleSystem::set_emitting(bool on) {
    if (on == emitting_) return;
    emitting_ = on && !particles_.empty();
    if (!emitting_) {
        // Turned off before any time has run, the shot has thrown nothing yet.
        if (time_ == 0.0f) {
            for (Particle& p : particles_) p = Particle{};
            alive_ = false;
        }
        return;
    }
    // Emission starts again from now, spread as at the start of a shot; the living go on.
    time_ = 0.0f;
    for (Particle& p : particles_) {
        if (p.age < 0.0f) p.emitted = false;
    }
}

float ParticleSystem::emission_time(uint32_t i) const {
    const float share = static_cast<float>(i) / static_cast<float>(std::max<size_t>(particles_.size(), 1));
    return (1.0f - std::clamp(settings_.explosiveness, 0.0f, 1.0f)) * settings_.lifetime * share;
}

void ParticleSystem::emit(Particle& p, const glm::mat4& emitter) {
    const auto between = [&](float lo, float hi) { return static_cast<float>(rng_.range(lo, std::max(lo, hi) + 1e-6)); };
    glm::vec3 local_dir = within_cone(settings_.direction, settings_.spread, rng_);
    if (settings_.flat) local_dir = flattened(local_dir, true);
    const glm::vec3 dir = glm::vec3(emitter * glm::vec4(local_dir, 0.0f));
    const float speed = between(settings_.velocity_min, settings_.velocity_max);
    const float dir_len = glm::length(dir);
    glm::vec3 offset(0.0f);
    if (settings_.emission_radius > 0.0f) {
        offset = within_ball(rng_) * settings_.emission_radius;
        if (settings_.flat) offset = flattened(offset, false);
    }
    p.position = glm::vec3(emitter * glm::vec4(offset, 1.0f));
    p.velocity = (dir_len > 0.0f ? dir / dir_len : dir) * speed;
    p.scale = between(settings_.scale_min, settings_.scale_max);
    p.damping = between(settings_.damping_min, settings_.damping_max);
    p.age = 0.0f;
    p.emitted = true;
}

void ParticleSystem::update(float delta, const glm::mat4& emitter, MultimeshRecord& multimesh) {
    const float dt = std::max(delta, 0.0f);
    time_ += dt;
    bool alive = false;
    bool pending = false;  // not emitted yet
    for (uint32_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        if (emitting_ && !p.emitted && time_ >= emission_time(i)) emit(p, emitter);
        if (p.emitted && p.age >= 0.0f) {
            p.velocity += settings_.gravity * dt;
            if (p.damping > 0.0f) {
                const float speed = glm::length(p.velocity);
                p.velocity *= speed > 0.0f ? std::max(speed - p.damping * dt, 0.0f) / speed : 0.0f;
            }
            p.position += p.velocity * dt;
            p.age += dt;
            if (p.age >= settings_.lifetime) {
                p.age = -1.0f;
                // Kept emitting, a particle starts again from the emitter.
                if (!settings_.one_shot) p.emitted = false;
            }
        }
        alive = alive || (p.emitted && p.age >= 0.0f);
        pending = pending || !p.emitted;
    }
    alive_ = alive;
    if (settings_.one_shot && !alive && !pending) emitting_ = false;
    if (multimesh.count != particles_.size()) return;
    for (uint32_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        const bool shown = p.emitted && p.age >= 0.0f;
        glm::vec4 color = settings_.color;
        const float life = shown ? p.age / settings_.lifetime : 0.0f;
        if (shown && settings_.fade_out) color.a *= 1.0f - life;
        const float scale = p.scale * (settings_.scale_start + (settings_.scale_end - settings_.scale_start) * life);
        // The dead wait at the emitter, so that they do not stretch the bounds.
        write_instance(&multimesh.data[static_cast<size_t>(i) * MULTIMESH_FLOATS],
                       shown ? p.position : glm::vec3(emitter[3]), shown ? scale : 0.0f, color);
    }
    multimesh.aabb_dirty = true;
    ++multimesh.version;
}

}  // namespace engine::render
