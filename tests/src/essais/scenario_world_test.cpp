// The runner's world operations that work without a world: the sun's command-line settings and
// the trailing speed samples.

#include <gtest/gtest.h>

#include "src/essais/scenario_launcher.h"
#include "src/essais/sun_overrides.h"

namespace {

using game::SunOverrides;

TEST(SunOverrides, EachKeyReadAsItsOwnTypeAndNothingElse) {
    struct Row {
        const char* list;
        int applied;
        int refused;
    };
    const Row rows[] = {
        {"atlas=2048,energy=1.5,shadows=false", 3, 0},
        {",,atlas=1024,,", 1, 0},
        // Unknown properties never reach the light: no setter is looked up by name.
        {"color=1,script=rm -rf /,atlas", 0, 3},
        {"atlas=2048.5,energy=abc,shadows=oui,bias=nan", 0, 4},
        {"atlas=-4,split_1= 0.25 ", 1, 1},
    };
    for (const Row& r : rows) {
        engine::render::LightSettings sun;
        const auto result = SunOverrides::apply(r.list, sun);
        EXPECT_EQ(static_cast<int>(result.applied.size()), r.applied) << r.list;
        EXPECT_EQ(static_cast<int>(result.refused.size()), r.refused) << r.list;
    }
}

TEST(SunOverrides, AppliedValuesReachTheLight) {
    engine::render::LightSettings sun;
    const auto result = SunOverrides::apply("atlas=2048,energy=1.5,shadows=false,energy=oops,max_distance=250", sun);
    EXPECT_EQ(sun.directional_shadow.atlas_size, 2048);
    EXPECT_FLOAT_EQ(sun.energy, 1.5f);
    EXPECT_FALSE(sun.shadows);
    EXPECT_FLOAT_EQ(sun.directional_shadow.max_distance, 250.0f);
    ASSERT_EQ(result.applied.size(), 4u);
    EXPECT_EQ(result.applied[0].key, "atlas");
    EXPECT_EQ(result.applied[0].value, "2048");
}

TEST(ScenarioWorld, TrailingSamplesKeepTheLastHalfSecondButAtLeastTen) {
    std::vector<std::pair<double, double>> samples;
    EXPECT_TRUE(game::ScenarioLauncher::trailing_samples(samples).empty());
    for (int i = 0; i < 5; ++i) samples.emplace_back(i * 0.1, i);
    EXPECT_EQ(game::ScenarioLauncher::trailing_samples(samples).size(), 5u);
    samples.clear();
    // 60 samples a second for 3 s: the last 0.5 s hold 31 of them.
    for (int i = 0; i < 180; ++i) samples.emplace_back(i / 60.0, i);
    const auto last = game::ScenarioLauncher::trailing_samples(samples);
    EXPECT_EQ(last.size(), 31u);
    EXPECT_EQ(last.back(), 179.0);
    samples.clear();
    // Sparse samples: never fewer than ten.
    for (int i = 0; i < 20; ++i) samples.emplace_back(i * 1.0, i);
    EXPECT_EQ(game::ScenarioLauncher::trailing_samples(samples).size(), 10u);
}

}  // namespace
