// Particle bursts on the null back end: what they do is what the planner counts and bounds.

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

}  // namespace
}  // namespace engine::render
