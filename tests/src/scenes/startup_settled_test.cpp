#include "src/scenes/world/startup_settled.h"

#include <gtest/gtest.h>

#include <future>

#include "engine/core/scene_tree.h"
#include "engine/io/json_file.h"
#include "engine/jobs/worker_pool.h"
#include "src/socle/startup_profile.h"
#include "src/systems/tile_cache_writes.h"

namespace game {
namespace {

// The start-up settles only once the game is playable and nothing it set going still runs: a
// task on the workers, or a tile cache entry held for writing, holds it up however long the
// frames have run.
TEST(StartupSettled, WaitsForPlayableThenForEveryWorkerTaskAndTheHeldCacheWrites) {
    StartupProfile::reset();
    TileCacheWrites::clear();
    engine::SceneTree tree;
    engine::jobs::WorkerPool::shared().wait_idle();
    EXPECT_STREQ(StartupSettled::busy_part(tree), "jouable");
    StartupProfile::mark("jouable");
    EXPECT_TRUE(StartupSettled::is_settled(tree));

    std::promise<void> release;
    const engine::jobs::TaskHandle task =
        engine::jobs::WorkerPool::shared().submit("analyse", [gate = release.get_future().share()] { gate.wait(); });
    for (int i = 0; i < 10; ++i) tree.iteration(1.0 / 60);
    EXPECT_STREQ(StartupSettled::busy_part(tree), "tâches de fond");
    release.set_value();
    engine::jobs::WorkerPool::shared().wait_idle();
    EXPECT_TRUE(StartupSettled::is_settled(tree));

    TileCacheWrites::hold();
    engine::io::Json value = engine::io::empty_object();
    ASSERT_TRUE(TileCacheWrites::keep(std::filesystem::temp_directory_path() / "brumaline_settled_entry", "en-tête", std::move(value)));
    EXPECT_STREQ(StartupSettled::busy_part(tree), TileCacheWrites::TASK_NAME);
    TileCacheWrites::clear();
    EXPECT_TRUE(StartupSettled::is_settled(tree));
    StartupProfile::reset();
}

}  // namespace
}  // namespace game
