// Per-object shader parameters as the player sees them, on both GL renderers: two boxes share a
// material whose colour is a per-object uniform; setting it on one colours that one alone.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/services/instance_params.h"
#include "tests/render/gl_fixture.h"

namespace game {
namespace {

using engine::render::RenderingMethod;
namespace gl = engine::render::testing;

// Needs a working OpenGL context, because the checks read pixels from a drawn frame.
class InstanceParamsPicture : public ::testing::TestWithParam<RenderingMethod> {
protected:
    void SetUp() override {
        engine::render::RenderServerSettings s = gl::settings(engine::render::BackendChoice::gl);
        s.rendering_method = GetParam();
        server = std::make_unique<engine::render::RenderServer>(s);
        // A skip in SetUp leaves the test body out, but TearDown still runs, so TearDown has to
        // cope with a server that was never installed.
        if (!server->is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
        engine::World3D::install(server.get(), nullptr);
        InstanceParams::clear();
        engine::render::EnvironmentSettings env;
        // A black background, linear tone mapping and no ambient light keep the shader's colour
        // almost unchanged in the image, which is what makes the 0.9 and 0.1 thresholds
        // meaningful.
        env.background = engine::render::Background::clear_color;
        env.clear_color = {0.0f, 0.0f, 0.0f};
        env.tonemap = engine::render::ToneMapper::linear;
        env.ambient_energy = 0.0f;
        server->environment_set(env);
        const engine::render::CameraId camera = server->camera_create();
        server->camera_set_transform(camera, gl::looking_at({0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}));
        // The inverse of the camera's transform, kept for colour_at. It must use the same eye and
        // target as the camera above, or the wrong pixel would be sampled.
        view_ = glm::inverse(gl::looking_at({0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 0.0f}));
        server->viewport_set_camera(server->main_viewport(), camera);
    }
    void TearDown() override {
        // The tree goes first, while the server that holds its instances is still alive and
        // installed.
        tree.reset();
        InstanceParams::clear();
        engine::World3D::install(nullptr, nullptr);
    }
    // Draws a new frame, then projects the world point the way the camera does and reads the pixel
    // there. The point must lie in front of the camera and inside the frame, since the index is
    // not clamped.
    [[nodiscard]] glm::vec3 colour_at(glm::vec3 world) {
        server->draw();
        const engine::render::Image image = server->viewport_get_image(server->main_viewport());
        const glm::mat4 projection = engine::render::camera_projection({}, float(gl::WIDTH) / float(gl::HEIGHT));
        const glm::vec4 clip = projection * view_ * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Y is flipped because image rows run downwards: an ndc.y of 1 gives row 0, and an ndc.y
        // of 0 gives HEIGHT / 2.
        const glm::ivec2 p{int((ndc.x * 0.5f + 0.5f) * gl::WIDTH), int((0.5f - ndc.y * 0.5f) * gl::HEIGHT)};
        const size_t i = (static_cast<size_t>(p.y) * image.width + p.x) * 4;
        return glm::vec3(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]) / 255.0f;
    }

    std::unique_ptr<engine::render::RenderServer> server;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    glm::mat4 view_{1.0f};
};

TEST_P(InstanceParamsPicture, TheValueColoursItsObjectAlone) {
    engine::render::ShaderCode code;
    code.declarations = "instance uniform vec4 tint;\n";
    code.fragment = "ALBEDO = tint.rgb;\n";
    // Unshaded, so the tint is visible although the scene has no light.
    code.unshaded = true;
    auto material = std::make_shared<engine::Material>(server->shader_create(code));
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(gl::box_arrays({0.8f, 0.8f, 0.8f}), material->id());
    auto* left = tree->root()->emplace_child<engine::MeshInstance3D>("Gauche", mesh);
    left->set_position({-1.5f, 0.0f, 0.0f});
    auto* right = tree->root()->emplace_child<engine::MeshInstance3D>("Droite", mesh);
    right->set_position({1.5f, 0.0f, 0.0f});

    InstanceParams::set_param(*left, "tint", glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    InstanceParams::set_param(*right, "tint", glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    // Each side is checked for its own colour and for the absence of the other's, so a value
    // leaking across the shared material would fail.
    const glm::vec3 l = colour_at({-1.5f, 0.0f, 0.8f}), r = colour_at({1.5f, 0.0f, 0.8f});
    EXPECT_GT(l.r, 0.9f);
    EXPECT_LT(l.b, 0.1f);
    EXPECT_GT(r.b, 0.9f);
    EXPECT_LT(r.r, 0.1f);

    // An object's own value set past InstanceParams reaches the picture on the full renderer
    // only: the compatibility renderer draws its material's.
    server->instance_set_shader_parameter(left->instance_id_in_renderer(), "tint", glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    const glm::vec3 again = colour_at({-1.5f, 0.0f, 0.8f});
    // The left box stays red on the compatibility renderer, because the red sits in its own
    // material copy. On the full renderer, the green replaces the red set earlier.
    if (GetParam() == RenderingMethod::compatibility) {
        EXPECT_GT(again.r, 0.9f);
        EXPECT_LT(again.g, 0.1f);
    } else {
        EXPECT_GT(again.g, 0.9f);
        EXPECT_LT(again.r, 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, InstanceParamsPicture,
                         ::testing::Values(RenderingMethod::forward_plus, RenderingMethod::compatibility),
                         [](const auto& info) {
                             // The returned text becomes part of the test name, where GoogleTest
                             // accepts only letters, digits and underscores.
                             return info.param == RenderingMethod::compatibility ? "Compatibility" : "Full";
                         });

}  // namespace
}  // namespace game
