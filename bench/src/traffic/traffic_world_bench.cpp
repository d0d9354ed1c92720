// The traffic node in the real game loop, headless on the demo city with the "ultra" preset:
// the main-thread time of its whole physics tick (clock, obstacles, step, spawning, bodies,
// lights) with the parked cars of the start point around, and how many instanced meshes draw
// the parked cars and the traffic in the main view.
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/app/main_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene/scene_registry.h"
#include "src/essais/automated_start.h"
#include "src/socle/startup_profile.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/traffic_cars.h"
#include "src/ui/loading_screen.h"
#include "src/world/lieu.h"

namespace {

// Every frame advances the game by this fixed step, however long it takes to run, so frame counts
// convert to game time: the 600 settling frames are 10 s.
constexpr double FRAME = 1.0 / 60.0;  // s
constexpr int SETTLE_FRAMES = 600;    // after "jouable": the traffic fills up
// Applied separately to each of the two waits at the start, so a game that never becomes ready
// ends in a skipped benchmark rather than an endless loop.
constexpr int MAX_START_FRAMES = 20000;

void reset_statics() {
    engine::os::Folders::reset();
    game::Lieu::clear();
    game::PlayZone::clear();
    game::TerrainManager::clear();
    game::StartupProfile::reset();
    game::LoadingScreen::reset_state();
}

// Counts meshes, not cars: one visible instanced mesh counts as 1 however many cars it holds. The
// pointers are followed without a null test.
int shown(const std::vector<std::unique_ptr<game::CarInstances>>& meshes) {
    return static_cast<int>(std::count_if(meshes.begin(), meshes.end(), [](const auto& m) { return m->visible(); }));
}

// The order matters: arguments, then statics, then the loop, so the game starts from this run's
// folders and options with no state left from before. The library's own time covers the whole
// frame; the cost of the traffic alone comes from the node's counters.
void BM_TrafficTickUltra(benchmark::State& state) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=/tmp/brumaline_traffic_bench",
                                                            "--chargement=depart", "--quality=ultra", "--voitures-graine=7"}));
    reset_statics();
    engine::MainLoop loop({.platform = false});
    game::start_automated_game(loop);
    // A negative mark means that the stage has not been reached yet.
    for (int i = 0; i < MAX_START_FRAMES && game::StartupProfile::mark_ms("jouable") < 0; ++i) loop.frame(FRAME);
    game::TrafficCars* traffic = game::TrafficCars::instance();
    // The node can exist before its simulation does, hence a second wait. With no node, the loop
    // ends at once and the test below skips the benchmark.
    for (int i = 0; i < MAX_START_FRAMES && traffic && !traffic->sim(); ++i) loop.frame(FRAME);
    if (!traffic || !traffic->sim()) {
        state.SkipWithError("pas de circulation");
        return;
    }
    traffic->apply_quality("ultra");
    for (int i = 0; i < SETTLE_FRAMES; ++i) loop.frame(FRAME);
    // Baselines read after settling, to leave the start out of the mean. If the total then grows
    // by 90000 µs over 600 ticks, tick_us is 150.
    const double usec0 = traffic->tick_usec();
    const long ticks0 = traffic->ticks_run();
    int parked_meshes = 0, traffic_meshes = 0;
    for (auto _ : state) {
        loop.frame(FRAME);
        // Looked up again each frame because there may be no parked cars at that moment. The
        // highest count is kept, not the last.
        if (const game::ParkedCars* parked = game::ParkedCars::current()) parked_meshes = std::max(parked_meshes, shown(parked->meshes()));
        traffic_meshes = std::max(traffic_meshes, traffic->drawing().meshes_drawn());
    }
    const long ticks = traffic->ticks_run() - ticks0;
    state.counters["tick_us"] = ticks > 0 ? (traffic->tick_usec() - usec0) / static_cast<double>(ticks) : 0.0;
    state.counters["pire_tick_us"] = traffic->worst_tick_usec();
    state.counters["voitures"] = traffic->active_count();
    state.counters["budget"] = traffic->budget();
    const game::ParkedCars* parked = game::ParkedCars::current();
    state.counters["garees"] = parked ? parked->car_count() : 0;
    // Cars in view, summed over the three visible counts at the end of the run, whereas the maxima
    // below count meshes over all measured frames.
    state.counters["garees_vues"] = parked ? parked->visible_counts()[0] + parked->visible_counts()[1] + parked->visible_counts()[2] : 0;
    state.counters["maillages_garees_max"] = parked_meshes;
    state.counters["maillages_circulation_max"] = traffic_meshes;
    engine::SceneRegistry::clear();
}
// The fixed count makes each run cover the same 10 s of game time; otherwise the library would
// pick the number of frames from their speed.
BENCHMARK(BM_TrafficTickUltra)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
