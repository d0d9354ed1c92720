// The water view's frames on a null renderer: once warmed up, a camera moving along the surface
// of the Loire, in and out of the water, allocates nothing.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/particles3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/contracts/player_character.h"
#include "src/services/settings_manager.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_surface.h"
#include "src/systems/water_view.h"
#include "src/systems/water_zones.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

constexpr glm::dvec2 REPERE{-1.5536, 47.2184};

// The Loire all round the reference, its surface at 3 m.
std::shared_ptr<WaterMap> loire_at_three_metres() {
    auto map = std::make_shared<WaterMap>();
    map->load_from({{"bbox", {REPERE.x - 0.05, REPERE.y - 0.05, REPERE.x + 0.05, REPERE.y + 0.05}},
                    {"mask_step_m", 20000.0},
                    {"bodies", {{{"id", "loire"}, {"kind", "river"}, {"level", 3.0}, {"depth", 6.0}}}}},
                   1, 1, {1, 0});
    return map;
}

TEST(WaterViewFrames, ACameraCrossingTheSurfaceAllocatesNothing) {
    engine::render::RenderServer render(engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null});
    engine::World3D::install(&render, nullptr);
    TerrainManager::clear();
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
    {
        auto map = loire_at_three_metres();
        engine::SceneTree tree;
        tree.root()->emplace_child<WaterZones>(map);
        auto* view = tree.root()->emplace_child<WaterView>();
        auto* camera = tree.root()->emplace_child<engine::Camera3D>("Camera");
        camera->make_current();
        const auto place = [&](float y) {
            camera->set_global_transform(engine::Transform3D::looking_at({0.0f, y, 0.0f}, {0.0f, y, -10.0f}));
        };
        // Every state once before counting: straddling, under, above.
        for (const float y : {3.0f, 2.0f, 6.0f, 3.0f, 3.0f, 3.0f}) {
            place(y);
            tree.iteration(1.0 / 60.0);
        }
        const long before = test_support::allocation_count();
        int under = 0;
        for (int i = 0; i < 120; ++i) {
            place(3.0f + 0.5f * static_cast<float>(std::sin(i * 0.2)));
            tree.iteration(1.0 / 60.0);
            under += view->underwater() ? 1 : 0;
        }
        EXPECT_EQ(test_support::allocation_count() - before, 0);
        EXPECT_GT(under, 10);
        EXPECT_LT(under, 110);
    }
    WaterSurface::clear();
    TerrainManager::clear();
    engine::World3D::install(nullptr, nullptr);
}

// The beds are drawn on render layer 20: the view hides that layer from the camera high above
// the water, and shows it near the surface and while warming up.
TEST(WaterViewFrames, TheCameraDrawsTheBedsOnlyNearTheWater) {
    engine::render::RenderServer render(engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null});
    engine::World3D::install(&render, nullptr);
    TerrainManager::clear();
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
    {
        auto map = loire_at_three_metres();
        engine::SceneTree tree;
        tree.root()->emplace_child<WaterZones>(map);
        WaterView* view = tree.root()->emplace_child<WaterView>();
        engine::render::SurfaceArrays quad;
        quad.positions = {{-5, -1, -25}, {-5, -1, -15}, {5, -1, -15}, {5, -1, -25}};
        quad.indices = {0, 1, 2, 0, 2, 3};
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(quad);
        auto bed = std::make_unique<engine::MeshInstance3D>("Bed", mesh);
        bed->set_layers(engine::render::render_layer_bit(WaterView::BED_LAYER));
        tree.root()->add(std::move(bed));
        auto* camera = tree.root()->emplace_child<engine::Camera3D>("Camera");
        camera->make_current();
        const auto frame_at = [&](float y) {
            camera->set_global_transform(engine::Transform3D::looking_at({0.0f, y, 0.0f}, {0.0f, -1.0f, -20.0f}));
            tree.iteration(1.0 / 60.0);
            render.draw(1.0f / 60.0f);
            // Everything drawn but the water line: the bed, or nothing.
            return render.viewport_get_stats(render.main_viewport()).visible.objects - (view->water_line_visible() ? 1u : 0u);
        };
        EXPECT_EQ(frame_at(30.0f), 3u) << "warming up, the beds are drawn from any height, beside the splash and the wake";
        for (int i = 0; i < WaterView::WARM_FRAMES; ++i) (void)frame_at(30.0f);
        EXPECT_FALSE(view->warm_splash()->is_visible());
        // The wake's warm-up particles live out their 2.2 s.
        for (int i = 0; i < 140; ++i) (void)frame_at(30.0f);
        EXPECT_FALSE(camera->cull_mask_value(WaterView::BED_LAYER));
        EXPECT_EQ(frame_at(30.0f), 0u);
        EXPECT_EQ(frame_at(4.5f), 1u) << "less than 2 m above the water";
        EXPECT_EQ(frame_at(5.0f), 0u) << "2 m above";
        EXPECT_EQ(frame_at(2.0f), 1u) << "under water";
        EXPECT_TRUE(camera->cull_mask_value(1));
    }
    WaterSurface::clear();
    TerrainManager::clear();
    engine::World3D::install(nullptr, nullptr);
}

