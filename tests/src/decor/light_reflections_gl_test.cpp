// The reflection shader on screen: a lamp's streak lies on the wet road between the lamp's foot
// and the eye, bright about the mirror point and dark beside it, before the lamp's foot and
// at level 0.

#include <gtest/gtest.h>

#include "src/decor/light_reflection_shaders.h"
#include "tests/render/gl_fixture.h"

namespace engine::render::testing {
namespace {

class ReflectionStreak : public GlScene {
protected:
    // One white lamp 6 m high, its foot 20 m ahead of an eye 1.7 m above the road.
    Image draw_streak(float level) {
        (void)main_camera({0.0f, 1.7f, 0.0f}, {0.0f, 0.0f, -12.0f});
        plain_environment();
        const ShaderId shader = server->shader_create(game::LightReflectionShaders::plane());
        const MaterialId material = server->material_create_custom(shader);
        server->material_set_param(material, "max_distance", 110.0f);
        server->material_set_param(material, "level", level);
        SurfaceArrays quad;
        for (int row = 0; row < 5; ++row) {
            for (int side = 0; side < 2; ++side) {
                quad.positions.emplace_back(float(side) - 0.5f, 0.0f, float(row) / 4.0f - 0.5f);
                quad.uvs.emplace_back(float(side), float(row) / 4.0f);
            }
        }
        for (uint32_t row = 0; row < 4; ++row) quad.indices.insert(quad.indices.end(), {row * 2, row * 2 + 2, row * 2 + 1, row * 2 + 1, row * 2 + 2, row * 2 + 3});
        const MeshId mesh = server->mesh_create();
        server->mesh_add_surface(mesh, quad);
        const MultimeshId streaks = server->multimesh_create();
        server->multimesh_set_mesh(streaks, mesh);
        server->multimesh_allocate(streaks, 1);
        glm::mat4 at(1.0f);
        at[3] = glm::vec4(0.0f, 0.0f, -20.0f, 1.0f);
        server->multimesh_instance_set_transform(streaks, 0, at);
        server->multimesh_instance_set_custom_data(streaks, 0, glm::vec4(1.0f, 1.0f, 1.0f, 6.0f));
        const InstanceId instance = server->instance_create();
        server->instance_set_multimesh(instance, streaks);
        server->instance_set_material_override(instance, material);
        server->instance_set_custom_aabb(instance, Aabb{glm::vec3(-200.0f, -60.0f, -200.0f), glm::vec3(200.0f, 60.0f, 200.0f)});
        return frame();
    }
};

TEST_F(ReflectionStreak, TheStreakShowsAboutTheMirrorPointTowardsTheEye) {
    const Image image = draw_streak(1.0f);
    // The mirror point lies 15.6 m from the lamp's foot, 4.4 m ahead of the eye.
    const float mirror = luma(color_at(image, pixel_of({0.0f, 0.0f, -4.4f})));
    EXPECT_GT(mirror, 0.3f);
    EXPECT_LT(luma(color_at(image, pixel_of({2.0f, 0.0f, -4.4f}))), 0.05f);
    EXPECT_LT(luma(color_at(image, pixel_of({0.0f, 0.0f, -18.0f}))), 0.05f);
}

TEST_F(ReflectionStreak, LevelZeroDrawsNothing) {
    const Image image = draw_streak(0.0f);
    EXPECT_LT(luma(color_at(image, pixel_of({0.0f, 0.0f, -4.4f}))), 0.02f);
}

}  // namespace
}  // namespace engine::render::testing
