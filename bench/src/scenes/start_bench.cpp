// The start road headless on the demo city: from launch to "monde posé" with a start zone of
// radius 1 around the start point ("--chargement=depart" on a following window).
#include <benchmark/benchmark.h>

#include "engine/app/main_loop.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene/scene_registry.h"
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
        engine::SceneRegistry::clear();
    }
}
BENCHMARK(BM_LaunchToWorldPlaced)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
