// The boats' look: the model's levels and lights with the quality's ranges, lights that follow
// the night with some hysteresis, the saloon lamp from close by, the wake by speed, the stern
// label, and a boat without the model file.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/navibus/ferry_vehicle.h"
#include "src/navibus/ferry_view.h"
#include "src/systems/furniture_quality.h"
#include "tests/src/navibus/ferry_data_fixture.h"
#include "tests/src/navibus/ferry_test_routes.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

// Runs a boat's view inside a real scene tree with a null render backend, so that nodes, meshes
// and materials can be read back without drawing. The scene installs its own render server and
// physics world globally, add_boat puts a boat on a route, and the tests then read the view's
// nodes or drive them through refresh with the night, speed, cruise speed and viewer distance, in
// that order. Caches, the boats' plan and the quality override outlive a single boat, so they are
// cleared around each test. The scene is combined with one data fixture that has the model file
// and one that lacks it.
class FerryViewScene {
public:
    FerryViewScene() {
        // The members are already constructed when this body runs, so both addresses are valid;
        // boats are added later, hence after the install.
        engine::World3D::install(&render, &physics);
        FerryView::clear_caches();
        FerryVehicle::clear_plan();
    }
    ~FerryViewScene() {
        // The boats go first, while the render server and physics world are still installed. The
        // global pointers are withdrawn last, just before the members they point to are destroyed.
        tree.reset();
        FerryView::clear_caches();
        FerryVehicle::clear_plan();
        FurnitureQuality::clear();
        engine::World3D::install(nullptr, nullptr);
    }
    // The tree owns the boat; the reference holds until the tree is reset. A second boat in one
    // test needs another name only to tell them apart.
    FerryVehicle& add_boat(const char* name = "Bateau NL 0") {
        auto& boat = *tree->root()->emplace_child<FerryVehicle>(name);
        // Flat water at 3.0 wherever it is asked for, set before the boat starts on its route.
        boat.level_at = [](glm::dvec3) { return 3.0; };
        boat.start_on(ferry_test::outbound(), 10.0);
        return boat;
    }

    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

// The data fixture is the first base, so it is constructed before the scene and destroyed after
// it.
class FerryViewTest : public ferry_test::GameDataTest, public FerryViewScene {};

TEST(FerryViewWake, StrengthBySpeed) {
    // A linear ramp from 0.4 m/s up to the cruise speed, clamped to 0..1: 2.8 m/s gives (2.8 −
    // 0.4) / (5.2 − 0.4) = 0.5, and 9.0 m/s stays at 1.
    EXPECT_DOUBLE_EQ(FerryView::wake_strength(0.4, 5.2), 0.0);
    EXPECT_DOUBLE_EQ(FerryView::wake_strength(2.8, 5.2), 0.5);
    EXPECT_DOUBLE_EQ(FerryView::wake_strength(5.2, 5.2), 1.0);
    EXPECT_DOUBLE_EQ(FerryView::wake_strength(9.0, 5.2), 1.0);
    // Here cruise less 0.4 would be a span of zero to divide by; with the 0.1 floor it is 0.05 /
    // 0.1 = 0.5.
    EXPECT_DOUBLE_EQ(FerryView::wake_strength(0.45, 0.4), 0.5);  // a tiny cruise speed spans 0.1 m/s
}

TEST_F(FerryViewTest, LevelsLightsWakeAndLabelToTheirScaledRanges) {
    FurnitureQuality::set_override("mobile");  // ranges halved
    FerryVehicle& boat = add_boat();
    const FerryView* view = boat.view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), boat.hull());
    ASSERT_TRUE(view->built());
    // Half of 70, 260 and 1600 m.
    const float ends[] = {35.0f, 130.0f, 800.0f};
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(view->level(k), nullptr) << k;
        ASSERT_NE(view->level(k)->mesh(), nullptr) << k;
        EXPECT_FLOAT_EQ(view->level(k)->visibility_range().end, ends[k]) << k;
    }
    // The middle level begins exactly where the nearest one ends, leaving neither a gap nor an
    // overlap.
    EXPECT_FLOAT_EQ(view->level(1)->visibility_range().begin, 35.0f);
    EXPECT_EQ(view->level(2)->cast_shadows(), engine::render::ShadowCasting::off);
    ASSERT_NE(view->lights(), nullptr);
    EXPECT_FLOAT_EQ(view->lights()->visibility_range().end, 450.0f);
    EXPECT_FALSE(view->lights()->is_visible());
    // Each light surface glows in its own colour.
    const auto glow = view->lights()->surface_override_material(0);
    ASSERT_NE(glow, nullptr);
    const engine::render::StandardMaterial* lit = render.material_get_standard(glow->id());
    ASSERT_NE(lit, nullptr);
    EXPECT_FLOAT_EQ(lit->emission_energy, FerryView::LIGHT_ENERGY);
    EXPECT_EQ(lit->emission, glm::vec3(lit->albedo_color));
    ASSERT_NE(view->wake(), nullptr);  // "mobile" still has wakes
    EXPECT_FLOAT_EQ(view->wake()->visibility_range().end, 175.0f);
    ASSERT_NE(view->stern_label(), nullptr);
    EXPECT_EQ(view->stern_label()->text(), "NL");
    EXPECT_FLOAT_EQ(view->stern_label()->visibility_range().end, 35.0f);
    EXPECT_NEAR(view->stern_label()->position().z, 10.0f - 0.02f, 1e-5);
    // Two boats share one model and one set of light materials.
    FerryVehicle& other = add_boat("Bateau NL 1");
    // These compare the objects themselves, so an equal copy per boat would fail.
    EXPECT_EQ(other.view()->level(0)->mesh(), view->level(0)->mesh());
    EXPECT_EQ(other.view()->lights()->surface_override_material(0), glow);
}

