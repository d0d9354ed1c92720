/*
 * Covers what the loading screen shows: its percent and stage texts, its layout, the captures
 * taken along the way and the rotation of posters. The poster tests write small images to a data
 * folder and advance time by hand through `rotate_posters`. The next image loads on the shared
 * worker pool, so they wait for the pool to be idle before each step; otherwise the timing would
 * depend on the worker.
 */
#include <gtest/gtest.h>

#include "engine/jobs/worker_pool.h"
#include "src/ui/loading_captures.h"
#include "src/ui/loading_posters.h"
#include "src/ui/loading_presentation.h"
#include "src/ui/loading_progress.h"
#include "tests/support/data_folder_fixture.h"

using namespace game;
using Json = engine::io::Json;

namespace {

TEST(LoadingPresentationTest, PercentAndStageTexts) {
    EXPECT_EQ(LoadingPresentation::percent_text(0.0), "0 %");
    // The percentage is cut, not rounded: 99.9 gives 99, so "100 %" is not shown before the end.
    EXPECT_EQ(LoadingPresentation::percent_text(0.999), "99 %");
    EXPECT_EQ(LoadingPresentation::percent_text(1.0), "100 %");
    LoadingProgress p;
    EXPECT_EQ(LoadingPresentation::stage_text(p), "Lecture des données…");
    // Skipping a stage counts it as finished, which leaves the shaders as the only one still to
    // do.
    for (const auto& s : LoadingProgress::STAGES) {
        if (std::string_view(s.id) != "shaders") p.skip(s.id);
    }
    EXPECT_EQ(LoadingPresentation::stage_text(p), "Compilation des shaders…");
    p.skip("shaders");
    EXPECT_EQ(LoadingPresentation::stage_text(p), "Prêt");
}

TEST(LoadingPresentationTest, LayoutScalesTheReferenceHeightToTheWindow) {
    const LoadingLayout l = LoadingPresentation::layout({1280, 720});
    // Layout units are window pixels divided by the scale: 1280 / (720 / 1080) = 1920 units wide,
    // always over 1080 high.
    EXPECT_FLOAT_EQ(l.scale, 720.0f / 1080.0f);
    EXPECT_FLOAT_EQ(l.size.y, 1080.0f);
    EXPECT_FLOAT_EQ(l.size.x, 1920.0f);
    EXPECT_FLOAT_EQ(l.bar.x, 120.0f);
    EXPECT_FLOAT_EQ(l.bar.width, 1920.0f - 240.0f);
    EXPECT_FLOAT_EQ(l.bar.height, 10.0f);
    // The figure's box runs from 44 units above the bar's top to 9 above its bottom.
    EXPECT_FLOAT_EQ(l.runner_box.y, l.bar.y - 44.0f);
    EXPECT_FLOAT_EQ(l.runner_box.y + l.runner_box.height, l.bar.y + l.bar.height - 9.0f);
    EXPECT_LT(l.title_baseline, l.subtitle_baseline);
    EXPECT_LT(l.subtitle_baseline, l.stage_baseline);
    EXPECT_LT(l.stage_baseline, l.runner_box.y);
    EXPECT_LT(l.bar.y + l.bar.height, l.tip_top);
    // A window of zero height falls back to a scale of 1 instead of 0, by which sizes could not be
    // divided.
    EXPECT_FLOAT_EQ(LoadingPresentation::layout({800, 0}).scale, 1.0f);
}

TEST(LoadingPresentationTest, CapturesAtEachThresholdReachedOnce) {
    struct Case {
        std::vector<double> totals;
        std::vector<int> taken;  // -1: none
    } cases[] = {
        {{0.0, 0.1, 0.3, 0.45, 0.61, 0.9, 0.99, 1.0}, {0, -1, 30, -1, 61, 90, -1, 100}},
        {{0.2, 0.95, 0.97, 1.0}, {20, 95, -1, 100}},  // 0.3, 0.6 and 0.9 dropped at once
        {{0.012, 1.0, 1.0}, {1, 100, -1}},
    };
    for (const Case& c : cases) {
        LoadingCaptures captures;
        EXPECT_FALSE(captures.due(0.5));  // unarmed
        captures.arm();
        for (size_t i = 0; i < c.totals.size(); ++i) {
            const std::optional<int> got = captures.due(c.totals[i]);
            EXPECT_EQ(got.value_or(-1), c.taken[i]) << c.totals[i];
        }
    }
    EXPECT_EQ(LoadingCaptures::path_for(5).filename(), "chargement_005.png");
}

class LoadingPostersTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // 4 by 2 pixels with 4 channels makes the 32 bytes.
        engine::io::Image img{4, 2, 4, std::vector<uint8_t>(32, 120)};
        for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(engine::io::write_png(data / (std::string(name) + ".png"), img, "test"));
    }
    static Json entry(const std::string& id) {
        return Json{{"id", id}, {"image", id + ".png"}, {"rendu", Json::object()}};
    }
    // Steps the rotation with the background load finished before each step.
    static void step(LoadingPosters& p, double seconds, double dt = 0.25) {
        // The small margin keeps rounding in the summed time from adding a step.
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            engine::jobs::WorkerPool::shared().wait_idle();
            p.rotate_posters(dt);
        }
    }
    [[nodiscard]] std::filesystem::path index() const { return data / "affiches.json"; }
};

