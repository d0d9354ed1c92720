// The tram network of the demo city: the worker's whole task for the three lines (cold, and from
// stored profiles with the junction cache), the main thread's stages (track index, track meshes,
// trams), and one physics tick of the network with all its trams, which must not allocate.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/headless_world.h"
#include "bench/src/tram/demo_lines.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/play_zone.h"
#include "src/systems/tile_cache.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_speed.h"
#include "src/tram/tram_vehicle.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace game;
using engine::io::Json;

constexpr double TICK = 1.0 / 60.0;

Json demo_file(const bench::DemoLines& d) { return Json{{"lines", d.records}}; }

// The user cache folder in a scratch folder, so the benchmark writes nothing of the player's.
void use_scratch_user_folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brumaline_tram_network_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR, "--user-dir=" + folder.string()}));
    engine::os::Folders::reset();
    TileCache::clear();
}

void worker(benchmark::State& state, bool stored) {
    const bench::DemoLines* d = bench::demo_lines();
    if (!d) return state.SkipWithError("demo city not generated");
    TramSpeed::install();
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    const Json file = demo_file(*d);
    const Json profiles = stored ? d->profiles : Json::object();
    if (stored) {
        use_scratch_user_folder();
        TileCache::warm_code();
        (void)TramNetwork::compute_lines(file, profiles, PlayZone::gps_rect(), true);  // fills the cache
    }
    size_t lines = 0;
    bool adopted = true;
    for (auto _ : state) {
        const auto out = TramNetwork::compute_lines(file, profiles, PlayZone::gps_rect(), stored);
        lines = out->lines.size();
        adopted = adopted && (!stored || out->traffic->adopted_from_cache());
        benchmark::DoNotOptimize(out->cells.parts[0].data());
    }
    engine::log::clear_sink();
    if (!adopted) state.SkipWithError("the cached analysis was not adopted");
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_WorkerTaskCold(benchmark::State& state) { worker(state, false); }
void BM_WorkerTaskFromStoredProfilesAndCache(benchmark::State& state) { worker(state, true); }
BENCHMARK(BM_WorkerTaskCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerTaskFromStoredProfilesAndCache)->Unit(benchmark::kMillisecond);

struct World {
    bench::HeadlessWorld headless;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();

    TramNetwork* add_network() {
        auto n = std::make_unique<TramNetwork>();
        n->auto_setup = false;
        return tree->root()->add(std::move(n));
    }
};

// The three main-thread stages, from the worker's result.
void BM_MainThreadStages(benchmark::State& state) {
    const bench::DemoLines* d = bench::demo_lines();
    if (!d) return state.SkipWithError("demo city not generated");
    TramSpeed::install();
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    const Json file = demo_file(*d);
    World world;
    int trams = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto computed = TramNetwork::compute_lines(file, d->profiles, PlayZone::gps_rect(), false);
        TramNetwork* network = world.add_network();
        state.ResumeTiming();
        network->lines = std::move(computed->lines);
        TramNetwork::index_tracks(network->lines);
        network->_build_tracks(computed->cells);
        network->spawn_trams();
        state.PauseTiming();
        trams = static_cast<int>(network->trams.size());
        network->queue_free();
        world.tree->iteration(TICK);
        state.ResumeTiming();
    }
    engine::log::clear_sink();
    state.counters["trams"] = trams;
}
BENCHMARK(BM_MainThreadStages)->Unit(benchmark::kMillisecond);

// One physics tick of the network and of all its trams (no camera: every tram steps every tick).
void BM_NetworkTickWithEveryTram(benchmark::State& state) {
    const bench::DemoLines* d = bench::demo_lines();
    if (!d) return state.SkipWithError("demo city not generated");
    TramSpeed::install();
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    World world;
    TramNetwork* network = world.add_network();
    auto computed = TramNetwork::compute_lines(demo_file(*d), d->profiles, PlayZone::gps_rect(), false);
    network->lines = std::move(computed->lines);
    TramNetwork::index_tracks(network->lines);
    network->spawn_trams();
    for (int i = 0; i < 600; ++i) world.tree->iteration(TICK);  // under way, set-ups done
    engine::log::clear_sink();
    // Trams parked at a terminus or shown again: their signs change text, which is drawn anew.
    int restarts = 0;
    for (TramVehicle* t : network->trams) t->finished.connect([&restarts] { ++restarts; });
    long allocations = 0;
    int64_t ticks = 0;
    int64_t allocating = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        world.tree->iteration(TICK);
        const long made = test_support::allocation_count() - before;
        allocations += made;
        allocating += made > 0 ? 1 : 0;
        ++ticks;
    }
    state.counters["allocating_ticks"] = static_cast<double>(allocating);
    state.counters["terminus_restarts"] = restarts;
    int running = 0;
    for (const TramVehicle* t : network->trams) running += t->parked() ? 0 : 1;
    state.counters["trams"] = static_cast<double>(network->trams.size());
    state.counters["running"] = running;
    state.counters["allocations_per_tick"] = ticks ? static_cast<double>(allocations) / ticks : 0.0;
}
BENCHMARK(BM_NetworkTickWithEveryTram)->Unit(benchmark::kMicrosecond);

}  // namespace
