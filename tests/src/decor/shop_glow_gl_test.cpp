// The shop glow on screen: a lit front throws a warm patch onto the pavement on its street side,
// brightest against the window; nothing shows behind the façade nor beyond the patch.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/shop_glow.h"
#include "tests/render/gl_fixture.h"

namespace engine::render::testing {
namespace {

class ShopGlowShaderTest : public GlScene {};

TEST_F(ShopGlowShaderTest, ALitFrontWarmsThePavementOnItsStreetSide) {
    (void)main_camera({0.0f, 12.0f, 0.1f}, {0.0f, 0.0f, 0.0f});
    plain_environment({0.05f, 0.05f, 0.05f}, 1.0f);
    World3D::install(server.get(), nullptr);
    game::ShopGlow::clear();
    {
        StandardMaterial grey;
        grey.albedo_color = {0.25f, 0.25f, 0.25f, 1.0f};
        grey.unshaded = true;
        SurfaceArrays plane;
        plane.positions = {{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}};
        plane.normals.assign(4, glm::vec3(0, 1, 0));
        plane.indices = {0, 2, 1, 1, 2, 3};
        const MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, plane, server->material_create(grey));
        const InstanceId ground = server->instance_create();
        server->instance_set_mesh(ground, mesh);
        SceneTree tree;
        auto* tile = tree.root()->emplace_child<Node3D>("tile_3d_0_0");
        // A 4 m front at the origin along x: its left, the street, is towards −z.
        const std::vector<float> records = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f, 1.0f};
        game::ShopGlow::register_fronts(tile, records);
        tree.iteration(1.0 / 60.0);
        game::ShopGlow* node = game::ShopGlow::current();
        ASSERT_NE(node, nullptr);
        node->set_visible(true);
        node->refresh({0.0f, 12.0f, 0.0f});
        const Image image = frame();
        const glm::vec3 near_window = color_at(image, pixel_of({0.0f, 0.04f, -0.4f}));
        const glm::vec3 out_far = color_at(image, pixel_of({0.0f, 0.04f, -2.8f}));
        const glm::vec3 behind = color_at(image, pixel_of({0.0f, 0.0f, 1.5f}));
        const glm::vec3 beyond = color_at(image, pixel_of({0.0f, 0.0f, -6.0f}));
        EXPECT_GT(luma(near_window), luma(behind) + 0.15f);
        EXPECT_GT(near_window.r, near_window.b + 0.1f);  // warm
        EXPECT_GT(luma(near_window), luma(out_far));     // fading towards the street
        EXPECT_NEAR(luma(beyond), luma(behind), 0.02f);
    }
    game::ShopGlow::clear();
    World3D::install(nullptr, nullptr);
}

}  // namespace
}  // namespace engine::render::testing
