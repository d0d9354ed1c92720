// The street lights: the hour-based night level, the search for the nearest heads (reach in
// 3D, hidden and freed owners, replaced lists), and the node that moves its pool of real lights
// onto them at night, hides it by day and is made once by the tiles' `ensure`.

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/light3d.h"
#include "src/decor/lamp_models.h"
#include "src/decor/light_reflections.h"
#include "src/decor/street_lights.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/furniture_quality.h"
#include "src/temps/night_ambiance.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

// The evening ramp runs from 17.25 to 17.75 and the morning one from 7.25 to 7.75, so the middle
// of either gives 0.5. Hours outside the day wrap round: 26 is read as 2 at night, -12 as 12 at
// noon.
TEST(StreetLights, TheHourBasedNightLevel) {
    struct Case {
        double hour;
        double level;
    };
    for (const Case& c : {Case{12.0, 0.0}, Case{17.5, 0.5}, Case{2.0, 1.0}, Case{7.5, 0.5}, Case{17.25, 0.0},
                          Case{17.75, 1.0}, Case{7.25, 1.0}, Case{7.75, 0.0}, Case{26.0, 1.0}, Case{-12.0, 0.0}})
        EXPECT_NEAR(StreetLights::night_from_hour(c.hour), c.level, 1e-9) << c.hour;
    // No clock at all, or a node that is not a clock, counts as full day, so the lamps stay dark.
    EXPECT_EQ(StreetLights::night_from_cycle(nullptr), 0.0);
    const engine::Node plain("Horloge");
    EXPECT_EQ(StreetLights::night_from_cycle(&plain), 0.0);
}

TEST(StreetLights, TheSearchReachesInThreeDimensionsAndSkipsHiddenAndFreedOwners) {
    StreetLights::clear();
    engine::SceneTree tree;
    auto* near = tree.root()->emplace_child<engine::Node3D>("Pres");
    auto* hidden = tree.root()->emplace_child<engine::Node3D>("Cache");
    auto* gone = tree.root()->emplace_child<engine::Node3D>("Parti");
    // 60 m ahead and 50 m up is beyond 70 m; the same owner twice keeps the second list.
    StreetLights::register_lamps(near, {{0, 50, 60}, {1, 0, 1}}, {});
    // The first head is sqrt(60² + 50²) = 78.1 m away although it is 60 m off along the ground, so
    // a flat distance would wrongly let it in. The head at (1, 0, 1) from the first list would
    // come out nearest if the lists were joined.
    StreetLights::register_lamps(near, {{0, 50, 60}, {3, 0, 0}, {0, 0, 69.9F}}, {LampModels::SODIUM});
    StreetLights::register_lamps(hidden, {{0, 0, 2}}, {});
    StreetLights::register_lamps(gone, {{0, 0, 1}}, {});
    hidden->set_visible(false);
    gone->queue_free();
    // The frame carries out the queued free, so the search below meets an owner that no longer
    // exists.
    tree.iteration(1.0 / 60.0);

    // The heads of the freed and the hidden owner, at 1 and 2 m, would both come before the one at
    // 3 m if they were counted.
    const std::vector<LampPoint> found = StreetLights::nearest_points({0, 0, 0}, 10, StreetLights::SEARCH_RADIUS);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].position, glm::vec3(3, 0, 0));
    // The kinds list holds one entry, which goes to the first head; the heads after it fall back
    // to LED.
    EXPECT_EQ(found[0].kind, LampModels::LED);
    EXPECT_EQ(found[1].position, glm::vec3(0, 0, 69.9F));
    EXPECT_EQ(StreetLights::registry().size(), 2U);  // the freed owner's entry is gone
    // The group's rectangle grown by the radius must hold the centre.
    EXPECT_TRUE(StreetLights::nearest_points({0, 0, 140}, 10, 69.0F).empty());
    // All three heads of the list lie within 100 m, so here it is the count that limits the
    // result.
    EXPECT_EQ(StreetLights::nearest_points({0, 0, 0}, 1, 100.0F).size(), 1U);
    StreetLights::clear();
}

// The camera looks down at an angle, yet the centre lies a full 20 m ahead at the camera's own
// height: the slope is dropped from the direction before the distance is applied.
TEST(StreetLights, ViewCentreIsAheadOnTheLevel) {
    engine::Camera3D camera;
    camera.set_global_transform(engine::Transform3D::looking_at({10, 5, 0}, {10, 0, -10}));
    const glm::vec3 ahead = StreetLights::view_center(camera);
    EXPECT_NEAR(ahead.x, 10.0F, 1e-4F);
    EXPECT_NEAR(ahead.y, 5.0F, 1e-4F);
    EXPECT_NEAR(ahead.z, -20.0F, 1e-4F);
    // Looking straight down leaves no level direction to follow, so the centre is the camera's own
    // position. The up vector is given because the usual one would be parallel to the view.
    camera.set_global_transform(engine::Transform3D::looking_at({10, 5, 0}, {10, -5, 0}, {0, 0, -1}));
    EXPECT_EQ(StreetLights::view_center(camera), glm::vec3(10, 5, 0));
}