TEST_F(FerryViewTest, NoWakeOnTheLowestPreset) {
    FurnitureQuality::set_override("tres_bas");
    FerryVehicle& boat = add_boat();
    ASSERT_TRUE(boat.view()->built());
    EXPECT_EQ(boat.view()->wake(), nullptr);
    // Cruise speed would call for a full wake, so this refresh takes the path on which the absent
    // node matters.
    boat.refresh_view(0.0, 5.2, 5.2, 10.0);  // nothing to show, nothing breaks
}

TEST_F(FerryViewTest, LightsFollowTheNightOnlyBeyondTheirHysteresis) {
    FerryView& view = *add_boat().view();
    // A night value is applied only when it differs from the last applied one by more than 0.02.
    // From 0.14, 0.16 is ignored and 0.17 is taken, which lights the boat; from 0.17, 0.155 is
    // ignored and 0.1 is taken, which puts the lights out.
    view.refresh(0.14, 0.0, 5.2, 500.0);
    EXPECT_FALSE(view.lights()->is_visible());
    EXPECT_DOUBLE_EQ(view.applied_night(), 0.14);
    view.refresh(0.16, 0.0, 5.2, 500.0);  // within 0.02 of the applied value
    EXPECT_FALSE(view.lights()->is_visible());
    EXPECT_DOUBLE_EQ(view.applied_night(), 0.14);
    view.refresh(0.17, 0.0, 5.2, 500.0);
    EXPECT_TRUE(view.lights()->is_visible());
    view.refresh(0.155, 0.0, 5.2, 500.0);  // back within the step: stays on
    EXPECT_TRUE(view.lights()->is_visible());
    view.refresh(0.1, 0.0, 5.2, 500.0);
    EXPECT_FALSE(view.lights()->is_visible());
}

TEST_F(FerryViewTest, SaloonLampOnlyAtNightAndFromCloseBy) {
    FurnitureQuality::set_override("mobile");  // its 90 m are not scaled
    FerryView& view = *add_boat().view();
    const engine::Light3D& lamp = *view.saloon_lamp();
    EXPECT_NEAR(lamp.position().y, 2.9f, 1e-6);  // from the interior file
    EXPECT_FLOAT_EQ(lamp.settings().range, 7.0f);
    // Halved, the range would be 45 m and the lamp would be dark at 80 m.
    view.refresh(0.5, 0.0, 5.2, 80.0);
    EXPECT_TRUE(lamp.settings().visible);
    EXPECT_FLOAT_EQ(lamp.settings().energy, 0.8f);
    view.refresh(0.5, 0.0, 5.2, 95.0);
    EXPECT_FALSE(lamp.settings().visible);
    // Well within range, so only the low night value can put the lamp out.
    view.refresh(0.1, 0.0, 5.2, 10.0);  // daylight
    EXPECT_FALSE(lamp.settings().visible);
}

TEST_F(FerryViewTest, WakeShowsWithSpeed) {
    FerryView& view = *add_boat().view();
    struct Case {
        double speed;
        bool shown;
        float opacity;
    };
    // Opacity is the wake strength times 0.32, so 2.8 m/s gives 0.5 × 0.32 = 0.16. The last case
    // checks that a wake already shown is hidden again.
    for (const Case& c : {Case{0.4, false, 0.0f}, Case{2.8, true, 0.16f}, Case{5.2, true, 0.32f}, Case{0.0, false, 0.0f}}) {
        view.refresh(0.0, c.speed, 5.2, 100.0);
        EXPECT_EQ(view.wake()->is_visible(), c.shown) << c.speed;
        EXPECT_NEAR(view.wake_opacity(), c.opacity, 1e-6) << c.speed;
    }
    // It leaves 0.6 m in from the stern, 0.8 of the half width each side, and fades out 26 m back.
    const auto& arrays = view.wake()->mesh()->digests();
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(arrays[0].vertex_count, 24u);
    // 36 indices make 12 triangles. Only the counts are checked, not the positions.
    EXPECT_EQ(arrays[0].index_count, 36u);
}

class FerryViewMissing : public DataFolderTest, public FerryViewScene {};

TEST_F(FerryViewMissing, WithoutTheModelEachBoatWarnsAndShowsNothingButStillCollides) {
    FerryVehicle& a = add_boat("Bateau NL 0");
    FerryVehicle& b = add_boat("Bateau NL 1");
    // The whole message is matched, once per boat: the second boat must warn too, even though the
    // first has already found the file absent.
    const auto warnings = std::count(logged.begin(), logged.end(),
                                     "FerryView: assets/models/navibus/navibus.glb absent (tools/blender/navibus.py)");
    EXPECT_EQ(warnings, 2);
    for (FerryVehicle* boat : {&a, &b}) {
        ASSERT_NE(boat->view(), nullptr);
        EXPECT_FALSE(boat->view()->built());
        EXPECT_EQ(boat->view()->child_count(), 0u);
        EXPECT_EQ(boat->view()->lights(), nullptr);
        EXPECT_EQ(boat->view()->wake(), nullptr);
        EXPECT_EQ(boat->view()->stern_label(), nullptr);
        ASSERT_EQ(boat->hull()->shapes().size(), 1u);
        EXPECT_FALSE(boat->part_body(0).is_null());
        // Night, near cruise speed and close by: lights, lamp and wake would all be wanted, and
        // the refresh must cope with none of them existing.
        boat->refresh_view(1.0, 5.0, 5.2, 10.0);
    }
}

}  // namespace
}  // namespace game
