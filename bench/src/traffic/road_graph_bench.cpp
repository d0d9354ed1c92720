// The road network on the demo city: building the graph and its signal plan on the worker task
// "graphe routier", as the traffic node does once at start, and a route search across about
// 3 km of the centre, as cabs, police and the GPS ask for.
#include <benchmark/benchmark.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/rides/ride_router.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/road_network_build.h"
#include "src/world/lieu.h"

namespace {

using namespace game;

bool use_demo_city() {
    static const bool ready = [] {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        const glm::dvec2 repere = Lieu::repere_gps();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
        return std::filesystem::exists(BRUMALINE_DATA_DIR "/roads/traffic.json");
    }();
    return ready;
}

void BM_BuildDemoGraphOnItsWorker(benchmark::State& state) {
    if (!use_demo_city()) return state.SkipWithError("demo city not generated");
    const GpsRect area = PlayZone::gps_rect();
    int edges = 0;
    for (auto _ : state) {
        RoadNetworkBuild build;
        build.start(area);
        while (!build.poll()) engine::jobs::WorkerPool::shared().wait_idle();
        edges = build.result().graph->edge_count();
        benchmark::DoNotOptimize(edges);
    }
    state.counters["edges"] = edges;
}
BENCHMARK(BM_BuildDemoGraphOnItsWorker)->Unit(benchmark::kMillisecond)->Iterations(3);

// One search per iteration, for each of three pairs of points 3 km apart across the centre.
void BM_RouteSearchThreeKilometres(benchmark::State& state) {
    if (!use_demo_city()) return state.SkipWithError("demo city not generated");
    static const auto graph = RoadGraph::load_default(PlayZone::gps_rect());
    static const std::vector<std::pair<glm::vec2, glm::vec2>> pairs = {
        {{-1500.0F, -200.0F}, {1490.0F, 40.0F}}, {{-1000.0F, 1000.0F}, {1100.0F, -1100.0F}}, {{0.0F, -1500.0F}, {100.0F, 1500.0F}}};
    const auto router = RideRouter::create(graph);
    const auto& [a, b] = pairs[state.range(0)];
    (void)router->find_path(a, b);  // the search graph, built once per router
    double length = 0.0;
    for (auto _ : state) {
        const auto path = router->find_path(a, b);
        length = path ? path->length : 0.0;
        benchmark::DoNotOptimize(length);
    }
    state.counters["straight_m"] = glm::length(b - a);
    state.counters["route_m"] = length;
}
BENCHMARK(BM_RouteSearchThreeKilometres)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
