// The road network on the demo city: building the graph and its signal plan on the worker task
// "graphe routier", as the traffic node does once at start, and a route search across about
// 3 km of the centre, as cabs, police and the GPS ask for.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>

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

// Three pairs of points about 3 km apart: the centre of the edge nearest the world origin, and
// the middles of edges it reaches 2.9 to 3.1 km away, in three directions.
std::vector<std::pair<glm::vec2, glm::vec2>> three_km_pairs(const RoadGraph& g) {
    const RideRouter router(std::shared_ptr<const RoadGraph>(&g, [](const RoadGraph*) {}));
    const auto start = router.nearest_edge({0.0F, 0.0F}, 300.0F);
    std::vector<std::pair<glm::vec2, glm::vec2>> out;
    if (!start) return out;
    const glm::vec2 a = g.e_point(start->edge, g.e_length(start->edge) / 2.0F);
    std::vector<char> seen(g.edge_count(), 0);
    std::deque<int> open{start->edge};
    seen[start->edge] = 1;
    bool sector[3] = {false, false, false};
    while (!open.empty() && out.size() < 3) {
        const int e = open.front();
        open.pop_front();
        const glm::vec2 b = g.e_point(e, g.e_length(e) / 2.0F);
        const float d = glm::length(b - a);
        const int k = static_cast<int>((std::atan2(b.y - a.y, b.x - a.x) + 3.1416F) / 2.0944F) % 3;
        if (d > 2900.0F && d < 3100.0F && !sector[k]) {
            sector[k] = true;
            out.emplace_back(a, b);
        }
        for (int m : g.e_moves(e)) {
            if (!seen[g.m_to(m)]) {
                seen[g.m_to(m)] = 1;
                open.push_back(g.m_to(m));
            }
        }
    }
    return out;
}

// One search per iteration, for each pair.
void BM_RouteSearchThreeKilometres(benchmark::State& state) {
    if (!use_demo_city()) return state.SkipWithError("demo city not generated");
    static const auto graph = RoadGraph::load_default(PlayZone::gps_rect());
    static const auto pairs = three_km_pairs(*graph);
    if (state.range(0) >= static_cast<int64_t>(pairs.size())) return state.SkipWithError("no such pair");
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
