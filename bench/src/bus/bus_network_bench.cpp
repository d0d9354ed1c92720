// The bus network on the demo city: the junction analysis of its routes with the tram lines
// (the worker's task "analyse des lignes de bus"), cold and from the tile cache (goals 400 ms and
// 30 ms); and the network's physics tick with 48 running buses, the obstacle grid, every bus's
// probe and the junction traffic included (goal 0.25 ms, no allocation).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "bench/src/tram/demo_lines.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_vehicle.h"
#include "src/systems/data_rows.h"
#include "src/systems/play_zone.h"
#include "src/systems/tile_cache.h"
#include "src/tram/tram_network.h"
#include "tests/support/allocation_counter.h"

namespace {

using engine::io::Json;

// The demo routes and the tram lines clipped to the play area, as the network analyses them.
struct DemoNetwork {
    std::vector<std::shared_ptr<game::BusRoute>> routes;
    std::vector<std::shared_ptr<game::TramLine>> trams;
};

const DemoNetwork* demo_network() {
    static const std::unique_ptr<DemoNetwork> ready = []() -> std::unique_ptr<DemoNetwork> {
        const bench::DemoLines* lines = bench::demo_lines();
        if (!lines) return nullptr;
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        auto out = std::make_unique<DemoNetwork>();
        const game::DataFile file = game::read_data_file(game::BusRoute::FILE, 64u << 20);
        if (file.value) out->routes = game::BusNetwork::build_routes(*file.value);
        const auto computed = game::TramNetwork::compute_lines(Json{{"lines", lines->records}}, lines->profiles,
                                                               game::PlayZone::gps_rect(), false);
        if (computed) out->trams = computed->lines;
        engine::log::clear_sink();
        if (out->routes.empty()) return nullptr;
        return out;
    }();
    return ready.get();
}

void analysis_bench(benchmark::State& state, bool cache) {
    const DemoNetwork* demo = demo_network();
    if (!demo) {
        state.SkipWithError("demo city not generated");
        return;
    }
    game::TileCache::warm_code();
    if (cache) {
        game::BusAnalysis first{demo->routes, demo->trams, nullptr, 0.0};
        game::BusNetwork::analyse(first, true);  // stored for the runs below
    }
    int clusters = 0;
    bool adopted = false;
    for (auto _ : state) {
        game::BusAnalysis job{demo->routes, demo->trams, nullptr, 0.0};
        game::BusNetwork::analyse(job, cache);
        clusters = job.traffic->cluster_count();
        adopted = job.traffic->adopted_from_cache();
    }
    state.counters["routes"] = static_cast<double>(demo->routes.size());
    state.counters["tram_lines"] = static_cast<double>(demo->trams.size());
    state.counters["clusters"] = clusters;
    state.counters["from_cache"] = adopted ? 1.0 : 0.0;
}

void BM_BusAnalysisCold(benchmark::State& state) { analysis_bench(state, false); }
BENCHMARK(BM_BusAnalysisCold)->Unit(benchmark::kMillisecond);

void BM_BusAnalysisCached(benchmark::State& state) { analysis_bench(state, true); }
BENCHMARK(BM_BusAnalysisCached)->Unit(benchmark::kMillisecond);

void BM_BusNetworkTick(benchmark::State& state) {
    const DemoNetwork* demo = demo_network();
    if (!demo) {
        state.SkipWithError("demo city not generated");
        return;
    }
    const bench::HeadlessWorld world;
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    {
        engine::SceneTree tree;
        auto n = std::make_unique<game::BusNetwork>();
        n->auto_setup = false;
        game::BusNetwork* network = tree.root()->add(std::move(n));
        game::BusAnalysis job{demo->routes, demo->trams, nullptr, 0.0};
        game::BusNetwork::analyse(job, false);
        network->apply(job);
        network->hour = 8.0;  // the morning peak: the cap of 48 running buses holds
        network->finish_set_up();
        // Settled first: the queue, the grid and the junctions find their sizes.
        for (int i = 0; i < 600; ++i) network->simulate_step(1.0 / 60.0);
        long allocations = 0;
        long ticks = 0;
        for (auto _ : state) {
            const long before = test_support::allocation_count();
            network->simulate_step(1.0 / 60.0);
            allocations += test_support::allocation_count() - before;
            ++ticks;
        }
        state.counters["buses"] = network->active_count();
        state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(std::max(ticks, 1L));
        state.counters["clusters"] = network->traffic().cluster_count();
        // The longest hold's description is written again at each new 30 s of it: the one
        // allocation of a tick.
        state.counters["max_wait_s"] = network->max_wait;
    }
    game::BusVehicle::clear_shared();
    engine::log::clear_sink();
}
BENCHMARK(BM_BusNetworkTick)->Unit(benchmark::kMicrosecond);

}  // namespace
