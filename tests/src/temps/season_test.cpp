/*
 * Pins the numeric contract of Season, a set of static functions fed with a fractional day of the
 * year, mostly by tables of day and expected value. The first tests call pure functions that need
 * no setup. The SeasonPush tests exercise the shared state instead: update turns a date and hour
 * into a day, pushes shader globals and announces a SeasonChange, which the fixture collects in
 * pushes. Because that state is static, the fixture clears it before and after each test.
 */
#include "src/temps/season.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "src/temps/tree_kinds.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

namespace sp = tree_species;

TEST(SeasonCalendar, DayOfYearAndSeasonNames) {
    EXPECT_DOUBLE_EQ(Season::day_of_year({2026, 1, 1}, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(Season::day_of_year({2026, 12, 31}, 24.0), 366.0);
    EXPECT_DOUBLE_EQ(Season::day_of_year({2028, 12, 31}, 12.0), 366.5);
    EXPECT_DOUBLE_EQ(Season::day_of_year({2026, 1, 1}, 30.0), 2.0);
    struct Case {
        double t;
        std::string name;
    };
    // Each boundary day already belongs to the new season: 78.9 is still "hiver", 79.0 is
    // "printemps". The last row lies a full 365.25-day year past day 100 and must wrap to the same
    // name.
    for (const Case& c : std::vector<Case>{{78.9, "hiver"}, {79.0, "printemps"}, {171.9, "printemps"},
                                           {172.0, "ete"}, {265.0, "automne"}, {354.9, "automne"},
                                           {355.0, "hiver"}, {366.2, "hiver"}, {365.25 + 100.0, "printemps"}}) {
        EXPECT_EQ(Season::name_of(c.t), c.name) << c.t;
    }
}

TEST(SeasonCurves, KeyedCurvesEaseBetweenKeysAndAcrossNewYear) {
    struct Case {
        double t, christmas;
    };
    // The curve falls between days 7 and 8 and rises between 334 and 335, with the half value
    // midway. The rows at 366.0 and 367.5 check that it stays at 1.0 across New Year, when 367.5
    // stands for day 2.25 of the next year.
    for (const Case c : std::vector<Case>{{1.0, 1.0}, {7.0, 1.0}, {7.5, 0.5}, {8.0, 0.0}, {200.0, 0.0},
                                          {334.5, 0.5}, {335.0, 1.0}, {366.0, 1.0}, {367.5, 1.0}}) {
        EXPECT_NEAR(Season::christmas(c.t), c.christmas, 1e-9) << c.t;
    }
    // Days before the first key belong to the segment from the last key of the year before.
    const std::vector<SeasonKey> keys = {{15, 0.0}, {350, 1.0}};
    EXPECT_DOUBLE_EQ(Season::curve(350.0, keys), 1.0);
    // The segment is 380.25 - 350 = 30.25 days long, so its middle is 15.125 days before day 15,
    // at -0.125. A negative day must therefore be accepted.
    EXPECT_NEAR(Season::curve(15.0 - 15.125, keys), 0.5, 1e-9);  // midway from day 350 to 15 + 365.25
    EXPECT_DOUBLE_EQ(Season::curve(15.0, keys), 0.0);
    // The odds of 1 January sit between December's and January's, which are equal.
    const WeatherOdds odds = Season::weather_odds(1.0);
    EXPECT_NEAR(odds.cover, 0.5, 1e-9);
    EXPECT_NEAR(odds.rain, 0.35, 1e-9);
    const WeatherOdds april = Season::weather_odds(105.0);
    EXPECT_NEAR(april.cover, 0.35, 1e-9);
    EXPECT_NEAR(april.rain, 0.25, 1e-9);
}

TEST(SeasonTrees, LeavesComeAndGoBySpecies) {
    struct Case {
        int species;
        double t, bare;
    };
    // Spring rows run from bare (1.0) to leafed (0.0) and autumn rows back again. COMMON at day
    // 100 expects 0.741, which is what a smoothstep a third of the way through gives, 1 - (3/9 -
    // 2/27); a straight line would give 0.667. MAGNOLIA in January and CONIFER in December stay at
    // 0.0. The last row passes a bare 42 and still expects a value.
    for (const Case c : std::vector<Case>{{sp::PLANE, 100.0, 1.0},      {sp::PLANE, 115.0, 0.5},
                                          {sp::PLANE, 130.0, 0.0},      {sp::PLANE, 200.0, 0.0},
                                          {sp::PLANE, 315.5, 0.5},      {sp::PLANE, 338.0, 1.0},
                                          {sp::COMMON, 100.0, 0.741},   {sp::GINKGO, 327.0, 0.5},
                                          {sp::LIQUIDAMBAR, 117.0, 0.5}, {sp::MAGNOLIA, 20.0, 0.0},
                                          {sp::CONIFER, 340.0, 0.0},    {42, 105.0, 0.5}}) {
        EXPECT_NEAR(Season::leaf_bare(c.species, c.t), c.bare, 0.001) << c.species << " at " << c.t;
    }
    EXPECT_DOUBLE_EQ(Season::leaf_turn(50.0), 1.0);
    EXPECT_DOUBLE_EQ(Season::leaf_turn(150.0), 0.0);
    EXPECT_DOUBLE_EQ(Season::leaf_turn(315.0), 1.0);
    EXPECT_DOUBLE_EQ(Season::leaf_fresh(108.0), 1.0);
    EXPECT_DOUBLE_EQ(Season::blossom(sp::HORSE_CHESTNUT, 125.0), 1.0);
    EXPECT_DOUBLE_EQ(Season::blossom(sp::LIME, 170.0), 0.6);
    // A species without blossom gives exactly 0.0 on a day when HORSE_CHESTNUT is in full flower.
    EXPECT_DOUBLE_EQ(Season::blossom(sp::PLANE, 125.0), 0.0);
    EXPECT_EQ(Season::blossom_color(sp::LIME), glm::dvec3(0.82, 0.8, 0.5));
    EXPECT_EQ(Season::blossom_color(sp::OAK), glm::dvec3(0.9, 0.9, 0.85));
}

TEST(SeasonTrees, LitterPeaksInLateAutumnAndIsGoneByTheTwentiethOfJanuary) {
    struct Case {
        double t, litter;
    };
    // Litter reaches 1.0 on day 338, the day the plane trees above are fully bare. It then falls
    // over New Year, 0.45 on day 1 and nothing on day 20, so the curve has to carry on across the
    // year's end.
    for (const Case c : std::vector<Case>{{120.0, 0.0}, {250.0, 0.0}, {293.0, 0.278}, {315.5, 0.6},
                                          {338.0, 1.0}, {1.0, 0.45}, {20.0, 0.0}, {60.0, 0.0}}) {
        EXPECT_NEAR(Season::litter(c.t), c.litter, 0.005) << c.t;
    }
}

TEST(SeasonWeather, TemperaturesClothesAndTerraces) {
    const double jan15 = 15.0;
    const double jul15 = 196.0;
    // The day carries the hour as a fraction and the hour is passed again by itself. The two must
    // agree, hence 15.0 / 24.0 beside 15.0.
    EXPECT_NEAR(Season::temperature_c(jan15 + 15.0 / 24.0, 15.0), 7.83, 0.01);
    EXPECT_NEAR(Season::temperature_c(jan15 + 3.0 / 24.0, 3.0), 4.88, 0.01);
    EXPECT_NEAR(Season::temperature_c(jul15 + 15.0 / 24.0, 15.0), 22.4, 0.01);

    // The weights are shares of one whole: 0.73 + 0.27 + 0.0 = 1.
    const ClothingWeights winter = Season::clothing_weights(jan15 + 0.5, 12.0);
    EXPECT_NEAR(winter.hiver, 0.73, 0.01);
    EXPECT_NEAR(winter.mi_saison, 0.27, 0.01);
    EXPECT_DOUBLE_EQ(winter.ete, 0.0);
    EXPECT_NEAR(Season::clothing_weights(jul15 + 15.0 / 24.0, 15.0).ete, 0.98, 0.01);

    struct Case {
        double t, hour;
        std::string weather;
        double share;
    };
    // The first three rows share one moment, so only the weather moves the result: 1.0 clear, 0.75
    // overcast, 0.1 in rain. The last two keep the July day and clear sky but sit at the edges of
    // the day, at 07:00 and 23:45, where the share drops below 0.1.
    for (const Case& c : std::vector<Case>{{jul15 + 15.0 / 24.0, 15.0, "clear", 1.0},
                                           {jul15 + 15.0 / 24.0, 15.0, "rain", 0.1},
                                           {jul15 + 15.0 / 24.0, 15.0, "overcast", 0.75},
                                           {jan15 + 0.5, 12.0, "clear", 0.15},
                                           {jul15 + 7.0 / 24.0, 7.0, "clear", 0.096},
                                           {jul15 + 23.75 / 24.0, 23.75, "clear", 0.093}}) {
        EXPECT_NEAR(Season::terrace_share(c.t, c.hour, c.weather), c.share, 0.005) << c.hour << " " << c.weather;
    }
}

TEST(SeasonWeather, WeatherOfTheDayFromTwoDraws) {
    // The first draw decides rain against the odds of 0.25 for day 105: 0.2 is below, 0.3 above.
    // The second draw then separates overcast from clear. Its cut lies between 0.4 and 0.5, higher
    // than the plain cover odds of 0.35.
    EXPECT_EQ(Season::weather_for_day(105.0, 0.2, 0.9), "rain");
    EXPECT_EQ(Season::weather_for_day(105.0, 0.3, 0.5), "clear");
    EXPECT_EQ(Season::weather_for_day(105.0, 0.3, 0.4), "overcast");
}

// The globals a season pushes, read from a null renderer, and the changes it announces.
class SeasonPush : public NullRendererTest {
protected:
    // Season is cleared before the listener is connected, so pushes starts empty and holds only
    // what the test itself causes.
    void SetUp() override {
        NullRendererTest::SetUp();
        Season::clear();
        connection = Season::changed().connect([this](const SeasonChange& change) { pushes.push_back(change); });
    }
    // The listener captures this fixture, so it has to be disconnected before the fixture is
    // destroyed; otherwise the static signal would keep a dangling pointer.
    void TearDown() override {
        Season::changed().disconnect(connection);
        Season::clear();
        NullRendererTest::TearDown();
    }
    engine::ConnectionId connection = 0;
    std::vector<SeasonChange> pushes;
};

TEST_F(SeasonPush, UpdatePushesTheCityGlobalsAndTheTreesSeason) {
    // 15 December is day 334 + 15 = 349, and noon makes it 349.5, the value expected in the rest
    // of this test.
    Season::update({2026, 12, 15}, 12.0);
    EXPECT_FLOAT_EQ(global<float>("christmas", -1.0F), 1.0F);
    // No hour is given here, so the default one must lead to the same colours as the noon passed
    // to update; the comparisons below are exact.
    const LoireColors loire = Season::loire_colors(Season::day_of_year({2026, 12, 15}));
    EXPECT_EQ(global<glm::vec3>("loire_color", glm::vec3(-1.0F)), glm::vec3(loire.surface));
    EXPECT_EQ(global<glm::vec3>("loire_deep_color", glm::vec3(-1.0F)), glm::vec3(loire.deep));
    const engine::render::ShaderValue* grass = server->global_shader_parameter_get("grass_color");
    // The pointer and the held type are checked with ASSERT because the lines below dereference
    // the pointer and call std::get, which throws on another type.
    ASSERT_NE(grass, nullptr);
    ASSERT_TRUE(std::holds_alternative<glm::vec4>(*grass));
    const glm::dvec3 expected = Season::GRASS_BASE * Season::grass_tint(349.5);
    EXPECT_NEAR(std::get<glm::vec4>(*grass).g, expected.g, 1e-6);
    ASSERT_EQ(pushes.size(), 1U);
    EXPECT_DOUBLE_EQ(pushes[0].day, 349.5);
    EXPECT_DOUBLE_EQ(pushes[0].bare, Season::leaf_bare(sp::COMMON, 349.5));
    EXPECT_DOUBLE_EQ(Season::current_day(), 349.5);

    Season::update({2026, 7, 1}, 12.0);
    EXPECT_FLOAT_EQ(global<float>("christmas", -1.0F), 0.0F);
}

TEST_F(SeasonPush, SmallStepsHoldAndForce) {
    // Before the first push the day is -1.0, which no date produces, as days start at 1.0.
    EXPECT_DOUBLE_EQ(Season::current_day(), -1.0);
    Season::apply(100.0);
    // A step of 0.03 day is too small to push, unless forced as below. The later step from 100.03
    // to 100.1 is 0.07 day and passes, so the threshold lies between the two.
    Season::apply(100.03);
    EXPECT_EQ(pushes.size(), 1U);
    Season::apply(100.03, true);
    EXPECT_EQ(pushes.size(), 2U);
    Season::apply(100.1);
    EXPECT_EQ(pushes.size(), 3U);

    // While held, an update is dropped even though the date has jumped by months; force overrides
    // the hold.
    Season::set_hold(true);
    Season::update({2026, 9, 1}, 12.0);
    EXPECT_EQ(pushes.size(), 3U);
    Season::update({2026, 9, 1}, 12.0, true);
    EXPECT_EQ(pushes.size(), 4U);
    // Across New Year the day falls by a whole year: applied at once.
    Season::set_hold(false);
    // The plain difference to the next call is 365.2 days. Measured modulo a 365.25-day year it
    // would be only 0.05, so the jump must be judged on the raw day numbers.
    Season::apply(366.2);
    Season::apply(1.0);
    EXPECT_EQ(pushes.size(), 6U);
}

}  // namespace
}  // namespace game
