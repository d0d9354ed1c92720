// The pitch models: visibility distances by graphics preset (read on the main thread, kept for
// the workers), the transforms that stand and stretch a model, and a missing model file.

#include <gtest/gtest.h>

#include <thread>

#include "engine/jobs/main_thread.h"
#include "src/decor/pitch_models.h"
#include "src/services/settings_manager.h"

namespace game {
namespace {

class PitchModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::jobs::claim_main_thread_if_unset();
        PitchModels::clear();
    }
    void TearDown() override { PitchModels::clear(); }
};

TEST_F(PitchModelsTest, RangesFollowThePresetReadOnTheMainThread) {
    struct Case {
        const char* preset;
        const char* model;
        std::array<double, 2> ranges;
    };
    const Case cases[] = {
        {"bas", "skate_bowl", {72.0, 360.0}},
        {"eleve", "goal_soccer", {60.0, 300.0}},
        {"mobile", "hoop", {24.0, 120.0}},
        {"tres_bas", "skate_funbox", {36.0, 180.0}},
        {"Ultra", "skate_curb", {120.0, 600.0}},
    };
    SettingsManager settings;
    for (const Case& c : cases) {
        settings.graphics_quality = c.preset;
        const std::array<double, 2> r = PitchModels::ranges_of(c.model);
        EXPECT_NEAR(r[0], c.ranges[0], 1e-9) << c.preset;
        EXPECT_NEAR(r[1], c.ranges[1], 1e-9) << c.preset;
    }
    // A worker keeps the last scale the main thread read, whatever the settings say now.
    settings.graphics_quality = "bas";
    (void)PitchModels::distance_scale();
    settings.graphics_quality = "ultra";
    std::array<double, 2> on_worker{};
    std::thread([&] { on_worker = PitchModels::ranges_of("skate_bowl"); }).join();
    EXPECT_NEAR(on_worker[1], 360.0, 1e-9);
}

TEST_F(PitchModelsTest, PlaceAndSpanKeepTheModelUpright) {
    const glm::mat4 m = PitchModels::place({3.0, 4.0}, 0.5, {0.0, 2.0}, {2.0, 1.0, 1.0});
    EXPECT_EQ(glm::vec3(m[0]), glm::vec3(0.0F, 0.0F, 2.0F));  // x along dir (tile y is world z)
    EXPECT_EQ(glm::vec3(m[1]), glm::vec3(0.0F, 1.0F, 0.0F));
    EXPECT_EQ(glm::vec3(m[2]), glm::vec3(-1.0F, 0.0F, 0.0F));  // x × up
    EXPECT_EQ(glm::vec3(m[3]), glm::vec3(3.0F, 0.5F, 4.0F));
    // A 2 m model stretched over 8 m rising 1 m: the end lands on b, y stays vertical.
    const glm::mat4 s = PitchModels::span({0.0, 0.0}, 1.0, {8.0, 0.0}, 2.0, 2.0);
    const glm::vec4 end = s * glm::vec4(2.0F, 0.0F, 0.0F, 1.0F);
    EXPECT_EQ(glm::vec3(end), glm::vec3(8.0F, 2.0F, 0.0F));
    EXPECT_EQ(glm::vec3(s[1]), glm::vec3(0.0F, 1.0F, 0.0F));
    EXPECT_EQ(glm::vec3(s[2]), glm::vec3(0.0F, 0.0F, 1.0F));
}

TEST_F(PitchModelsTest, AMissingModelGivesAnEmptyRecord) {
    EXPECT_TRUE(PitchModels::get_model("no_such_model_here").empty());
    PitchModel off_main;
    std::thread([&] { off_main = PitchModels::get_model("skate_bowl"); }).join();
    EXPECT_TRUE(off_main.empty());
}

}  // namespace
}  // namespace game
