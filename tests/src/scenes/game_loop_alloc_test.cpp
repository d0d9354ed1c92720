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
#include "engine/map/map_streamer.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/essais/automated_start.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenario_table.h"
#include "src/essais/test_monitor.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/terrace_layer.h"
#include "src/services/settings_manager.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/tile_cache_writes.h"
#include "src/temps/fps_journal.h"
#include "src/ui/loading_screen.h"
#include "tests/support/allocation_counter.h"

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
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    ScenarioTable::add("attente", waiting);
    {
        engine::MainLoop loop({.platform = false});
        start_automated_game(loop);
        engine::SceneTree& tree = loop.tree();
        // To "jouable", the whole map built and finished and the scenario under way, then a few
        // frames more. Tiles load and finish on workers in wall time: on a busy machine that
        // outlasts any count of fast headless frames, so the wait is on the clock.
        auto settled = [&tree] {
            const auto map = MapNode::of(tree);
            return scenario_running && map && map->is_all_loaded() && TileChunks::all_prepared(*map.get()) && TileChunks::is_idle();
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        while (!settled() && std::chrono::steady_clock::now() < deadline) {
            loop.frame(FRAME);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(settled()) << "the map built and finished";
        ASSERT_TRUE(scenario_running) << "the runner reached its scenario";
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
        // A first launch writes the tile cache on a worker once the game is playable: a one-time
        // job, not a frame's, done before the count so that every thread is counted.
        TileCacheWrites::flush();
        for (int i = 0; i < 30; ++i) loop.frame(FRAME);
        ASSERT_FALSE(tree.quit_requested());
        // The "Fluidité" line printed every 30 s is an event too: its period starts again here, so
        // that wherever the wall-clock wait above left the game's time, it falls outside the count.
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
    std::filesystem::remove_all(user);
}

}  // namespace
}  // namespace game
