/*
 * Checks what dresses the streets: the seasonal litter and grass tint, the lookups for lamp
 * colours, furniture distances and shared materials, the day of the year, and the search for the
 * nearest lamp heads. The classes under test keep their state in statics, so the fixtures reset it
 * before and after a test. In the season tests `Season::apply` drives the trees and the grass
 * through the listeners hooked up in `SetUp`, and the result is read back from shader globals. The
 * lamp tests work on the registry alone, without a renderer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/os/user_args.h"
#include "src/decor/furniture_models.h"
#include "src/decor/lamp_models.h"
#include "src/decor/pitch_materials.h"
#include "src/decor/street_lights.h"
#include "src/decor/tree_models.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/night_ambiance.h"
#include "src/temps/season.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

class SeasonFollowers : public NullRendererTest {
protected:
    // The base fixture comes first because the tests read shader globals from its `server`. All
    // three classes are cleared before the listeners are added, so a test does not start from the
    // season or tint of the one before.
    void SetUp() override {
        NullRendererTest::SetUp();
        Season::clear();
        TreeModels::clear();
        PitchMaterials::clear();
        TreeModels::follow_season();
        PitchMaterials::follow_season();
        TreeModels::follow_season();  // a second call adds no second listener
    }
    void TearDown() override {
        Season::clear();
        TreeModels::clear();
        PitchMaterials::clear();
        NullRendererTest::TearDown();
    }
};

// The -1 handed to `global` differs from the litter values expected here, so a parameter that was
// not set cannot pass for one.
TEST_F(SeasonFollowers, ANewSeasonReachesTheTreesAndTheGrass) {
    Season::apply(315.5);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), static_cast<float>(Season::litter(315.5)));
    EXPECT_NEAR(global<float>("fallen_leaves", -1.0F), 0.6F, 0.005F);
    const TreeSeason autumn = TreeModels::last_season();
    EXPECT_EQ(autumn, TreeModels::season_for_day(315.5));
    EXPECT_DOUBLE_EQ(autumn.turn, 1.0);
    const glm::dvec3 tint = Season::grass_tint(315.5);
    // The grass takes half of the tint: a tint of t gives a factor of (1 + t) / 2.
    EXPECT_NEAR(PitchMaterials::grass_factor().r, (1.0 + tint.r) / 2.0, 1e-12);

    // The same season on the same day again changes nothing; on another day it runs again.
    server->global_shader_parameter_set("fallen_leaves", -2.0F);
    // The -2 written by hand is a marker. It stays only if the call returns without setting the
    // global again.
    TreeModels::apply_season(autumn, TreeModels::last_day());
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), -2.0F);
    // The season is unchanged but the litter follows the day, so the day has to be part of the
    // comparison that decides whether to skip.
    TreeModels::apply_season(autumn, 340.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), static_cast<float>(Season::litter(340.0)));
    // Midsummer: green, in leaf, no litter.
    Season::apply(200.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), 0.0F);
    EXPECT_DOUBLE_EQ(TreeModels::last_season().bare, 0.0);
}

TEST(PitchMaterialsTint, HalfwayBetweenWhiteAndTheTint) {
    PitchMaterials::clear();
    EXPECT_EQ(PitchMaterials::grass_factor(), glm::dvec3(1.0));
    // Traced: (1 + 1.34) / 2 = 1.17 for red and (1 + 0.76) / 2 = 0.88 for blue. Before this call
    // the factor is plain white.
    PitchMaterials::apply_grass_tint({1.34, 1.05, 0.76});
    EXPECT_NEAR(PitchMaterials::grass_factor().r, 1.17, 1e-12);
    EXPECT_NEAR(PitchMaterials::grass_factor().b, 0.88, 1e-12);
    PitchMaterials::clear();
}

TEST(LampModelsColor, ByKindClamped) {
    EXPECT_EQ(LampModels::light_color(0), glm::vec3(1.0F, 0.9F, 0.78F));
    EXPECT_EQ(LampModels::light_color(1), glm::vec3(1.0F, 0.58F, 0.22F));
    EXPECT_EQ(LampModels::light_color(2), glm::vec3(1.0F, 0.72F, 0.42F));
    // Kinds out of range go to the nearest end, not round: 7 becomes 2 and -3 becomes 0.
    EXPECT_EQ(LampModels::light_color(7), LampModels::light_color(2));
    EXPECT_EQ(LampModels::light_color(-3), LampModels::light_color(0));
}

TEST(FurnitureModelsCatalogue, DistancesById) {
    using F = FurnitureModels;
    EXPECT_DOUBLE_EQ(F::distance(F::LOD_DISTANCE, F::BUS_SHELTER), 40.0);
    EXPECT_DOUBLE_EQ(F::distance(F::LOD_DISTANCE, F::BUS_STOP_POLE), 25.0);
    EXPECT_DOUBLE_EQ(F::distance(F::VISIBILITY, F::BUS_SHELTER), 160.0);
    EXPECT_DOUBLE_EQ(F::distance(F::VISIBILITY, F::BUS_STOP_POLE), 110.0);
    // An id that is not in the table gives 0, not an error.
    EXPECT_DOUBLE_EQ(F::distance(F::VISIBILITY, "banc"), 0.0);
}

TEST(FurnitureModelsCatalogue, SharedMaterialsAreMadeOncePerName) {
    FurnitureModels::clear_materials();
    const auto matte = FurnitureModels::_material("fm_matte");
    // Checked first because two null pointers would also compare equal below.
    ASSERT_NE(matte, nullptr);
    EXPECT_EQ(FurnitureModels::_material("fm_matte"), matte);
    EXPECT_NE(FurnitureModels::_material("fm_bag"), matte);
    FurnitureModels::clear_materials();
}

// Days count from 1, so 1 February is 31 + 1 = 32, and 31 December of a leap year is 366.
TEST(TreeModelsCalendar, TheDayOfTheYearOfTheClocksDate) {
    DayNightCycle clock;
    clock.set_date({2026, 1, 1});
    EXPECT_EQ(TreeModels::game_day_of_year(&clock), 1);
    clock.set_date({2026, 2, 1});
    EXPECT_EQ(TreeModels::game_day_of_year(&clock), 32);
    clock.set_date({2024, 12, 31});
    EXPECT_EQ(TreeModels::game_day_of_year(&clock), 366);
    // Without a clock: the "--date=" option.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--date=2026-06-21"}));
    // 21 June 2026 is 151 days for January to May plus 21, which makes 172.
    EXPECT_EQ(TreeModels::game_day_of_year(nullptr), 172);
    // The options are shared by the whole test program, so they are emptied again for the tests
    // that follow.
    engine::os::UserArgs::set_current({});
}

class StreetLightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StreetLights::clear();
        // An empty tuning leaves the lamp gain neutral, which the first energy check below relies
        // on.
        NightAmbiance::load_from(engine::io::Json::object());
    }
    void TearDown() override {
        StreetLights::clear();
        NightAmbiance::reset();
    }
};

// Along the ground the heads lie 0, 4, 10 and 30 m from the centre. The first three are returned
// in that order though they belong to two owners, and the last is beyond the 20 m radius.
TEST_F(StreetLightsTest, NearestHeadsFirstWithinTheRadius) {
    auto quay = std::make_unique<engine::Node3D>("Quai");
    auto square = std::make_unique<engine::Node3D>("Place");
    StreetLights::register_lamps(quay.get(), {{0, 6, 0}, {10, 6, 0}, {30, 6, 0}}, {1, 0});
    StreetLights::register_lamps(square.get(), {{4, 5, 0}}, {2});
    const std::vector<LightSource> near = StreetLights::nearby_sources({0, 1, 0}, 3, 20.0F, 1.0F, 0.5F);
    ASSERT_EQ(near.size(), 3U);
    EXPECT_EQ(near[0].position, glm::vec3(0, 6, 0));
    EXPECT_EQ(near[0].color, LampModels::light_color(LampModels::SODIUM));
    // The height is counted from the 1 m level, not from 0: 6 - 1 = 5.
    EXPECT_FLOAT_EQ(near[0].height, 5.0F);
    EXPECT_FLOAT_EQ(near[0].energy, StreetLights::LIGHT_ENERGY * 0.5F);
    // The night tuning's lamp gain multiplies every source.
    NightAmbiance::load_from(engine::io::Json::parse(R"({"lampadaire_energie_gain": 2})"));
    // The gain is read at the time of the search, so the lamps need no new registration. `near`
    // was filled before the change and keeps its values.
    EXPECT_FLOAT_EQ(StreetLights::nearby_sources({0, 1, 0}, 1, 20.0F, 1.0F, 0.5F)[0].energy,
                    StreetLights::LIGHT_ENERGY * 2.0F * 0.5F);
    EXPECT_EQ(near[1].position, glm::vec3(4, 5, 0));
    EXPECT_EQ(near[1].color, LampModels::light_color(LampModels::WARM));
    EXPECT_EQ(near[2].position, glm::vec3(10, 6, 0));
    EXPECT_EQ(near[2].color, LampModels::light_color(LampModels::LED));  // a kind left out is LED
    EXPECT_EQ(StreetLights::nearby_sources({0, 1, 0}, 1, 20.0F).size(), 1U);

    // Bounds in x and z, for the lamp light map.
    const std::vector<LampRegistration>& groups = StreetLights::registry();
    ASSERT_EQ(groups.size(), 2U);
    // The rectangle spans x from 0 to 30 and z from 0 to 0; the 6 m height of the heads has no
    // part in it.
    EXPECT_EQ(groups[0].group.bounds, glm::vec4(0, 0, 30, 0));

    // Hidden owners are skipped; freed ones dropped.
    quay->set_visible(false);
    // With the quay hidden, the one head of the square is all that remains within 100 m.
    ASSERT_EQ(StreetLights::nearby_sources({0, 1, 0}, 8, 100.0F).size(), 1U);
    square.reset();
    EXPECT_TRUE(StreetLights::nearby_sources({0, 1, 0}, 8, 100.0F).empty());
    // The entry that stays is the hidden quay's: hiding keeps a registration, while destroying the
    // owner ends it.
    EXPECT_EQ(StreetLights::registry().size(), 1U);
    StreetLights::unregister_lamps(quay.get());
    EXPECT_TRUE(StreetLights::registry().empty());
}

}  // namespace
}  // namespace game
