// Building every bus route of the demo city from the parsed bus line file, on the main thread
// as the bus network does (goal: 25 ms for the whole file).

#include <benchmark/benchmark.h>

#include "bench/src/demo_city.h"
#include "engine/io/json_file.h"
#include "src/bus/bus_route.h"

namespace {

void BM_BuildEveryDemoBusRoute(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("demo city not generated");
        return;
    }
    const auto file = engine::io::read_json(std::filesystem::path(BRUMALINE_DATA_DIR) / game::BusRoute::FILE, "bench");
    if (!file) {
        state.SkipWithError("no bus line file");
        return;
    }
    size_t routes = 0;
    for (auto _ : state) {
        const auto built = game::BusRoute::routes_of(*file);
        routes = built.size();
        benchmark::DoNotOptimize(built.data());
    }
    state.counters["routes"] = static_cast<double>(routes);
}
BENCHMARK(BM_BuildEveryDemoBusRoute)->Unit(benchmark::kMillisecond);

}  // namespace