// The wake is what is drawn on the water behind the swimmer, at the level of the river: seen
// from above, only the particles remain once the warm-up is over.
TEST(WaterViewFrames, ASwimmerFasterThanAWalkLeavesAWakeOnTheWater) {
    engine::render::RenderServer render(engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null});
    engine::World3D::install(&render, nullptr);
    TerrainManager::clear();
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
    struct Case {
        const char* what;
        const char* state;
        double speed;  // m/s along x
        const char* preset;
        bool wake;
    };
    for (const Case& c : std::vector<Case>{{"swimming at 1 m/s", "Swimming", 1.0, "moyen", true},
                                           {"swimming at 0.4 m/s", "Swimming", 0.4, "moyen", false},
                                           {"on the lowest preset", "Swimming", 1.0, "tres_bas", false},
                                           {"walking", "Walking", 1.0, "moyen", false}}) {
        SCOPED_TRACE(c.what);
        auto map = loire_at_three_metres();
        engine::SceneTree tree;
        tree.root()->emplace_child<SettingsManager>()->set_graphics_quality(c.preset);
        tree.root()->emplace_child<WaterZones>(map);
        WaterView* view = tree.root()->emplace_child<WaterView>();
        auto* swimmer = tree.root()->emplace_child<PlayerStandIn>();
        swimmer->state = c.state;
        swimmer->velocity = glm::dvec3(c.speed, 0.0, 0.0);
        swimmer->set_global_position({0.0f, 2.6f, -8.0f});
        auto* camera = tree.root()->emplace_child<engine::Camera3D>("Camera");
        camera->make_current();
        camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 12.0f, 0.0f}, {0.0f, 3.0f, -8.0f}));
        const auto frame = [&] {
            tree.iteration(1.0 / 60.0);
            render.draw(1.0f / 60.0f);
            swimmer->set_global_position(swimmer->global_position() + glm::vec3(static_cast<float>(c.speed / 60.0), 0.0f, 0.0f));
            return render.viewport_get_stats(render.main_viewport()).visible.objects;
        };
        for (int i = 0; i < WaterView::WARM_FRAMES; ++i) {
            (void)frame();
            EXPECT_EQ(view->warm_splash()->is_visible(), i + 1 < WaterView::WARM_FRAMES) << "warm frame " << i;
        }
        uint32_t drawn = 0;
        for (int i = 0; i < 180; ++i) drawn = frame();  // 3 s: the warm-up's particles are gone
        EXPECT_FALSE(view->water_line_visible());
        EXPECT_EQ(drawn, c.wake ? 1u : 0u);
        if (!c.wake) continue;
        // On the river's surface just above its level, around the swimmer and behind it.
        const engine::render::Aabb box = render.instance_get_aabb(render.particles_get_instance(view->wake()->particles_id()));
        EXPECT_NEAR(box.min.y, 3.03f, 1e-3f);
        EXPECT_NEAR(box.max.y, 3.03f, 1e-3f);
        EXPECT_LT(box.min.x, swimmer->global_position().x - 1.5f);
        EXPECT_LT(box.max.x, swimmer->global_position().x + 1.5f);
        // Stopping: no new particle, the last ones gone after their 2.2 s.
        swimmer->velocity = glm::dvec3(0.0);
        for (int i = 0; i < 140; ++i) drawn = frame();
        EXPECT_EQ(drawn, 0u);
    }
    WaterSurface::clear();
    TerrainManager::clear();
    engine::World3D::install(nullptr, nullptr);
}

}  // namespace
}  // namespace game
