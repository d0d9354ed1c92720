// The train network on the demo city: the worker's task "trains" (file, tracks, routes,
// crossings, junction analysis, mesh cells), cold and from the junction cache (goals 250 ms and
// 40 ms); the 0.25 s pass and the per-tick step with a train on every route (goals 0.1 ms each).

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "src/systems/play_zone.h"
#include "src/systems/tile_cache.h"
#include "src/systems/tram_line.h"
#include "src/train/train_network.h"
#include "src/train/train_vehicle.h"
#include "tests/support/allocation_counter.h"

namespace {

void compute_bench(benchmark::State& state, bool cache) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("demo city not generated");
        return;
    }
    game::TramLine::prepare_decks();
    game::TileCache::warm_code();
    const game::GpsRect area = game::PlayZone::gps_rect();
    size_t routes = 0, crossings = 0;
    bool adopted = false;
    for (auto _ : state) {
        game::TrainComputation out;
        out.cache = cache;
        game::TrainNetwork::compute(out, area);
        routes = out.routes.size();
        crossings = out.crossings.size();
        adopted = out.traffic && out.traffic->adopted_from_cache();
        benchmark::DoNotOptimize(out.cells[0].data());
    }
    state.counters["routes"] = static_cast<double>(routes);
    state.counters["crossings"] = static_cast<double>(crossings);
    state.counters["from_cache"] = adopted ? 1.0 : 0.0;
}

void BM_TrainComputeCold(benchmark::State& state) { compute_bench(state, false); }
BENCHMARK(BM_TrainComputeCold)->Unit(benchmark::kMillisecond);

void BM_TrainComputeCached(benchmark::State& state) { compute_bench(state, true); }
BENCHMARK(BM_TrainComputeCached)->Unit(benchmark::kMillisecond);

// The main thread's part of laying the tracks: the meshes of the worker's cells made a few a
// frame, the platform collision and the masts (goal: 4 ms in any one frame, null renderer).
void BM_TrainMeshFrames(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("demo city not generated");
        return;
    }
    const bench::HeadlessWorld world(bench::HeadlessWorld::Physics::none);
    game::TramLine::prepare_decks();
    game::TrainComputation computed;
    game::TrainNetwork::compute(computed, game::PlayZone::gps_rect());
    double worst = 0.0;
    int frames = 0;
    int chunks = 0;
    for (auto _ : state) {
        auto c = std::make_shared<game::TrainComputation>();
        c->cells = computed.cells;
        c->masts = computed.masts;
        c->platform_faces = computed.platform_faces;
        engine::SceneTree tree;
        auto n = std::make_unique<game::TrainNetwork>();
        n->auto_setup = false;
        game::TrainNetwork* network = tree.root()->add(std::move(n));
        network->start(network->_build_meshes(c));
        frames = 0;
        double total = 0.0;
        while (network->find_child("Masts") == nullptr && frames < 1000) {
            const int64_t t0 = engine::os::Clock::now_usec();
            tree.iteration(1.0 / 60.0);
            const double ms = static_cast<double>(engine::os::Clock::now_usec() - t0) / 1000.0;
            worst = std::max(worst, ms);
            total += ms;
            ++frames;
        }
        state.SetIterationTime(total / 1000.0);
        chunks = 0;
        for (const char* holder : {"ChunksBallast", "ChunksRails", "ChunksPlatforms"}) {
            if (const engine::Node* h = network->find_child(holder)) chunks += static_cast<int>(h->get_children().size());
        }
    }
    state.counters["frames"] = frames;
    state.counters["worst_frame_ms"] = worst;
    state.counters["chunks"] = chunks;
}
BENCHMARK(BM_TrainMeshFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A set-up network on the demo routes with one running train per route, spread along it.
struct RunningNetwork {
    engine::SceneTree tree;
    game::TrainNetwork* network = nullptr;

    bool make() {
        if (!bench::use_demo_city()) return false;
        game::TramLine::prepare_decks();
        game::TrainComputation c;
        game::TrainNetwork::compute(c, game::PlayZone::gps_rect());
        auto n = std::make_unique<game::TrainNetwork>();
        n->auto_setup = false;
        network = tree.root()->add(std::move(n));
        network->apply(c);
        network->_build_crossings();
        for (size_t r = 0; r < network->routes.size(); ++r) {
            const auto& info = network->route_info[r];
            if (info.services.empty()) continue;
            const auto& service = network->services[static_cast<size_t>(info.services.front())];
            game::TrainVehicle* t = network->_new_train(service.kind(), info.services.front());
            network->_start(*t, static_cast<int>(r), std::max(t->body_length() + 5.0, network->routes[r]->length() * 0.4));
        }
        network->spawn_initial();
        // No departure falls due while measuring: a new train is made then, when none is parked.
        for (auto& d : network->departures) d.next = 1e12;
        return true;
    }
};

void BM_TrainNetworkSlowPass(benchmark::State& state) {
    RunningNetwork run;
    if (!run.make()) {
        state.SkipWithError("demo city not generated");
        return;
    }
    // Settled first: the first passes find their lists' sizes.
    for (int i = 0; i < 200; ++i) run.network->step(game::TrainNetwork::SLOW_STEP);
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        run.network->step(game::TrainNetwork::SLOW_STEP);
        allocations += test_support::allocation_count() - before;
    }
    state.counters["trains"] = run.network->active_count();
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_TrainNetworkSlowPass)->Unit(benchmark::kMicrosecond);

void BM_TrainNetworkTick(benchmark::State& state) {
    RunningNetwork run;
    if (!run.make()) {
        state.SkipWithError("demo city not generated");
        return;
    }
    // Settled first: the first passes find their lists' sizes.
    for (int i = 0; i < 200; ++i) run.network->step(1.0 / 60.0);
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        run.network->step(1.0 / 60.0);
        allocations += test_support::allocation_count() - before;
    }
    state.counters["trains"] = run.network->active_count();
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_TrainNetworkTick)->Unit(benchmark::kMicrosecond);

}  // namespace
