// A warm frame of the playable game allocates nothing: the real main loop, headless, on the
// demo city, with the map, the finished loading screen, the scenario runner in a scenario, the
// stall monitor and the settings. This program counts every operator new.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/app/main_loop.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "src/essais/automated_start.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenario_table.h"
#include "src/essais/test_monitor.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/terrace_layer.h"
#include "src/services/settings_manager.h"
#include "src/scenes/world/startup_settled.h"
#include "src/socle/startup_profile.h"
#include "src/temps/fps_journal.h"
#include "src/ui/loading_screen.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/user_folder.h"

namespace game {
namespace {

constexpr double FRAME = 1.0 / 60.0;  // s: one physics tick per frame
constexpr int WARM_FRAMES = 120;

// The scenario the runner is in while the frames are counted: a long wait on game time.
bool scenario_running = false;
engine::Task<void> waiting(ScenarioLauncher& runner) {
    scenario_running = true;
    co_await runner._wait_sim(3600.0);
}

TEST(GameLoopAllocation, WarmFramesOfThePlayableGameAllocateNothing) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/tiles3d/twm")) GTEST_SKIP() << "demo city not generated";
    const std::filesystem::path user = std::filesystem::temp_directory_path() / ("brumaline_alloc_" + std::to_string(getpid()));
    std::filesystem::remove_all(user);
    engine::os::UserArgs::set_current(engine::os::UserArgs(
        {"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=" + user.string(), "--scenario=attente"}));
    engine::os::Folders::reset();
    // The machine of CI and of a scenario run: no display, whatever the environment says.
    engine::os::Machine::set_display_driver("headless");
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    ScenarioTable::add("attente", waiting);
    {
        engine::MainLoop loop({.platform = false});
        start_automated_game(loop);
        engine::SceneTree& tree = loop.tree();
        // Until the start-up has settled: the whole map built and finished, the scenario under
        // way, and every task the start-up gave the workers done (the networks' analyses, the
        // caches a first start writes). Frames keep to the clock while they wait, so that the run's
        // stall watch, which counts game time, ends a start that never settles.
        const auto settled = [&tree] { return scenario_running && StartupSettled::is_settled(tree); };
        while (!settled() && !tree.quit_requested()) {
            const auto start = std::chrono::steady_clock::now();
            loop.frame(FRAME);
            std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(FRAME * 1e6)));
        }
        ASSERT_TRUE(settled()) << "the start-up still at work: " << StartupSettled::busy_part(tree);
        ASSERT_FALSE(LoadingScreen::active());
        ASSERT_NE(TestMonitor::find(tree), nullptr);
        ASSERT_NE(SettingsManager::instance(), nullptr);
        // The street population places and recycles pedestrians as the view changes, and the café
        // terraces seat customers, and a new pedestrian's first frames bind its clips and grow the
        // sidewalk queries' scratch: those are events, not a frame's work. The count is of frames
        // without them; the walkers' and the terraces' own updates are counted by their benchmarks.
        if (auto* population = dynamic_cast<PedestrianPopulation*>(tree.registered(PedestrianPopulation::NODE_NAME))) {
            population->set_auto_spawn(false);
            population->despawn_all();
            if (auto* spawner = dynamic_cast<NPCSpawner*>(population); spawner && spawner->terraces) {
                spawner->terraces->set_enabled(false);
            }
        }
        for (int i = 0; i < 30; ++i) loop.frame(FRAME);
        ASSERT_FALSE(tree.quit_requested());
        // The "Fluidité" line printed every 30 s is an event too: its period starts again here, so
        // that wherever the wait above left the game's time, it falls outside the count.
        auto* journal = dynamic_cast<FpsJournal*>(tree.root()->find_child(FpsJournal::NODE_NAME, true));
        ASSERT_NE(journal, nullptr);
        journal->reset();

        const uint64_t ticks = tree.physics_tick_count();
        // Every thread: the frames and the work they hand to workers.
        const long main_before = test_support::thread_allocation_count();
        const long before = test_support::allocation_count();
        for (int i = 0; i < WARM_FRAMES; ++i) loop.frame(FRAME);
        const long allocations = test_support::allocation_count() - before;
        const long on_main = test_support::thread_allocation_count() - main_before;
        EXPECT_EQ(tree.physics_tick_count() - ticks, static_cast<uint64_t>(WARM_FRAMES));
        EXPECT_EQ(allocations, 0) << "heap allocations over " << WARM_FRAMES << " warm frames and ticks, " << on_main
                                  << " of them on the main thread";
    }
    ScenarioTable::remove("attente");
    engine::log::clear_sink();
    engine::os::UserArgs::set_current(engine::os::UserArgs());
    engine::os::Folders::reset();
    engine::os::Machine::reset();
    test_support::remove_user_folder(user);
}

}  // namespace
}  // namespace game
