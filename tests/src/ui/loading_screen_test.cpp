#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/scene/scene_registry.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/bridges_progress.h"
#include "src/systems/play_zone.h"
#include "src/systems/tile_chunks.h"
#include "src/ui/loading_screen.h"

using namespace game;

namespace {

// Bridges that never get built.
class StuckBridges : public engine::Node, public BridgesProgress {
public:
    StuckBridges() : Node(NODE_NAME) { register_as(NODE_NAME); }
    bool all_built() const override { return false; }
    int built() const override { return 0; }
    int total() const override { return 10; }
};

// A main scene that places its world at once and whose bridges never finish.
class StuckMain : public engine::Node {
public:
    StuckMain() : Node("Main") { emplace_child<engine::Node>("Nantes")->emplace_child<StuckBridges>(); }

protected:
    void _ready() override { StartupProfile::mark("monde posé"); }
};

// The stall guard's clock, moved on by the test one frame at a time.
int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

}  // namespace

// Frames the screen takes to go once loading is over: none headless; with a display the runner
// leaves and the screen fades out on the real clock, here moved on `step_ms` a frame.
int closing_frames(bool display, int64_t step_ms) {
    if (!display) return 0;
    const double ms = (LoadingScreen::RUNNER_EXIT_MAX + LoadingScreen::FADE_SECONDS) * 1000.0;
    return static_cast<int>(std::ceil(ms / static_cast<double>(step_ms))) + 2;
}

// Headless, and with a display (the warm-up views, the runner's way out and the fade on top).
constexpr const char* DRIVERS[] = {"headless", "offscreen"};

TEST(LoadingScreen, AStuckStageIsForcedAfterNinetySeconds) {
    for (const char* driver : DRIVERS) {
        SCOPED_TRACE(driver);
        const bool display = std::string_view(driver) != "headless";
        engine::os::Machine::set_display_driver(driver);
        StartupProfile::reset();
        LoadingScreen::reset_state();
        engine::SceneRegistry::add("scenes/test_stuck", [] { return std::make_unique<StuckMain>(); });
        std::vector<std::string> warnings;
        std::vector<std::string> out;
        engine::log::set_sink([&](engine::log::Level level, bool to_stdout, std::string_view line) {
            if (to_stdout) out.emplace_back(line);
            else if (level == engine::log::Level::warning && line.rfind("LoadingScreen", 0) == 0) warnings.emplace_back(line);
        });
        bool finished = false;
        double forced_at = -1;
        int forced_frame = -1;
        int finished_frame = -1;
        constexpr int64_t STEP_MS = 250;
        {
            engine::SceneTree tree;
            auto screen = std::make_unique<LoadingScreen>();
            screen->main_scene_path = "scenes/test_stuck";
            screen->wall_clock = &fake_clock;
            fake_ms = 0;
            screen->finished.connect([&] { finished = true; });
            LoadingScreen* shown = tree.root()->add(std::move(screen));
            EXPECT_TRUE(LoadingScreen::active());
            // The world's builders find it through the registry while it hides the world.
            const LoadingView* view = tree.service<LoadingView>(LoadingView::NODE_NAME).get();
            EXPECT_EQ(view, shown);
            EXPECT_TRUE(view && view->hides_world());
            // The scene is read on a worker, which a busy machine can hold up for a while: step
            // slowly until it stands, and count the stall from there.
            bool loaded = false;
            for (int i = 0; i < 5000 && !loaded; ++i) {
                tree.iteration(1.0 / 60);
                loaded = StartupProfile::mark_ms("monde posé") >= 0;
                if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_TRUE(loaded) << "the main scene never loaded";
            // Frames of a quarter of a second of real time but the clamped game step: the guard
            // counts the real time.
            for (int i = 0; i < 8000 && !finished; ++i) {
                fake_ms += STEP_MS;
                tree.iteration(1.0 / 60);
                if (forced_at < 0 && !warnings.empty()) {
                    forced_at = static_cast<double>(fake_ms) / 1000.0;
                    forced_frame = i;
                }
                if (finished) finished_frame = i;
            }
            EXPECT_FALSE(tree.quit_requested());
            tree.iteration(1.0 / 60);
            EXPECT_EQ(tree.service<LoadingView>(LoadingView::NODE_NAME).get(), nullptr) << "gone once it has finished";
        }
        engine::log::clear_sink();
        engine::SceneRegistry::clear();
        engine::os::Machine::reset();
        ASSERT_TRUE(finished);
        EXPECT_FALSE(LoadingScreen::active());
        EXPECT_DOUBLE_EQ(LoadingScreen::last_total(), 1.0);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "LoadingScreen: étape « ponts » bloquée depuis 90 s, on passe");
        EXPECT_GT(forced_at, 90.0);
        EXPECT_LT(forced_at, 92.0);  // the stages before it end within the first frames
        EXPECT_GE(StartupProfile::mark_ms("chargement : ponts et monuments"), 0) << "a forced stage records its milestone";
        // Loading ends in the frame after the world is ready; the screen goes once it has closed.
        EXPECT_GE(finished_frame, forced_frame + 1);
        EXPECT_LE(finished_frame, forced_frame + 1 + closing_frames(display, STEP_MS));
        if (!display) {
            EXPECT_EQ(finished_frame, forced_frame + 1);
        }
        ASSERT_FALSE(out.empty());
        const auto report = std::find_if(out.begin(), out.end(), [](const std::string& line) { return line.rfind("Chargement : fini ", 0) == 0; });
        EXPECT_NE(report, out.end());
    }
}

