// What road traffic's worker "graphe routier" spends on the trams at start-up: the road
// crossings of the six real tram directions attached to the demo city's road graph, and the
// 35 km/h zones planned around them (a speed profile per line), as TrafficPriority does it.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/src/demo_city.h"
#include "bench/src/tram/demo_lines.h"
#include "engine/core/log.h"
#include "src/systems/play_zone.h"
#include "src/traffic/road_graph.h"
#include "src/traffic/traffic_priority.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_speed.h"

namespace {

using namespace game;

void BM_TramRoadCrossingsOnTheRoadWorker(benchmark::State& state) {
    const bench::DemoLines* d = bench::demo_lines();
    if (!d) return state.SkipWithError("demo city not generated");
    TramSpeed::install();
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    const std::shared_ptr<RoadGraph> graph = RoadGraph::load_default(PlayZone::gps_rect());
    TramNetwork network;
    network.set_lines({d->lines.begin(), d->lines.end()});
    TrafficPriority priority;
    priority.add(network);
    int crossings = 0;
    for (auto _ : state) {
        crossings = priority.attach(*graph);
        benchmark::DoNotOptimize(crossings);
    }
    engine::log::clear_sink();
    state.counters["crossings"] = crossings;
    state.counters["lines"] = priority.line_count();
}
BENCHMARK(BM_TramRoadCrossingsOnTheRoadWorker)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
