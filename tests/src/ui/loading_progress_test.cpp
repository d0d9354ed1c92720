/*
 * Checks the progress model behind the loading screen, and how a plan from the command line
 * becomes a number of tiles to wait for. Stage values feed a weighted total that only rises, and
 * the first unfinished stage is the current one. The zone data and the log sink are shared, so the
 * tests clear them after use.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "src/systems/play_zone.h"
#include "src/ui/loading_progress.h"
#include "src/ui/loading_screen.h"

using namespace game;

TEST(LoadingProgress, TotalIsAWeightedMeanThatNeverFalls) {
    LoadingProgress p({{"tuiles", 0.0}});
    EXPECT_DOUBLE_EQ(p.weight("tuiles"), 0.0);
    EXPECT_DOUBLE_EQ(p.weight("donnees"), 1.0);
    p.set_stage("donnees", 1.0);  // weight 1 of 9
    EXPECT_NEAR(p.total(), 1.0 / 9.0, 1e-12);
    p.set_stage("donnees", 0.2);  // values never fall either
    EXPECT_DOUBLE_EQ(p.stage("donnees"), 1.0);
    // A weight of 0 removes the stage from the total but not from the order: it is still
    // unfinished, so it is current.
    EXPECT_EQ(p.current(), "tuiles");
    p.set_stage("tuiles", 1.0);
    EXPECT_EQ(p.current(), "ponts");
    EXPECT_EQ(LoadingProgress::label(p.current()), "Ponts et monuments");
    EXPECT_EQ(LoadingProgress::label("nulle_part"), "Prêt");
    for (const auto& s : LoadingProgress::STAGES) p.skip(s.id);
    EXPECT_TRUE(p.is_done());
    EXPECT_DOUBLE_EQ(p.total(), 1.0);
    EXPECT_EQ(p.current(), "");
}

TEST(LoadingProgress, UnknownStagesAndPlansAreReported) {
    std::vector<std::string> warnings;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    LoadingProgress p;
    p.set_stage("fantome", 1.0);
    const std::string plan = LoadingScreen::plan_name(engine::os::UserArgs({"--chargement=tout", "--chargement=large"}));
    engine::log::clear_sink();
    EXPECT_EQ(plan, "large") << "a plan that names nothing is skipped and the search goes on";
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "LoadingProgress: étape inconnue fantome");
    EXPECT_EQ(warnings[1], "LoadingScreen: plan inconnu tout (depart, large, carte)");
    EXPECT_EQ(LoadingScreen::plan_radius(engine::os::UserArgs()), -1);
}

TEST(LoadingScreen, PlannedTilesFollowThePlanOnTheZone) {
    // The bounds are inclusive: 0 to 19 and 0 to 14 give 20 by 15 tiles.
    PlayZone::set_data({{"tiles", {{"min_x", 0}, {"min_y", 0}, {"max_x", 19}, {"max_y", 14}}},
                        {"extra_tiles", engine::io::Json::array()},
                        {"reference", {{"lon", 0.0}, {"lat", 0.0}}}});
    // Radius 2 is a square of 5 by 5. Radius -1 takes the whole zone, 20 × 15 = 300, and radius 9
    // is 19 wide but clipped to the zone's 15 rows.
    EXPECT_EQ(LoadingScreen::planned_tiles(2), 25);   // "large": weight 11.25 s
    EXPECT_EQ(LoadingScreen::planned_tiles(-1), 300); // "carte": weight 135 s
    EXPECT_EQ(LoadingScreen::planned_tiles(9), 19 * 15);
    PlayZone::clear();
    // No loading screen: nothing to wait for, builders never hold back.
    EXPECT_FALSE(LoadingScreen::active());
    EXPECT_TRUE(LoadingScreen::yield_after(0));
}