namespace {

// A main scene that stands at once and notes the tile finishing budget while loading runs.
class BudgetWatcher : public engine::Node {
public:
    BudgetWatcher() : Node("Main") { set_process(true); }
    static inline int64_t seen_while_loading = 0;

protected:
    void _ready() override { StartupProfile::mark("monde posé"); }
    void _process(double) override {
        if (LoadingScreen::active()) seen_while_loading = std::max(seen_while_loading, TileChunks::frame_budget_us());
    }
};

}  // namespace

TEST(LoadingScreen, RaisesTheTileBudgetWhileUpAndPutsItBack) {
    for (const char* driver : DRIVERS) {
        SCOPED_TRACE(driver);
        engine::os::Machine::set_display_driver(driver);
        StartupProfile::reset();
        LoadingScreen::reset_state();
        TileChunks::clear();
        TileChunks::set_frame_budget_us(7000);  // a value set by someone else before loading
        BudgetWatcher::seen_while_loading = 0;
        engine::SceneRegistry::add("scenes/test_budget", [] { return std::make_unique<BudgetWatcher>(); });
        bool finished = false;
        {
            engine::SceneTree tree;
            auto screen = std::make_unique<LoadingScreen>();
            screen->main_scene_path = "scenes/test_budget";
            screen->wall_clock = &fake_clock;
            fake_ms = 0;
            screen->finished.connect([&] { finished = true; });
            const engine::ObjectRef<LoadingScreen> shown_screen(screen.get());
            tree.root()->add_child(std::move(screen));
            double bar_shown = 0.0;
            for (int i = 0; i < 5000 && !finished; ++i) {
                fake_ms += 50;
                tree.iteration(1.0 / 60);
                if (shown_screen) bar_shown = std::max(bar_shown, shown_screen->presentation().bar_value());
                if (StartupProfile::mark_ms("monde posé") < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // The bar on screen follows the loading from frame to frame.
            EXPECT_GT(bar_shown, 0.0);
        }
        engine::SceneRegistry::clear();
        engine::os::Machine::reset();
        ASSERT_TRUE(finished);
        EXPECT_EQ(BudgetWatcher::seen_while_loading, LoadingScreen::LOADING_TILE_BUDGET_US);
        EXPECT_EQ(TileChunks::frame_budget_us(), 7000);
        TileChunks::clear();
    }
}