// A clock that is not the day and night cycle: the level comes from its hour.
class HourClock : public engine::Node, public WorldClock {
public:
    HourClock() : engine::Node("DayNightCycle") { add_to_group(GROUP); }
    [[nodiscard]] GameDate date() const override { return {2026, 12, 21}; }
    [[nodiscard]] double current_time() const override { return hour; }
    [[nodiscard]] double time_speed() const override { return 0.0; }
    [[nodiscard]] std::string weather() const override { return "clear"; }
    [[nodiscard]] engine::io::Json weather_save() const override { return {}; }
    [[nodiscard]] GameDate parse_date(std::string_view) const override { return date(); }
    void set_date(GameDate) override {}
    void set_time_speed(double) override {}
    void set_weather(std::string_view) override {}
    bool weather_restore(const engine::io::Json&) override { return false; }
    void set_time(double h) override { hour = h; }

    // Tests write this directly to change the time. The starting value lies past the end of the
    // evening ramp, so they begin at full night.
    double hour = 22.5;
};

// A night scene with one clock, one camera and one tile of lamps. The node itself is left to
// `start()`, so a test can still change options before it is made.
class StreetLightsNode : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        StreetLights::clear();
        LampModels::clear();  // the shared material is made on this test's renderer
        // The quality is pinned because it sets the size of the pool: the tests count on ten
        // lights.
        FurnitureQuality::set_override("moyen");
        // Both values are chosen to show up in the checks: the doubled range on the spots, and 7
        // on the material of the heads.
        NightAmbiance::load_from(engine::io::Json::parse(R"({"lampadaire_portee_gain": 2.0, "tete_energie": 7.0})"));
        clock = tree.root()->emplace_child<HourClock>();
        camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->make_current();
        camera->set_global_transform(engine::Transform3D::looking_at({0, 1.7F, 0}, {0, 1.7F, -1}));
        tile = tree.root()->emplace_child<engine::Node3D>("StreetFurniture");
        // 25 heads on a line through the view centre (0, 1.7, -20), 2 m apart: the 10 nearest
        // to it lie within 10 m of it.
        std::vector<glm::vec3> heads;
        // x runs from -24 to 24 in steps of 2, with the middle head (i = 12) right at the view
        // centre's x.
        for (int i = 0; i < 25; ++i) heads.push_back({static_cast<float>(i - 12) * 2.0F, 6.0F, -20.0F});
        StreetLights::register_lamps(tile, heads, std::vector<uint8_t>(25, LampModels::SODIUM));
    }
    void TearDown() override {
        StreetLights::clear();
        // Reset here and not in the test that sets it, so the option is dropped even when an
        // assertion ends that test early.
        engine::os::UserArgs::set_current({});
        FurnitureQuality::clear();
        NightAmbiance::reset();
        // The shared material is let go while the renderer it was made on is still up.
        LampModels::clear();
        NullRendererTest::TearDown();
    }
    // Makes the node through a tile's call and runs a frame so that it enters the scene.
    StreetLights* start() {
        StreetLights::ensure(tile);
        tree.iteration(1.0 / 60.0);
        return StreetLights::current();
    }
    // Counts the visible lights of the pool. The pool keeps its size by day and hides its lights,
    // so `lights().size()` would not tell night from day.
    [[nodiscard]] static int shown(const StreetLights& node) {
        int n = 0;
        for (const engine::Light3D* light : node.lights()) n += light->is_visible() ? 1 : 0;
        return n;
    }
    // Gives -1 when the parameter is missing or is not a float, which none of the expected values
    // (0, 1 and 7) can be mistaken for.
    [[nodiscard]] float lamp_param(std::string_view name) const {
        const engine::render::ShaderValue* v = server->material_get_param(LampModels::material()->id(), name);
        return v != nullptr && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -1.0F;
    }

    engine::SceneTree tree;
    HourClock* clock = nullptr;
    engine::Camera3D* camera = nullptr;
    engine::Node3D* tile = nullptr;
};

