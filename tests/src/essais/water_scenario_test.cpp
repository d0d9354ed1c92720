// The water measure's three states on a small scene drawn by the null renderer: what each state
// leaves on screen, read from the renderer's own counts and materials.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenarios/water_scenario.h"
#include "src/scenes/world/map_config.h"
#include "src/systems/water_surface.h"

namespace game {
namespace {

using engine::render::PassStats;

engine::render::SurfaceArrays square(float y, float half) {
    engine::render::SurfaceArrays a;
    a.positions = {{-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}};
    a.normals.assign(4, glm::vec3(0.0f, 1.0f, 0.0f));
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

class WaterStates : public ::testing::Test {
protected:
    WaterStates() : render_(engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}) {
        engine::World3D::install(&render_, nullptr);
        WaterSurface::clear();
        auto* nantes = tree_.root()->emplace_child<engine::Node3D>(MapConfig::NODE_NAME);
        nantes->register_as(MapConfig::NODE_NAME);
        auto* tile = nantes->emplace_child<engine::Node3D>("tile_3d_0_0");
        auto ground = std::make_shared<engine::Mesh>();
        ground->add_surface(square(0.0f, 50.0f));
        tile->emplace_child<engine::MeshInstance3D>("Ground", ground);
        // The map's layer, dressed as the tile hook dresses it, with two quads.
        auto layer_mesh = std::make_shared<engine::Mesh>();
        layer_mesh->add_surface(square(1.0f, 20.0f));
        layer_mesh->add_surface(square(1.0f, 10.0f));
        water_ = tile->emplace_child<engine::MeshInstance3D>("Water", layer_mesh);
        WaterSurface::dress(*water_);
        // A cell cut from it carries the material on its surface, not as an override.
        auto cell_mesh = std::make_shared<engine::Mesh>();
        cell_mesh->add_surface(square(1.0f, 5.0f), WaterSurface::material()->id());
        tile->emplace_child<engine::Node3D>("ChunksWater")->emplace_child<engine::MeshInstance3D>("Water_0_0", cell_mesh);
        auto* camera = tree_.root()->emplace_child<engine::Camera3D>("Camera");
        camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 60.0f, 0.1f}, {0.0f, 0.0f, 0.0f}));
        camera->make_current();
    }
    ~WaterStates() override {
        WaterSurface::set_legacy(false);
        WaterSurface::clear();
        engine::World3D::install(nullptr, nullptr);
    }

    PassStats drawn_in(std::string_view state) {
        WaterScenario::set_state(tree_, state);
        render_.draw();
        return render_.viewport_get_stats(render_.main_viewport()).visible;
    }

    std::string shader_in(std::string_view state) {
        WaterScenario::set_state(tree_, state);
        const engine::render::ShaderCode* code = render_.material_get_shader_code(water_->material_override()->id());
        return code ? code->fragment : std::string();
    }

    engine::render::RenderServer render_;
    engine::SceneTree tree_;
    engine::MeshInstance3D* water_ = nullptr;
};

TEST_F(WaterStates, HiddenWaterDrawsNothingAndBothLooksDrawTheSameWater) {
    ASSERT_TRUE(water_->is_in_group(WaterSurface::GROUP));
    const PassStats hidden = drawn_in("cachee");
    const PassStats before = drawn_in("avant");
    const PassStats game = drawn_in("jeu");
    // The ground alone when hidden: one call, two triangles.
    EXPECT_EQ(hidden.draw_calls, 1u);
    EXPECT_EQ(hidden.primitives, 2u);
    // The water: three surfaces of two triangles each, in both looks.
    EXPECT_EQ(before.draw_calls - hidden.draw_calls, 3u);
    EXPECT_EQ(before.primitives - hidden.primitives, 6u);
    EXPECT_EQ(game.draw_calls, before.draw_calls);
    EXPECT_EQ(game.primitives, before.primitives);
    EXPECT_TRUE(water_->is_visible());
}

TEST_F(WaterStates, OnlyThePreviousLookCarriesThePreviousShader) {
    const std::string before = shader_in("avant");
    const std::string hidden = shader_in("cachee");
    const std::string game = shader_in("jeu");
    EXPECT_FALSE(before.empty());
    EXPECT_NE(before, game);
    EXPECT_EQ(hidden, game);
    EXPECT_FALSE(WaterSurface::legacy());
}

}  // namespace
}  // namespace game
