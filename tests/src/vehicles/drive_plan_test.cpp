/*
 * Checks how the driving bench prints its measures, which steps it runs in which order, and which
 * figures it rejects. The step names are also the keys under which results are handed to the final
 * check, so renaming a step affects both sides.
 */
#include "src/vehicles/scenarios/drive_plan.h"

#include <gtest/gtest.h>

#include "src/vehicles/scenarios/drive_bench_run.h"

namespace game {
namespace {

TEST(DrivePlan, LineSortsKeysWithTwoDecimals) {
    // The keys are given out of order to show the sorting. 41.256 is rounded to 41.26, and the
    // flag is printed as a word.
    const DriveMeasures m{{"v_6s", 41.256}, {"v_3s", 45.0}, {"renversee", false}, {"t_0_100", -1.0}};
    EXPECT_EQ(DrivePlan::line(m), "renversee false  t_0_100 -1.00  v_3s 45.00  v_6s 41.26");
}

TEST(DrivePlan, TwentyFiveStepsInOrder) {
    const std::vector<DriveStep> steps = DrivePlan::steps();
    // This has to stop the test on a mismatch, because the checks below index into the list.
    ASSERT_EQ(steps.size(), 25u);
    EXPECT_EQ(steps.front().name, "acceleration");
    EXPECT_EQ(steps[5].name, "cercle_20");
    EXPECT_EQ(steps[20].name, "bordure_biais_10");
    EXPECT_EQ(steps.back().name, "garee_biais_8");
}

TEST(DriveBenchRun, ChecksCatchInsaneFigures) {
    using Done = std::vector<std::pair<std::string, DriveMeasures>>;
    // The order matters: the broken copy below changes entries by position, so bad[2] is
    // freinage_100 and bad[5] is cercle_90.
    const Done sane = {{"acceleration", {{"t_0_100", 11.0}}},
                       {"freinage_50", {{"distance", 11.0}}},
                       {"freinage_100", {{"distance", 40.0}}},
                       {"cercle_20", {{"renversee", false}}},
                       {"cercle_50", {{"renversee", false}}},
                       {"cercle_90", {{"renversee", false}}},
                       {"bordure_biais_10", {{"immobile_gaz", 0.0}}},
                       {"garee_biais_8", {{"immobile_gaz", 1.0}}}};
    EXPECT_TRUE(DriveBenchRun::check(sane).empty());
    Done bad = sane;
    bad[0].second["t_0_100"] = -1.0;
    bad[2].second["distance"] = 5.0;
    bad[5].second["renversee"] = true;
    // The sane entry has no such key, so this adds a figure that is not a number.
    bad[3].second["roulis"] = NAN;
    // Held still by a kerb or a parked car for longer than a second, the pedal down.
    bad[6].second["immobile_gaz"] = 1.2;
    bad[7].second["immobile_gaz"] = 30.0;
    // Six values were spoiled in six different steps, and each must yield exactly one complaint.
    EXPECT_EQ(DriveBenchRun::check(bad).size(), 6u);
}

}  // namespace
}  // namespace game