TEST_F(LoadingPostersTest, OnePosterStaysWithoutCrossfadeOrBackgroundLoad) {
    LoadingPosters p;
    p.start({entry("a")}, index(), {});
    EXPECT_FALSE(p.loading_next());
    step(p, 40);
    EXPECT_EQ(p.current_poster_id(), "a");
    EXPECT_FALSE(p.crossfading());
    EXPECT_FALSE(p.base().empty);
    EXPECT_FLOAT_EQ(p.base().alpha, 1.0f);
}

TEST_F(LoadingPostersTest, EveryTwelveSecondsTheNextFadesInOverOneAndAHalf) {
    LoadingPosters p;
    p.start({entry("a"), entry("b"), entry("c")}, index(), {});
    EXPECT_TRUE(p.loading_next());
    EXPECT_EQ(p.current_poster_id(), "a");
    // 47 steps of 0.25 s, one short of the change at 12 s.
    step(p, 11.75);
    EXPECT_FALSE(p.crossfading());
    step(p, 0.25);  // 12 s: the next poster starts fading in
    EXPECT_TRUE(p.crossfading());
    EXPECT_EQ(p.current_poster_id(), "b");
    EXPECT_FALSE(p.top().empty);
    step(p, 0.75);
    // Half of the 1.5 s fade has passed, so alpha is 0.75 / 1.5 = 0.5.
    EXPECT_NEAR(p.top().alpha, 0.5f, 1e-5);
    step(p, 0.75);  // faded in: it becomes the base, the old base is emptied
    EXPECT_FALSE(p.crossfading());
    EXPECT_FLOAT_EQ(p.base().alpha, 1.0f);
    EXPECT_TRUE(p.top().empty);
    EXPECT_TRUE(p.loading_next());
    // One turn lasts 12 s of display plus 1.5 s of fade, so two turns lead from "b" through "c" to
    // "a".
    step(p, 13.5 * 2);
    EXPECT_EQ(p.current_poster_id(), "a");  // after the last, the first again
}

TEST_F(LoadingPostersTest, RotationWaitsForTheNextImageAndAMissingOneLeavesTheLayerEmpty) {
    LoadingPosters p;
    p.start({entry("a"), entry("absent")}, index(), {});
    // The load must have ended, even without an image, before the single 12 s step can start the
    // fade.
    engine::jobs::WorkerPool::shared().wait_idle();
    p.rotate_posters(12.0);
    EXPECT_TRUE(p.crossfading());
    EXPECT_EQ(p.current_poster_id(), "absent");
    EXPECT_TRUE(p.top().empty);
}

TEST_F(LoadingPostersTest, NoPosterShowsTheFallbackImageOrNothing) {
    LoadingPosters with;
    // With no entries the third argument supplies the base image, and the poster id stays empty.
    with.start({}, index(), data / "a.png");
    EXPECT_FALSE(with.base().empty);
    EXPECT_EQ(with.current_poster_id(), "");
    LoadingPosters without;
    without.start({}, index(), data / "absent.png");
    EXPECT_TRUE(without.base().empty);
}

}  // namespace
