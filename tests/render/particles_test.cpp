// Particle bursts on the null back end: what they do is what the planner counts and bounds.

#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include "engine/render/render_server.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

struct Burst {
    explicit Burst(const ParticlesSettings& settings) : server(null_settings()) {
        const CameraId camera = server.camera_create();
        server.camera_set_transform(camera, testing::looking_at({0, 2, 10}, {0, 2, 0}));
        server.viewport_set_camera(server.main_viewport(), camera);
        const MeshId cube = server.mesh_create();
        server.mesh_add_surface(cube, testing::box_arrays(glm::vec3(0.05f)));
        particles = server.particles_create();
        server.particles_set_mesh(particles, cube);
        server.particles_set(particles, settings);
    }
    static RenderServerSettings null_settings() {
        RenderServerSettings s;
        s.backend = BackendChoice::null;
        return s;
    }
    Aabb step(float seconds) {
        server.draw(seconds);
        return server.instance_get_aabb(server.particles_get_instance(particles));
    }
    [[nodiscard]] uint32_t objects() const { return server.viewport_get_stats(server.main_viewport()).visible.objects; }

    RenderServer server;
    ParticlesId particles;
};

ParticlesSettings upward_burst() {
    ParticlesSettings s;
    s.amount = 8;
    s.lifetime = 0.5f;
    s.spread = 10.0f;
    s.velocity_min = 4.0f;
    s.velocity_max = 5.0f;
    s.seed = 42;
    return s;
}

TEST(Particles, OneShotBurstFliesEndsAndRestarts) {
    Burst burst(upward_burst());
    EXPECT_TRUE(burst.server.particles_is_emitting(burst.particles));
    const Aabb early = burst.step(0.1f);
    EXPECT_GT(early.max.y, 0.3f);  // thrown up at 4 to 5 m/s
    EXPECT_EQ(burst.objects(), 1u);
    Aabb late;
    for (int i = 0; i < 3; ++i) late = burst.step(0.1f);
    EXPECT_GT(late.max.y, early.max.y);
    (void)burst.step(0.15f);  // past the lifetime
    EXPECT_FALSE(burst.server.particles_is_emitting(burst.particles));
    EXPECT_EQ(burst.objects(), 0u);
    burst.server.particles_restart(burst.particles);
    EXPECT_TRUE(burst.server.particles_is_emitting(burst.particles));
    const Aabb again = burst.step(0.1f);
    EXPECT_EQ(burst.objects(), 1u);
    // The same seed throws the same shot.
    EXPECT_EQ(again.min, early.min);
    EXPECT_EQ(again.max, early.max);
}

TEST(Particles, ContinuousEmissionKeepsGoingAndSpreadsOverTheLifetime) {
    ParticlesSettings s = upward_burst();
    s.one_shot = false;
    s.explosiveness = 0.0f;
    Burst burst(s);
    for (int i = 0; i < 30; ++i) (void)burst.step(0.1f);
    EXPECT_TRUE(burst.server.particles_is_emitting(burst.particles));
    EXPECT_EQ(burst.objects(), 1u);
    // Emissions spread over the lifetime: at any time the particles are at different heights.
    const Aabb box = burst.step(0.05f);
    EXPECT_GT(box.max.y - box.min.y, 0.5f);
}

// No gravity, thrown sideways: what damping, a flat emission sphere and the scale curve do to
// what is drawn (the instance's bounds).
ParticlesSettings drifting() {
    ParticlesSettings s;
    s.amount = 24;
    s.lifetime = 2.0f;
    s.spread = 180.0f;
    s.velocity_min = 0.3f;
    s.velocity_max = 0.3f;
    s.gravity = glm::vec3(0.0f);
    s.seed = 7;
    return s;
}

