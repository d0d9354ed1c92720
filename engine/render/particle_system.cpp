/*
 * Simulates a pool of particles on the CPU and writes them into the multimesh that draws them. A
 * slot with a negative age is dead and waits for the clock to reach its `next`; a living one ages
 * until its lifetime or a collider ends it. update() runs simulate(), which emits, moves and
 * retires slots, then writes one instance per slot. configure() comes first, since it sizes the
 * pool. Random draws come from one generator seeded in restart(), so their order is part of the
 * result.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::render {
namespace {

constexpr float NEVER = std::numeric_limits<float>::infinity();
constexpr float PREPROCESS_STEP = 1.0f / 30.0f;

// A unit vector within `spread` degrees of `axis`, uniform over that cap.
glm::vec3 within_cone(glm::vec3 axis, float spread, Rng& rng) {
    const float len = glm::length(axis);
    const glm::vec3 a = len > 0.0f ? axis / len : glm::vec3(0, 1, 0);
    const float cos_max = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    // A cap's area grows linearly with its height, so an even draw of z is even over the cap. A
    // spread of 90 gives z from 1 down to 0; 180 covers the whole sphere.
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
    // The volume inside a radius grows with its cube, so the cube root keeps points from crowding
    // the centre: a draw of 0.125 lands at half the radius.
    return dir * std::cbrt(static_cast<float>(rng.next_double()));
}

// `v` without its vertical part; `unit` renormalises it (any horizontal direction when nothing is left).
glm::vec3 flattened(glm::vec3 v, bool unit) {
    v.y = 0.0f;
    if (!unit) return v;
    const float len = glm::length(v);
    return len > 1e-6f ? v / len : glm::vec3(1, 0, 0);
}

// The transform's first three rows (axes as columns), the colour, then the custom data.
void write_instance(float* d, glm::vec3 position, glm::vec3 x, glm::vec3 y, glm::vec3 z, glm::vec4 color,
                    glm::vec4 custom) {
    const float rows[12] = {x.x, y.x, z.x, position.x, x.y, y.y, z.y, position.y, x.z, y.z, z.z, position.z};
    std::copy(rows, rows + 12, d);
    d[12] = color.r;
    d[13] = color.g;
    d[14] = color.b;
    d[15] = color.a;
    d[16] = custom.x;
    d[17] = custom.y;
    d[18] = custom.z;
    d[19] = custom.w;
}

}  // namespace

bool ParticleCollider::height_at(float x, float z, float& height) const {
    if (resolution <= 0 || heights.size() < static_cast<size_t>(resolution) * static_cast<size_t>(resolution)) {
        return false;
    }
    const glm::vec3 c(transform[3]);
    // With 4 cells, centre 0 and half size 2, x = 1 gives (1 + 2) / 4 * 4 = 3, the last cell,
    // while x = 2 gives 4 and is outside.
    const float fx = (x - (c.x - extents.x)) / (2.0f * extents.x) * static_cast<float>(resolution);
    const float fz = (z - (c.z - extents.z)) / (2.0f * extents.z) * static_cast<float>(resolution);
    // Written as a negated test so that NaN, as from 0 / 0 with a zero extent, is refused before
    // the casts to an index.
    if (!(fx >= 0.0f && fz >= 0.0f && fx < static_cast<float>(resolution) && fz < static_cast<float>(resolution))) {
        return false;
    }
    const float h = heights[static_cast<size_t>(fz) * static_cast<size_t>(resolution) + static_cast<size_t>(fx)];
    if (!(h >= c.y - extents.y)) return false;
    height = h;
    return true;
}

// Sizes the pool and the hit buffer, then starts a shot. The lifetime floor keeps age / lifetime
// in update() finite.
void ParticleSystem::configure(const ParticlesSettings& settings) {
    settings_ = settings;
    settings_.lifetime = std::max(settings_.lifetime, 0.001f);
    settings_.amount_ratio = std::clamp(settings_.amount_ratio, 0.0f, 1.0f);
    particles_.assign(settings_.amount, Particle{});
    hits_.assign(settings_.collide ? MAX_HITS : 0, glm::vec3(0.0f));
    restart();
}

void ParticleSystem::restart() {
    rng_.seed(settings_.seed);
    time_ = 0.0f;
    for (Particle& p : particles_) p = Particle{};
    emitting_ = !particles_.empty();
    alive_ = false;
    hit_count_ = 0;
    schedule_from_now();
}

uint32_t ParticleSystem::limit() const {
    const auto n = static_cast<float>(particles_.size());
    return static_cast<uint32_t>(std::lround(std::clamp(settings_.amount_ratio, 0.0f, 1.0f) * n));
}

// Slot i waits its share of what explosiveness leaves of the lifetime: with a lifetime of 2,
// explosiveness 0.5 and slot 4 of 8, 0.5 * 2 * 0.5 = 0.5 s.
float ParticleSystem::emission_time(uint32_t i, uint32_t count) const {
    const float share = static_cast<float>(i) / static_cast<float>(std::max<uint32_t>(count, 1));
    return (1.0f - std::clamp(settings_.explosiveness, 0.0f, 1.0f)) * settings_.lifetime * share;
}

void ParticleSystem::schedule_from_now() {
    const auto n = static_cast<uint32_t>(particles_.size());
    for (uint32_t i = 0; i < n; ++i) {
        if (particles_[i].age < 0.0f) particles_[i].next = time_ + emission_time(i, n);
    }
    preprocess_due_ = settings_.preprocess > 0.0f;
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
    schedule_from_now();
}

// The pool keeps its size, so the old amount and ratio are put back. Gravity, lifetime, colour and
// the scale curve are read at each step and reach living particles too; direction, speed, scale
// and damping were drawn at emission and stay.
void ParticleSystem::retune(const ParticlesSettings& settings) {
    const uint32_t amount = settings_.amount;
    const float ratio = settings_.amount_ratio;
    const bool had_hits = !hits_.empty();
    settings_ = settings;
    settings_.amount = amount;
    settings_.amount_ratio = ratio;
    settings_.lifetime = std::max(settings_.lifetime, 0.001f);
    if (settings_.collide && !had_hits) hits_.assign(MAX_HITS, glm::vec3(0.0f));
    hit_count_ = std::min(hit_count_, hits_.size());
}

void ParticleSystem::set_amount_ratio(float ratio) {
    const uint32_t before = limit();
    settings_.amount_ratio = std::clamp(std::isfinite(ratio) ? ratio : 0.0f, 0.0f, 1.0f);
    // With 100 particles going from 0.2 to 0.5, slots 20 to 49 are timed as 0 to 29 of 30.
    // Lowering the ratio skips the loop, and simulate() stops re-emitting the slots beyond the
    // limit.
    const uint32_t after = limit();
    // The newly admitted join over a lifetime, not all at once.
    for (uint32_t i = before; i < after; ++i) {
        Particle& p = particles_[i];
        if (p.age < 0.0f && !settings_.one_shot) p.next = time_ + emission_time(i - before, after - before);
    }
}

uint32_t ParticleSystem::alive_count() const {
    uint32_t n = 0;
    for (const Particle& p : particles_) n += p.age >= 0.0f ? 1u : 0u;
    return n;
}

// Draws direction, speed, start point, scale and damping in this order; changing the order changes
// the burst a seed gives.
void ParticleSystem::emit(Particle& p, const glm::mat4& emitter) {
    const auto between = [&](float lo, float hi) { return static_cast<float>(rng_.range(lo, std::max(lo, hi) + 1e-6)); };
    glm::vec3 local_dir = within_cone(settings_.direction, settings_.spread, rng_);
    if (settings_.flat) local_dir = flattened(local_dir, true);
    // w = 0 turns the direction without moving it; its length is divided out below, so a scaled
    // emitter does not change the speed.
    const glm::vec3 dir = glm::vec3(emitter * glm::vec4(local_dir, 0.0f));
    const float speed = between(settings_.velocity_min, settings_.velocity_max);
    const float dir_len = glm::length(dir);
    glm::vec3 offset(0.0f);
    const glm::vec3 box = settings_.emission_box;
    if (box.x > 0.0f || box.y > 0.0f || box.z > 0.0f) {
        offset = glm::vec3(between(-box.x, box.x), between(-box.y, box.y), between(-box.z, box.z));
    } else if (settings_.emission_radius > 0.0f) {
        offset = within_ball(rng_) * settings_.emission_radius;
        if (settings_.flat) offset = flattened(offset, false);
    }
    p.position = glm::vec3(emitter * glm::vec4(offset, 1.0f));
    p.velocity = (dir_len > 0.0f ? dir / dir_len : dir) * speed;
    p.scale = between(settings_.scale_min, settings_.scale_max);
    p.damping = between(settings_.damping_min, settings_.damping_max);
    p.age = 0.0f;
}

// Slots are taken in turn, living or not, wrapping at the end of the pool. The identity emitter
// leaves the direction in world axes. alive_ is set here so that active() holds before the next
// update().
void ParticleSystem::emit_at(glm::vec3 at) {
    if (particles_.empty()) return;
    Particle& p = particles_[sub_next_];
    sub_next_ = (sub_next_ + 1) % static_cast<uint32_t>(particles_.size());
    emit(p, glm::mat4(1.0f));
    p.position += at;
    p.next = NEVER;
    alive_ = true;
}

// True when the particle ends at its new position. `from`, its position before the step, only
// tells whether it came from outside, which earns an entry in hits_; with hits_ full it still
// ends, unrecorded.
bool ParticleSystem::collides(Particle& p, glm::vec3 from, std::span<const ParticleCollider* const> colliders) {
    const float size = settings_.collision_size;
    for (const ParticleCollider* c : colliders) {
        if (c->kind == ParticleColliderKind::height_field) {
            float h = 0.0f;
            if (!c->height_at(p.position.x, p.position.z, h) || p.position.y - size > h) continue;
            // Only a particle that came down onto the surface leaves a splash.
            if (from.y - size > h && hit_count_ < hits_.size()) hits_[hit_count_++] = glm::vec3(p.position.x, h, p.position.z);
            return true;
        }
        const glm::vec3 local(c->inverse * glm::vec4(p.position, 1.0f));
        const glm::vec3 reach = c->extents + glm::vec3(size);
        if (std::abs(local.x) > reach.x || std::abs(local.y) > reach.y || std::abs(local.z) > reach.z) continue;
        const glm::vec3 before(c->inverse * glm::vec4(from, 1.0f));
        const bool outside = std::abs(before.x) > reach.x || std::abs(before.y) > reach.y || std::abs(before.z) > reach.z;
        if (outside && hit_count_ < hits_.size()) {
            // On the face it came through from above: the roof.
            const glm::vec3 top(local.x, std::min(before.y, reach.y), local.z);
            hits_[hit_count_++] = glm::vec3(c->transform * glm::vec4(top, 1.0f));
        }
        return true;
    }
    return false;
}

void ParticleSystem::simulate(float dt, const glm::mat4& emitter, std::span<const ParticleCollider* const> colliders) {
    time_ += dt;
    const uint32_t lim = limit();
    const bool collide = settings_.collide && !colliders.empty();
    bool alive = false;
    bool pending = false;  // due to be emitted
    for (uint32_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        if (emitting_ && p.age < 0.0f && i < lim && time_ >= p.next) emit(p, emitter);
        if (p.age >= 0.0f) {
            const glm::vec3 from = p.position;
            p.velocity += settings_.gravity * dt;
            if (p.damping > 0.0f) {
                const float speed = glm::length(p.velocity);
                // Damping shortens the velocity and keeps its heading: speed 5, damping 3 and dt
                // 0.5 give a factor of (5 - 1.5) / 5 = 0.7. At rest, the other branch avoids
                // dividing by zero.
                p.velocity *= speed > 0.0f ? std::max(speed - p.damping * dt, 0.0f) / speed : 0.0f;
            }
            p.position += p.velocity * dt;
            p.age += dt;
            if (p.age >= settings_.lifetime || (collide && collides(p, from, colliders))) {
                p.age = -1.0f;
                // Kept emitting, a particle starts again from the emitter at once.
                p.next = settings_.one_shot ? NEVER : time_;
                if (emitting_ && !settings_.one_shot && i < lim) emit(p, emitter);
            }
        }
        alive = alive || p.age >= 0.0f;
        // Slots still waiting for their time keep a one-shot burst from ending at a moment when
        // none is alive.
        pending = pending || (p.age < 0.0f && p.next < NEVER && i < lim);
    }
    alive_ = alive;
    if (settings_.one_shot && !alive && !pending) emitting_ = false;
}

void ParticleSystem::update(float delta, const glm::mat4& emitter, MultimeshRecord& multimesh,
                            std::span<const ParticleCollider* const> colliders) {
    const float dt = std::max(delta, 0.0f);
    // The first frame that runs fills the emitter (not the still update that only writes).
    if (preprocess_due_ && emitting_ && dt > 0.0f) {
        preprocess_due_ = false;
        for (float done = 0.0f; done < settings_.preprocess; done += PREPROCESS_STEP) {
            simulate(std::min(PREPROCESS_STEP, settings_.preprocess - done), emitter, colliders);
        }
    }
    // Hits from the filling steps are dropped, so hits() covers only the step below.
    hit_count_ = 0;
    simulate(dt, emitter, colliders);
    // The simulation has advanced by now; only the writing is skipped, since a buffer made for
    // another count could be overrun.
    if (multimesh.count != particles_.size()) return;
    const glm::vec3 rest(emitter[3]);
    for (uint32_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        const bool shown = p.age >= 0.0f;
        glm::vec4 color = settings_.color;
        // Share of the life spent: at 0.25 the fade leaves 0.75 of the alpha, and a scale going
        // from 1 to 3 stands at 1.5.
        const float life = shown ? p.age / settings_.lifetime : 0.0f;
        if (shown && settings_.fade_out) color.a *= 1.0f - life;
        const float scale =
            shown ? p.scale * (settings_.scale_start + (settings_.scale_end - settings_.scale_start) * life) : 0.0f;
        glm::vec3 x(scale, 0, 0), y(0, scale, 0), z(0, 0, scale);
        glm::vec4 custom(0.0f);
        const float speed = glm::length(p.velocity);
        if (settings_.align_to_velocity && shown && speed > 1e-6f) {
            const glm::vec3 along = p.velocity / speed;
            // Crossing with up gives a level side axis; for vertical motion the product vanishes
            // and the x axis is used. Side, heading and their cross product form a right-handed
            // basis.
            const glm::vec3 across = glm::cross(along, glm::vec3(0, 1, 0));
            const float across_len = glm::length(across);
            const glm::vec3 side = across_len > 1e-4f ? across / across_len : glm::vec3(1, 0, 0);
            x = side * scale;
            y = along * scale;
            z = glm::cross(side, along) * scale;
            custom = glm::vec4(along, speed);
        }
        // The dead wait at the emitter, so that they do not stretch the bounds.
        write_instance(&multimesh.data[static_cast<size_t>(i) * MULTIMESH_FLOATS], shown ? p.position : rest, x, y, z,
                       color, custom);
    }
    multimesh.aabb_dirty = true;
    ++multimesh.version;
}

}  // namespace engine::render
