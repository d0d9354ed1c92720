// What a preset changes in the picture, drawn off screen (skipped without GL): the glow around a
// lamp and not around a sunlit wall, and the width of the sun's shadow edges.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_server.h"
#include "src/services/graphics_quality.h"
#include "tests/render/gl_fixture.h"
#include "tests/render/test_scene.h"

namespace game {
namespace {

namespace gl = engine::render::testing;
using GQ = GraphicsQuality;

// Draws small scenes with OpenGL and reads pixels back. look() must come before light_at(), which
// projects with the view that look() stored; place() adds boxes, and frame() draws and fetches the
// picture. Each test has its own server, so nothing placed by one is seen by the other.
class GraphicsQualityPicture : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<engine::render::RenderServer>(gl::settings(engine::render::BackendChoice::gl));
        // GTEST_SKIP returns from SetUp at once and the test body does not run, but TearDown still
        // does, so TearDown must not count on GL.
        if (!server->is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
        GQ::reset();
    }
    void TearDown() override { GQ::reset(); }

    void look(glm::vec3 eye, glm::vec3 target) {
        // Index and generation both 0 is an id not yet given: the camera is made on the first call
        // and only moved on later ones.
        if (camera.index == 0 && camera.generation == 0) camera = server->camera_create();
        server->camera_set_transform(camera, gl::looking_at(eye, target));
        server->viewport_set_camera(server->main_viewport(), camera);
        view_ = glm::inverse(gl::looking_at(eye, target));
    }

    // half is half the box's size: {30, 0.5, 30} placed at y = -0.5 makes a ground whose top is at
    // y = 0. The id is returned so that a test can hide the box later.
    engine::render::InstanceId place(glm::vec3 half, const engine::render::StandardMaterial& look, glm::vec3 at) {
        const engine::render::MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, gl::box_arrays(half), server->material_create(look));
        const engine::render::InstanceId id = server->instance_create();
        server->instance_set_mesh(id, mesh);
        server->instance_set_transform(id, gl::at(at));
        return id;
    }

    [[nodiscard]] engine::render::Image frame() {
        server->draw();
        return server->viewport_get_image(server->main_viewport());
    }

    // Gives the brightness, from 0 to 1, of the pixel where a world point lands. The default
    // projection fits because look() changes only the camera's transform. The point must be in
    // view, as its pixel serves directly as an index. Y is flipped because row 0 is the top: the
    // centre of the view, 0 on both axes, lands on WIDTH / 2, HEIGHT / 2.
    [[nodiscard]] float light_at(const engine::render::Image& image, glm::vec3 world) const {
        const glm::mat4 projection = engine::render::camera_projection({}, float(gl::WIDTH) / float(gl::HEIGHT));
        const glm::vec4 clip = projection * view_ * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const glm::ivec2 p{int((ndc.x * 0.5f + 0.5f) * gl::WIDTH), int((0.5f - ndc.y * 0.5f) * gl::HEIGHT)};
        const size_t i = (static_cast<size_t>(p.y) * image.width + p.x) * 4;
        return gl::luma(glm::vec3(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]) / 255.0f);
    }

    std::unique_ptr<engine::render::RenderServer> server;
    engine::render::CameraId camera;
    glm::mat4 view_{1.0f};
};