TEST(Particles, DampingFlatEmissionAndScaleOverLife) {
    struct Case {
        const char* what;
        float damping, radius;
        bool flat;
        float scale_start, scale_end;
    };
    Burst plain(drifting());
    Aabb free_box = plain.step(0.05f);
    for (int i = 0; i < 15; ++i) free_box = plain.step(0.1f);
    const float half = 0.05f;  // the box mesh's half size
    for (const Case& c : std::vector<Case>{{"damped to rest", 0.6f, 0.0f, false, 1.0f, 1.0f},
                                           {"flat from a 1 m sphere", 0.0f, 1.0f, true, 1.0f, 1.0f},
                                           {"growing 0.4 to 1.6", 0.0f, 0.0f, false, 0.4f, 1.6f}}) {
        SCOPED_TRACE(c.what);
        ParticlesSettings s = drifting();
        s.damping_min = s.damping_max = c.damping;
        s.emission_radius = c.radius;
        s.flat = c.flat;
        s.scale_start = c.scale_start;
        s.scale_end = c.scale_end;
        Burst burst(s);
        const Aabb first = burst.step(0.05f);
        Aabb box;
        for (int i = 0; i < 15; ++i) box = burst.step(0.1f);
        const glm::vec3 reach = box.max - box.min, free_reach = free_box.max - free_box.min;
        if (c.damping > 0.0f) {
            // 0.3 m/s lost at 0.6 m/s²: at rest after 0.5 s, 0.075 m out at most.
            EXPECT_LT(glm::length(box.max), 0.075f * 1.8f + 2.0f * half);
            EXPECT_LT(reach.x, free_reach.x * 0.5f);
        }
        if (c.flat) {
            EXPECT_NEAR(first.max.y, half, 1e-4f);  // nothing leaves the emitter's plane
            EXPECT_NEAR(box.min.y, -half, 1e-4f);
            EXPECT_GT(first.max.x - first.min.x, 1.0f);  // started across the sphere
            EXPECT_LE(first.max.x, 1.0f + 0.3f * 0.05f + half + 1e-4f);
        }
        if (c.scale_end != c.scale_start) {
            // At 1.55 s of 2 s every particle is scaled by about 1.33: the bounds grow past the
            // free ones by the mesh's growth.
            EXPECT_NEAR(reach.x - free_reach.x, 2.0f * half * (0.4f + 1.2f * 0.775f - 1.0f), 0.01f);
        }
    }
}

TEST(Particles, ASteadyEmitterTurnedOffLetsItsParticlesLiveOut) {
    ParticlesSettings s = drifting();
    s.one_shot = false;
    s.explosiveness = 0.0f;
    Burst burst(s);
    burst.server.particles_set_emitting(burst.particles, false);
    (void)burst.step(0.5f);
    EXPECT_EQ(burst.objects(), 0u);  // never turned on: nothing out
    burst.server.particles_set_emitting(burst.particles, true);
    for (int i = 0; i < 30; ++i) (void)burst.step(0.1f);
    EXPECT_EQ(burst.objects(), 1u);
    burst.server.particles_set_emitting(burst.particles, false);
    EXPECT_FALSE(burst.server.particles_is_emitting(burst.particles));
    (void)burst.step(1.0f);
    EXPECT_EQ(burst.objects(), 1u);  // the last ones still drift
    (void)burst.step(1.1f);
    EXPECT_EQ(burst.objects(), 0u);  // past their lifetime, no new one
}


// A steady rain of `amount` particles falling at 5 m/s from a thin box 5 m up.
ParticlesSettings falling(uint32_t amount) {
    ParticlesSettings s;
    s.amount = amount;
    s.lifetime = 3.0f;
    s.one_shot = false;
    s.explosiveness = 0.0f;
    s.direction = glm::vec3(0, -1, 0);
    s.spread = 0.0f;
    s.velocity_min = s.velocity_max = 5.0f;
    s.gravity = glm::vec3(0.0f);
    s.fade_out = false;
    s.emission_box = glm::vec3(8.0f, 0.1f, 8.0f);
    s.preprocess = 3.0f;
    s.seed = 11;
    return s;
}

TEST(Particles, AShareOfASteadyEmitterStartsFullInItsBoxAndGrowsWithoutRestarting) {
    ParticlesSettings s = falling(400);
    s.amount_ratio = 0.25f;
    Burst burst(s);
    burst.server.particles_set_emitter_transform(burst.particles, glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, 0)));
    burst.server.particles_set(burst.particles, s);
    const Aabb full = burst.step(0.05f);
    // Pre-simulated: a quarter of the particles out at once, from 5 m down to the ground below.
    EXPECT_NEAR(burst.server.particles_alive_count(burst.particles), 100u, 2u);
    EXPECT_LE(full.max.x, 8.0f + 0.05f + 1e-4f);
    EXPECT_GE(full.min.x, -8.0f - 0.05f - 1e-4f);
    EXPECT_LT(full.min.y, -8.0f);
    const uint32_t before = burst.server.particles_alive_count(burst.particles);
    burst.server.particles_set_amount_ratio(burst.particles, 1.0f);
    (void)burst.step(0.05f);
    const uint32_t soon = burst.server.particles_alive_count(burst.particles);
    EXPECT_GE(soon, before - 2u);  // the falling ones go on
    EXPECT_LT(soon, 200u);         // the others join over a lifetime, not all at once
    for (int i = 0; i < 32; ++i) (void)burst.step(0.1f);
    EXPECT_NEAR(burst.server.particles_alive_count(burst.particles), 400u, 4u);
    // Retuned to fall slower: the count stays, nothing restarts.
    s.velocity_min = s.velocity_max = 1.0f;
    burst.server.particles_retune(burst.particles, s);
    (void)burst.step(0.05f);
    EXPECT_NEAR(burst.server.particles_alive_count(burst.particles), 400u, 4u);
}

