// The water line drawn on the GPU: with the camera half under the surface of the Loire, the
// lower half of the picture takes the river's murk and the upper half stays clear.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_surface.h"
#include "src/systems/water_view.h"
#include "src/systems/water_zones.h"
#include "tests/render/gl_fixture.h"

namespace game {
namespace {

using namespace engine::render::testing;

constexpr glm::dvec2 REPERE{-1.5536, 47.2184};

// One mask pixel of 10 km: the Loire everywhere around the reference point.
std::shared_ptr<WaterMap> loire_everywhere() {
    auto map = std::make_shared<WaterMap>();
    const engine::io::Json doc = {{"bbox", {REPERE.x - 0.05, REPERE.y - 0.05, REPERE.x + 0.05, REPERE.y + 0.05}},
                                  {"mask_step_m", 20000.0},
                                  {"bodies", {{{"id", "loire"}, {"kind", "river"}, {"level", WaterMap::LOIRE_LEVEL}, {"depth", 6.0}}}}};
    map->load_from(doc, 1, 1, {1, 0});
    return map;
}

class WaterLinePicture : public GlScene {
protected:
    void SetUp() override {
        GlScene::SetUp();
        if (IsSkipped()) return;
        engine::World3D::install(server.get(), nullptr);
        TerrainManager::clear();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
    }
    void TearDown() override {
        tree.reset();
        WaterSurface::clear();
        TerrainManager::clear();
        engine::World3D::install(nullptr, nullptr);
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

TEST_F(WaterLinePicture, CameraHalfUnderTheSurfaceSeesTheLineAcrossTheScreen) {
    tree->root()->emplace_child<WaterZones>(loire_everywhere());
    auto* view = tree->root()->emplace_child<WaterView>();
    auto* camera = tree->root()->emplace_child<engine::Camera3D>("Camera");
    // The eye on the surface, looking north along it.
    camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 3.0f, 0.0f}, {0.0f, 3.0f, -10.0f}));
    camera->make_current();
    plain_environment({1.0f, 1.0f, 1.0f}, 1.0f);
    for (int i = 0; i < 5; ++i) tree->iteration(1.0 / 60.0);  // past the warm-up
    ASSERT_TRUE(view->water_line_visible());
    EXPECT_FALSE(view->underwater());
    const engine::render::Image image = frame();
    ASSERT_EQ(image.width, WIDTH);
    const glm::vec3 above = color_at(image, {WIDTH / 2, HEIGHT / 5});
    const glm::vec3 below = color_at(image, {WIDTH / 2, HEIGHT * 4 / 5});
    EXPECT_GT(luma(above), 0.95f) << "the sky side stays clear";
    EXPECT_LT(luma(below), 0.7f) << "under the surface the murk covers the view";
    EXPECT_GT(below.r, below.b) << "the Loire's brown tint";
    // The cut runs level across the picture, at the middle row.
    for (const int x : {WIDTH / 8, WIDTH * 7 / 8}) {
        EXPECT_GT(luma(color_at(image, {x, HEIGHT / 2 - 6})), 0.9f);
        EXPECT_LT(luma(color_at(image, {x, HEIGHT / 2 + 6})), 0.7f);
    }

    // One metre above the water the line is gone.
    camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 4.0f, 0.0f}, {0.0f, 4.0f, -10.0f}));
    tree->iteration(1.0 / 60.0);
    EXPECT_FALSE(view->water_line_visible());
    EXPECT_GT(luma(color_at(frame(), {WIDTH / 2, HEIGHT * 4 / 5})), 0.95f);
}

}  // namespace
}  // namespace game