TEST_F(GraphicsQualityPicture, ThePresetsGlowBloomsALampButNotASunlitWall) {
    look({0, 0, 8}, {0, 0, 0});
    // The game's day: exposure 2 under a filmic curve whose white is 6.
    engine::render::EnvironmentSettings env;
    env.background = engine::render::Background::clear_color;
    env.clear_color = {0, 0, 0};
    env.ambient_energy = 0.0f;
    env.exposure = 2.0f;
    env.white = 6.0f;
    engine::render::StandardMaterial lamp;
    lamp.albedo_color = {0, 0, 0, 1};
    lamp.emission = {1.0f, 0.9f, 0.7f};
    lamp.emission_energy = 8.0f;
    const engine::render::InstanceId lamp_id = place(glm::vec3(0.2f), lamp, {-1.5f, 0, 0});
    // A pale wall in full sun, bright but within the tone curve.
    engine::render::StandardMaterial wall;
    // At exposure 2 this 0.85 comes to 1.7, under the white of 6, while the lamp's red, 1.0 × 8,
    // comes to 16. Unshaded, the wall needs no light in the scene.
    wall.albedo_color = {0.85f, 0.85f, 0.8f, 1};
    wall.unshaded = true;
    place({0.6f, 0.6f, 0.1f}, wall, {1.5f, 0, 0});
    // Both points lie over the black background, 0.35 above the lamp's top (y = 0.2) and 0.25
    // above the wall's (y = 0.6), so light found there comes from the glow.
    const glm::vec3 beside_lamp{-1.5f, 0.55f, 0.2f};
    const glm::vec3 beside_wall{1.5f, 0.85f, 0.1f};

    const auto drawn = [&](std::string_view preset) {
        // A fresh copy for each preset, so that nothing the one before changed is carried over.
        engine::render::EnvironmentSettings e = env;
        GQ::environment_settings(preset, e);
        server->environment_set(e);
        return frame();
    };
    const engine::render::Image low = drawn("bas");
    const engine::render::Image high = drawn("moyen");
    EXPECT_GT(light_at(high, beside_lamp), light_at(low, beside_lamp) + 0.03f) << "the lamp glows on \"moyen\"";
    // Without the lamp, whose widest glow reaches across the picture, the wall alone.
    server->instance_set_visible(lamp_id, false);
    const engine::render::Image wall_low = drawn("bas");
    const engine::render::Image wall_high = drawn("moyen");
    EXPECT_NEAR(light_at(wall_high, beside_wall), light_at(wall_low, beside_wall), 0.01f) << "the wall does not glow";
    EXPECT_NEAR(light_at(wall_high, {1.5f, 0, 0.1f}), light_at(wall_low, {1.5f, 0, 0.1f}), 0.01f)
        << "nor is it washed out";
}

TEST_F(GraphicsQualityPicture, UltrasShadowEdgesAreSofterThanThoseOfBas) {
    // A slab 3 m over a ground, a sun from the side; only the presets' filter and sun size differ,
    // on the same atlas and cascades.
    engine::render::EnvironmentSettings env;
    env.background = engine::render::Background::clear_color;
    env.tonemap = engine::render::ToneMapper::linear;
    env.ambient_energy = 0.2f;
    server->environment_set(env);
    engine::render::StandardMaterial grey;
    grey.albedo_color = {0.5f, 0.5f, 0.5f, 1};
    place({30, 0.5f, 30}, grey, {0, -0.5f, 0});
    place({2, 0.1f, 2}, grey, {0, 3, 0});
    const engine::render::LightId sun = server->light_create(engine::render::LightType::directional);
    server->light_set_transform(sun, gl::shining({0.4f, -1.0f, 0.0f}));
    look({0, 6, 10}, {0, 0, 0});
    const auto edge_width = [&](std::string_view preset) {
        engine::render::LightSettings s;
        s.shadows = true;
        // shadows is set before this call, which can clear the flag but does not set it. The four
        // fields below are written after it; otherwise the preset's own cascades, distance and
        // atlas would change the width too.
        GQ::sun_shadow_settings(preset, s);
        s.directional_shadow.splits = 2;
        s.directional_shadow.split_1 = 0.1f;
        s.directional_shadow.max_distance = 60.0f;
        s.directional_shadow.atlas_size = 1024;
        server->light_set(sun, s);
        const engine::render::Image image = frame();
        // Ground from the shadow (x = 2.2) out into the sun (x = 4.6), across the edge at 3.2.
        std::vector<float> light;
        // 241 points, 1 cm apart. The sun moves 0.4 m sideways for each metre down, so the slab's
        // side at x = 2, 3 m up, falls at 2 + 0.4 × 3 = 3.2.
        for (int i = 0; i <= 240; ++i) light.push_back(light_at(image, {2.2f + 0.01f * float(i), 0, 0}));
        EXPECT_GT(light.back(), light.front() + 0.15f) << preset << " still casts the slab's shadow";
        // The edge is what lies between 10 % and 90 % of the way from shadow to sun: 30 such
        // points make it 0.30 m wide. The contrast checked just above keeps this margin from
        // shrinking to nothing.
        const float margin = 0.1f * (light.back() - light.front());
        int between = 0;
        for (const float l : light) between += l > light.front() + margin && l < light.back() - margin ? 1 : 0;
        return 0.01f * float(between);
    };
    const float bas = edge_width("bas");
    const float eleve = edge_width("eleve");
    const float ultra = edge_width("ultra");
    // 0.05 m is five sample steps, so one point more or less does not pass for a softer edge.
    EXPECT_GT(eleve, bas + 0.05f) << "bas " << bas << " m, eleve " << eleve << " m";
    EXPECT_GT(ultra, eleve + 0.05f) << "eleve " << eleve << " m, ultra " << ultra << " m";
}

}  // namespace
}  // namespace game