TEST_F(StreetLightsNode, TheTilesMakeOneNodeWithItsReflections) {
    engine::Node3D outside("StreetFurniture");
    // A tile that is not in a scene has no root to put the node under, so the call makes nothing.
    StreetLights::ensure(&outside);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(StreetLights::current(), nullptr);

    StreetLights::ensure(tile);
    StreetLights::ensure(tile);  // the waiting node counts
    tree.iteration(1.0 / 60.0);
    StreetLights* node = StreetLights::current();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), tree.root());
    EXPECT_EQ(node->name(), StreetLights::NODE_NAME);
    EXPECT_NE(dynamic_cast<LightReflections*>(node->find_child(LightReflections::NODE_NAME)), nullptr);
    // Counted by name among the root's children, since `current()` would give one node even if two
    // had been made.
    int made = 0;
    for (const auto& child : tree.root()->get_children()) made += child->name() == StreetLights::NODE_NAME ? 1 : 0;
    EXPECT_EQ(made, 1);

    // Once the node is freed `current()` must go back to null; otherwise the next `ensure` would
    // take it for still there and the lamps would stay without lights.
    node->queue_free();
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(StreetLights::current(), nullptr);
    StreetLights::ensure(tile);
    tree.iteration(1.0 / 60.0);
    EXPECT_NE(StreetLights::current(), nullptr);
}

TEST_F(StreetLightsNode, AtNightTheTenNearestHeadsCarryTheLights) {
    StreetLights* node = start();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->lights().size(), 10U);
    EXPECT_EQ(node->night(), 1.0);
    EXPECT_EQ(shown(*node), 10);
    for (const engine::Light3D* light : node->lights()) {
        const glm::vec3 at = light->global_position();
        // Nine heads lie within 8 m of the centre (x from -8 to 8). The tenth is at -10 or 10,
        // equally far, so the check allows both sides.
        EXPECT_LE(std::abs(at.x), 10.0F);
        // The light hangs a quarter of a metre below its head: 6 - 0.25 = 5.75.
        EXPECT_NEAR(at.y, 5.75F, 1e-4F);
        EXPECT_EQ(light->type(), engine::render::LightType::spot);
        EXPECT_NEAR(light->settings().range, 32.0F, 1e-4F);  // the tuning's range gain
        EXPECT_EQ(light->settings().spot_angle, StreetLights::SPOT_ANGLE);
        EXPECT_FALSE(light->settings().shadows);
        EXPECT_EQ(light->settings().color, LampModels::light_color(LampModels::SODIUM));
        // At night level 1 a light has the full pool energy; the day test below sees it scaled.
        EXPECT_NEAR(light->settings().energy, node->pool_energy(), 1e-4F);
        // Pointing down.
        EXPECT_NEAR(light->global_transform().xform({0, 0, -1}).y - at.y, -1.0F, 1e-4F);
    }
    EXPECT_EQ(lamp_param("night"), 1.0F);
    EXPECT_EQ(lamp_param("emission_energy"), 7.0F);

    // A hidden tile lights nothing.
    tile->set_visible(false);
    // Called directly so that the test need not wait for the next timed update.
    node->_update();
    EXPECT_EQ(shown(*node), 0);
}

TEST_F(StreetLightsNode, ByDayThePoolIsHiddenAndTheHeadsDark) {
    StreetLights* node = start();
    ASSERT_NE(node, nullptr);
    clock->hour = 12.0;
    // The next update comes within a quarter of a second of game time.
    for (int i = 0; i < 20; ++i) tree.iteration(1.0 / 60.0);
    // Twenty frames make a third of a second, longer than the interval between updates, so the new
    // hour has been read by now.
    EXPECT_EQ(node->night(), 0.0);
    EXPECT_EQ(shown(*node), 0);
    EXPECT_EQ(lamp_param("night"), 0.0F);
    clock->hour = 17.5;
    node->_update();
    // At half night the whole pool is shown and the lights are dimmed: the level scales the
    // energy, not the number of lights.
    EXPECT_EQ(shown(*node), 10);
    EXPECT_NEAR(node->lights()[0]->settings().energy, node->pool_energy() * 0.5F, 1e-4F);
}

TEST_F(StreetLightsNode, TheOmniOptionGivesOmniLightsOfFourteenMetres) {
    // Set before `start()`, because the kind of light is settled when the node makes its pool.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--lampadaires=omni"}));
    StreetLights* node = start();
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(StreetLights::use_spots());
    ASSERT_EQ(node->lights().size(), 10U);
    for (const engine::Light3D* light : node->lights()) {
        EXPECT_EQ(light->type(), engine::render::LightType::omni);
        // The fixture's range gain of 2 is in force here too, but it does not stretch the omni
        // lights as it does the spots.
        EXPECT_EQ(light->settings().range, 14.0F);
    }
    EXPECT_NEAR(node->pool_energy(), static_cast<float>(NightAmbiance::lamp_energy(StreetLights::OMNI_ENERGY)), 1e-5F);
    // The pool is rebuilt as spots in the same node and is placed and shown at once, without
    // another frame.
    node->build_lights(true);
    EXPECT_EQ(node->lights()[0]->type(), engine::render::LightType::spot);
    EXPECT_EQ(shown(*node), 10);
}

}  // namespace
}  // namespace game
