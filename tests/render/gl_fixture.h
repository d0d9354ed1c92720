#pragma once
// The fixture of the GL picture tests: a GL server on SDL's off-screen driver, skipped with a
// message when GL cannot start here, and helpers to find and read pixels.

#include <memory>

#include <gtest/gtest.h>

#include "engine/render/render_server.h"
#include "engine/render/view_math.h"
#include "tests/render/test_scene.h"

namespace engine::render::testing {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 180;

inline RenderServerSettings settings(BackendChoice backend) {
    RenderServerSettings s;
    s.backend = backend;
    s.offscreen = backend == BackendChoice::gl;
    s.width = WIDTH;
    s.height = HEIGHT;
    s.vsync = false;
    return s;
}

inline float luma(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

class GlScene : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RenderServer>(settings(BackendChoice::gl));
        if (!server->is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
    }

    // Pixel (top row first) where a world point shows through the camera last placed by look().
    [[nodiscard]] glm::ivec2 pixel_of(glm::vec3 world) const {
        const glm::mat4 projection = camera_projection(CameraSettings{}, float(WIDTH) / float(HEIGHT));
        const glm::vec4 clip = projection * view_ * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {int((ndc.x * 0.5f + 0.5f) * WIDTH), int((0.5f - ndc.y * 0.5f) * HEIGHT)};
    }

    void look(CameraId camera, glm::vec3 eye, glm::vec3 target) {
        server->camera_set_transform(camera, looking_at(eye, target));
        view_ = glm::inverse(looking_at(eye, target));
    }

    // A camera for the main view, placed with look().
    [[nodiscard]] CameraId main_camera(glm::vec3 eye, glm::vec3 target) {
        const CameraId camera = server->camera_create();
        look(camera, eye, target);
        server->viewport_set_camera(server->main_viewport(), camera);
        return camera;
    }

    // Flat colour background, no tone curve: pixel values follow the shaded colours directly.
    void plain_environment(glm::vec3 background = {0, 0, 0}, float ambient = 0.0f) {
        EnvironmentSettings env;
        env.background = Background::clear_color;
        env.clear_color = background;
        env.tonemap = ToneMapper::linear;
        env.ambient_energy = ambient;
        server->environment_set(env);
    }

    [[nodiscard]] static glm::vec3 color_at(const Image& image, glm::ivec2 p) {
        const size_t i = (static_cast<size_t>(p.y) * image.width + p.x) * 4;
        return glm::vec3(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]) / 255.0f;
    }

    [[nodiscard]] Image frame() {
        server->draw();
        return server->viewport_get_image(server->main_viewport());
    }

    std::unique_ptr<RenderServer> server;
    glm::mat4 view_{1.0f};
};

}  // namespace engine::render::testing
