// Road traffic on the demo city: the cost of one physics tick of the simulation with the
// camera at the centre, for the 170 cars of the highest quality budget and for 1,000 cars, and
// the heap allocations made during the timed ticks (there should be none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <vector>

#include <glm/geometric.hpp>

#include "bench/src/traffic/allocation_count.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/road_network_build.h"
#include "src/traffic/traffic_sim.h"
#include "src/world/lieu.h"

namespace {

using namespace game;

const RoadNetworkBuild::Result* demo_network() {
    static const RoadNetworkBuild::Result* result = []() -> const RoadNetworkBuild::Result* {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        const glm::dvec2 repere = Lieu::repere_gps();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
        if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/roads/traffic.json")) return nullptr;
        static const RoadNetworkBuild::Result built = RoadNetworkBuild::build_now(PlayZone::gps_rect());
        return built.graph->edge_count() > 0 ? &built : nullptr;
    }();
    return result;
}

// Cars 20 m apart in the first lane of the edges nearest the camera, until `count` are placed.
void fill(TrafficSim& sim, const RoadGraph& g, int count) {
    std::vector<int> edges(g.edge_count());
    std::iota(edges.begin(), edges.end(), 0);
    auto dist = [&](int e) { return glm::length(g.e_point(e, g.e_length(e) / 2.0F)); };
    std::sort(edges.begin(), edges.end(), [&](int a, int b) { return dist(a) < dist(b); });
    int placed = 0;
    for (int e : edges) {
        for (float s = g.e_start_at(e) + 6.0F; s < g.e_stop_at(e) - 4.0F && placed < count; s += 20.0F, ++placed) {
            sim.update_pose(sim.add_car(e, s));
        }
        if (placed >= count) return;
    }
}

void BM_TrafficTick(benchmark::State& state) {
    const RoadNetworkBuild::Result* net = demo_network();
    if (!net) return state.SkipWithError("demo city not generated");
    TrafficSim sim(net->graph, net->signals, 42);
    sim.set_clock(8.25F, 1);
    fill(sim, *net->graph, static_cast<int>(state.range(0)));
    const glm::vec3 cam{0.0F};
    constexpr double TICK = 1.0 / 60.0;
    for (int i = 0; i < 1200; ++i) sim.step(TICK, cam);  // 20 s to settle into queues and turns
    const long before = bench::allocation_count();
    const long commits = sim.stats().commits;
    long ticks = 0;
    for (auto _ : state) {
        sim.step(TICK, cam);
        ++ticks;
    }
    state.counters["cars"] = static_cast<double>(sim.cars().size());
    state.counters["allocs_per_tick"] = static_cast<double>(bench::allocation_count() - before) / static_cast<double>(std::max(ticks, 1L));
    state.counters["commits"] = static_cast<double>(sim.stats().commits - commits);
}
BENCHMARK(BM_TrafficTick)->Arg(170)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
