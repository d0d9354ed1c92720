// The contact shadow shader on screen: a car's patch darkens the ground evenly over its core
// and fades out at its edge; nothing shows beside it.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/contact_shadow_shader.h"
#include "src/decor/contact_shadows.h"
#include "tests/render/gl_fixture.h"

namespace engine::render::testing {
namespace {

class ContactShadowShaderTest : public GlScene {};

// The camera looks down from 12 m, with a small z offset that keeps the view from being exactly
// vertical. The default car at the identity transform gives a patch 2.5 m wide along x and 5.1 m
// long along z, centred on the origin.
TEST_F(ContactShadowShaderTest, ACarsPatchIsDarkOverItsCoreAndFadesAtItsEdge) {
    (void)main_camera({0.0f, 12.0f, 0.1f}, {0.0f, 0.0f, 0.0f});
    // No ground mesh is drawn in this test. The bright background stands behind the patch, and the
    // darkening is measured against it.
    plain_environment({0.8f, 0.8f, 0.8f});
    const ShaderId shader = server->shader_create(game::ContactShadowShader::code());
    const MaterialId material = server->material_create_custom(shader);
    server->material_set_param(material, "boost", 1.0f);
    // A unit square in the ground plane, centred on the origin, so the instance transform's x and
    // z axes directly give the patch's full width and length.
    SurfaceArrays quad;
    for (int row = 0; row < 2; ++row) {
        for (int side = 0; side < 2; ++side) {
            quad.positions.emplace_back(float(side) - 0.5f, 0.0f, float(row) - 0.5f);
            quad.normals.emplace_back(0.0f, 1.0f, 0.0f);
            quad.uvs.emplace_back(float(side), float(row));
        }
    }
    // Both triangles wind so that they face up: for 0, 2, 1 the edges are +z then +x, whose cross
    // product is +y, towards the camera.
    quad.indices = {0, 2, 1, 1, 2, 3};
    const MeshId mesh = server->mesh_create();
    server->mesh_add_surface(mesh, quad);
    const MultimeshId patches = server->multimesh_create();
    server->multimesh_set_mesh(patches, mesh);
    server->multimesh_allocate(patches, 1);
    const game::ContactShape car = game::ContactShadows::car_shape(glm::mat4(1.0f), game::ContactShadows::DEFAULT_CAR);
    server->multimesh_instance_set_transform(patches, 0, car.xform);
    server->multimesh_instance_set_custom_data(patches, 0, car.custom);
    const InstanceId instance = server->instance_create();
    server->instance_set_multimesh(instance, patches);
    server->instance_set_material_override(instance, material);
    // The explicit box spans 40 m around the origin, so the patch stays in view for culling
    // whatever bounds the multimesh would report.
    server->instance_set_custom_aabb(instance, Aabb{glm::vec3(-20.0f), glm::vec3(20.0f)});
    const Image image = frame();
    const float ground = luma(color_at(image, pixel_of({4.0f, 0.0f, 0.0f})));
    const float centre = luma(color_at(image, pixel_of({0.0f, 0.03f, 0.0f})));
    const float core = luma(color_at(image, pixel_of({0.0f, 0.03f, 1.2f})));
    // The patch ends at x = 1.25, so this sample lies 0.05 m inside its side edge, where it has
    // nearly faded. The core sample at z = 1.2 is not yet halfway to the end at 2.55 and must
    // match the centre.
    const float edge = luma(color_at(image, pixel_of({1.2f, 0.03f, 0.0f})));
    EXPECT_GT(ground, 0.5f);
    EXPECT_LT(centre, ground * 0.75f);
    EXPECT_NEAR(core, centre, 0.05f);
    EXPECT_GT(edge, centre + 0.1f);
}

// The node's own instance, over an opaque ground, darkens it under a car.
TEST_F(ContactShadowShaderTest, TheNodeDrawsItsPatchesOverTheGround) {
    (void)main_camera({0.0f, 12.0f, 0.1f}, {0.0f, 0.0f, 0.0f});
    // The background is dark here, so a luma above 0.5 beside the car can only come from the grey
    // plane.
    plain_environment({0.1f, 0.1f, 0.1f}, 1.0f);
    World3D::install(server.get(), nullptr);
    {
        StandardMaterial grey;
        grey.albedo_color = {0.8f, 0.8f, 0.8f, 1.0f};
        // Unshaded, the plane shows the same grey everywhere, and a darker spot can only be the
        // patch.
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
        auto* node = tree.root()->emplace_child<game::ContactShadows>();
        // With ambient occlusion on and a clear sky the node would hide its shapes.
        node->set_ssao(false);
        const std::vector<game::ContactCar> cars = {{glm::mat4(1.0f), 0}};
        const std::vector<glm::vec3> sizes = {game::ContactShadows::DEFAULT_CAR};
        node->set_cars(cars, sizes);
        node->set_visible(true);
        // The tree is never iterated in this test, so the rebuild is called by hand, after the
        // cars are set, with the camera's position as its centre.
        node->rebuild({0.0f, 12.0f, 0.0f});
        const Image image = frame();
        const float beside = luma(color_at(image, pixel_of({4.0f, 0.0f, 0.0f})));
        const float under = luma(color_at(image, pixel_of({0.0f, 0.0f, 0.0f})));
        EXPECT_GT(beside, 0.5f);
        EXPECT_LT(under, beside * 0.75f);
    }
    // The inner scope has already destroyed the tree and its node, so nothing still uses the
    // renderer when it is uninstalled.
    World3D::install(nullptr, nullptr);
}

}  // namespace
}  // namespace engine::render::testing
