// The tile cache on the whole demo city: the start to "jouable" and to every tile built with a
// fresh user folder (cold: every tile meshed and stored) and with the folder the cold start
// left (warm: read back), one after the other in the same run, and their ratio.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/app/main_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene/scene_registry.h"
#include "src/essais/automated_start.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/far_ring_mesh.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_cache.h"
#include "src/systems/tile_chunks.h"
#include "src/ui/loading_screen.h"
#include "src/world/lieu.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;  // s
constexpr int MAX_FRAMES = 40000;
const char* const USER_DIR = "/tmp/brumaline_tile_cache_bench";

void reset_statics() {
    engine::os::Folders::reset();
    game::Lieu::clear();
    game::PlayZone::clear();
    game::TerrainManager::clear();
    game::StartupProfile::reset();
    game::LoadingScreen::reset_state();
    game::TileChunks::clear();
    game::TileCache::clear();
    game::FarRingMesh::clear();
}

struct StartTimes {
    double playable_ms = -1;  // to "jouable"
    double built_ms = -1;     // to every tile of the map standing
    int cached = 0;           // tiles read back from the cache
};

// One start of the game on the whole map, frames as fast as they go.
StartTimes start_once() {
    reset_statics();
    StartTimes out;
    const int64_t t0 = engine::os::Clock::now_usec();
    engine::MainLoop loop({.platform = false});
    game::start_automated_game(loop);
    for (int i = 0; i < MAX_FRAMES && !loop.tree().quit_requested(); ++i) {
        loop.frame(FRAME);
        const double ms = static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
        if (out.playable_ms < 0 && game::StartupProfile::mark_ms("jouable") >= 0) out.playable_ms = ms;
        const engine::ObjectRef<engine::map::MapStreamer> map = game::MapNode::of(loop.tree());
        if (out.built_ms < 0 && map && map->is_all_loaded()) {
            out.built_ms = ms;
            out.cached = map->cached_tiles();
        }
        if (out.playable_ms >= 0 && out.built_ms >= 0) break;
    }
    engine::SceneRegistry::clear();
    return out;
}

void BM_WholeMapColdAndWarm(benchmark::State& state) {
    engine::os::UserArgs::set_current(engine::os::UserArgs(
        {"--data-dir=" BRUMALINE_DATA_DIR, std::string("--user-dir=") + USER_DIR, "--toute-la-carte"}));
    StartTimes cold, warm;
    for (auto _ : state) {
        std::filesystem::remove_all(USER_DIR);
        cold = start_once();
        warm = start_once();
        if (cold.playable_ms < 0 || warm.playable_ms < 0) {
            state.SkipWithError("jamais jouable");
            break;
        }
    }
    state.counters["froid_jouable_ms"] = cold.playable_ms;
    state.counters["chaud_jouable_ms"] = warm.playable_ms;
    state.counters["rapport_jouable"] = warm.playable_ms / cold.playable_ms;
    state.counters["froid_carte_ms"] = cold.built_ms;
    state.counters["chaud_carte_ms"] = warm.built_ms;
    state.counters["rapport_carte"] = warm.built_ms / cold.built_ms;
    state.counters["tuiles_lues_chaud"] = warm.cached;
}
BENCHMARK(BM_WholeMapColdAndWarm)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
