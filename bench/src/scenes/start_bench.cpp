// The start road headless on the demo city: from launch to "monde posé" with a start zone of
// radius 1 around the start point ("--chargement=depart" on a following window), and the whole
// map to "jouable" as a player launches it, on a first launch (an empty tile cache) and with the
// cache filled, with when each loading stage ended.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/app/main_loop.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/essais/automated_start.h"
#include "src/socle/startup_profile.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/loading_screen.h"
#include "src/world/lieu.h"

namespace {

void reset_statics() {
    engine::os::Folders::reset();
    game::Lieu::clear();
    game::PlayZone::clear();
    game::TerrainManager::clear();
    game::StartupProfile::reset();
    game::LoadingScreen::reset_state();
}

void BM_LaunchToWorldPlaced(benchmark::State& state) {
    engine::os::UserArgs::set_current(engine::os::UserArgs(
        {"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=/tmp/brumaline_start_bench", "--chargement=depart", "--map-follow"}));
    double placed_ms = 0;
    double playable_ms = 0;
    for (auto _ : state) {
        reset_statics();
        const int64_t t0 = engine::os::Clock::now_usec();
        engine::MainLoop loop({.platform = false});
        game::start_automated_game(loop);
        while (game::StartupProfile::mark_ms("jouable") < 0) {
            loop.frame(1.0 / 60);
            if (placed_ms == 0 && game::StartupProfile::mark_ms("monde posé") >= 0) {
                placed_ms = static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
            }
        }
        playable_ms = static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
        state.counters["monde_pose_ms"] = placed_ms;
        state.counters["jouable_ms"] = playable_ms;
        placed_ms = 0;
        // The scene registry is kept: the pedestrians' scenes are registered once per process,
        // and a start without them waits out the loading's forced end of the "passants" stage.
    }
}

constexpr const char* WHOLE_MAP_USER_DIR = "/tmp/brumaline_start_bench_carte";
constexpr int MAX_START_FRAMES = 20000;

// The loading stages as the start-up profile marks their ends, and the counter each one gives.
constexpr std::pair<const char*, const char*> STAGES[] = {
    {"chargement : construction des rues et des bâtiments", "tuiles_ms"},
    {"chargement : ponts et monuments", "ponts_ms"},
    {"chargement : tram, bus et trains", "transports_ms"},
    {"chargement : circulation", "circulation_ms"},
    {"chargement : passants", "passants_ms"},
};

// One start of the whole map, frames back to back until "jouable"; the milliseconds it took, or
// -1 when it never came. The world is torn down after it, its tile cache written.
double whole_map_start(benchmark::State& state) {
    reset_statics();
    const int64_t t0 = engine::os::Clock::now_usec();
    const int64_t launch_ms = engine::os::Clock::msec_since_launch();
    double playable_ms = -1;
    {
        engine::MainLoop loop({.platform = false});
        game::start_automated_game(loop);
        for (int i = 0; i < MAX_START_FRAMES && game::StartupProfile::mark_ms("jouable") < 0; ++i) {
            loop.frame(1.0 / 60);
            if (loop.tree().quit_requested()) break;
        }
        if (game::StartupProfile::mark_ms("jouable") >= 0) {
            playable_ms = static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
            for (const auto& [mark, counter] : STAGES) {
                const int64_t at = game::StartupProfile::mark_ms(mark);
                state.counters[counter] = at < 0 ? -1.0 : static_cast<double>(at - launch_ms);
            }
        }
    }
    return playable_ms;
}

// The whole map to "jouable". `first_launch`: the tile cache emptied before each start; otherwise
// filled by an unmeasured start first.
void BM_WholeMapToPlayable(benchmark::State& state, bool first_launch) {
    engine::os::UserArgs::set_current(
        engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR, std::string("--user-dir=") + WHOLE_MAP_USER_DIR}));
    std::error_code ec;
    std::filesystem::remove_all(WHOLE_MAP_USER_DIR, ec);
    if (!first_launch && whole_map_start(state) < 0) return state.SkipWithError("jamais jouable");
    for (auto _ : state) {
        if (first_launch) std::filesystem::remove_all(WHOLE_MAP_USER_DIR, ec);
        const double ms = whole_map_start(state);
        if (ms < 0) return state.SkipWithError("jamais jouable");
        state.SetIterationTime(ms / 1000.0);
        state.counters["jouable_ms"] = ms;
    }
    // The scene registry is left as it is: the pedestrians' scenes are registered once per process.
}
BENCHMARK_CAPTURE(BM_WholeMapToPlayable, premier_lancement, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_WholeMapToPlayable, cache_rempli, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

BENCHMARK(BM_LaunchToWorldPlaced)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