TEST(Particles, CopiesLaidAlongTheVelocity) {
    // A thin rod along y thrown sideways: laid along x when aligned, upright when not.
    for (const bool aligned : {false, true}) {
        SCOPED_TRACE(aligned ? "aligned" : "upright");
        ParticlesSettings s = drifting();
        s.spread = 0.0f;
        s.direction = glm::vec3(1, 0, 0);
        s.align_to_velocity = aligned;
        Burst burst(s);
        const MeshId rod = burst.server.mesh_create();
        burst.server.mesh_add_surface(rod, testing::box_arrays(glm::vec3(0.01f, 0.5f, 0.01f)));
        burst.server.particles_set_mesh(burst.particles, rod);
        const Aabb box = burst.step(0.1f);
        const glm::vec3 size = box.max - box.min;
        if (aligned) {
            EXPECT_LT(size.y, 0.05f);
            EXPECT_GT(size.x, 0.99f);
        } else {
            EXPECT_NEAR(size.y, 1.0f, 1e-4f);
        }
    }
}

TEST(Particles, FallingParticlesEndOnHeightFieldsAndBoxesAndFeedTheirSubEmitter) {
    struct Case {
        const char* what;
        ParticleColliderKind kind;
        float lowest;  // the bounds' least height with the collider
    };
    for (const Case& c : {Case{"ground at 0 with a roof at 2", ParticleColliderKind::height_field, -0.1f},
                          Case{"a slab from 1.5 to 2.5", ParticleColliderKind::box, 1.5f - 0.1f}}) {
        SCOPED_TRACE(c.what);
        Burst burst(falling(300));
        burst.server.particles_set_emitter_transform(burst.particles, glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, 0)));
        ParticlesSettings s = falling(300);
        s.collide = true;
        burst.server.particles_set(burst.particles, s);
        const ParticleColliderId collider = burst.server.particle_collider_create(c.kind);
        if (c.kind == ParticleColliderKind::height_field) {
            burst.server.particle_collider_set_extents(collider, glm::vec3(10.0f));
            std::vector<float> heights(16, 0.0f);
            heights[5] = 2.0f;  // cell (1, 1): x and z from -5 to 0
            burst.server.particle_collider_set_heights(collider, 4, heights);
        } else {
            burst.server.particle_collider_set_extents(collider, glm::vec3(10.0f, 0.5f, 10.0f));
            burst.server.particle_collider_set_transform(collider, glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)));
        }
        // Splashes: a steady emitter that only starts where the drops hit.
        ParticlesSettings splash = drifting();
        splash.one_shot = false;
        splash.velocity_min = splash.velocity_max = 0.0f;
        splash.lifetime = 0.35f;
        const ParticlesId sub = burst.server.particles_create();
        burst.server.particles_set_mesh(sub, burst.server.mesh_create());
        burst.server.particles_set(sub, splash);
        burst.server.particles_set_emitting(sub, false);
        burst.server.particles_set_sub_emitter(burst.particles, sub);
        Aabb box;
        for (int i = 0; i < 20; ++i) box = burst.step(0.1f);
        EXPECT_GE(box.min.y, c.lowest);
        EXPECT_GT(burst.server.particles_alive_count(sub), 0u);
        if (c.kind == ParticleColliderKind::height_field) {
            // Nothing below the roof over its cell: compare with a roof-free column next to it.
            const auto* field = burst.server.particle_collider(collider);
            float h = 0.0f;
            ASSERT_TRUE(field->height_at(-2.5f, -2.5f, h));
            EXPECT_EQ(h, 2.0f);
            EXPECT_FALSE(field->height_at(11.0f, 0.0f, h));
        }
        burst.server.free(collider);
        EXPECT_EQ(burst.server.particle_collider(collider), nullptr);
        for (int i = 0; i < 20; ++i) box = burst.step(0.1f);
        EXPECT_LT(box.min.y, -5.0f);  // without it they fall through
    }
}

}  // namespace
}  // namespace engine::render
