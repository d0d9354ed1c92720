// The tile's furniture and lamp layers on the demo tile with the most furniture items, as a map
// worker runs them, the point sets already loaded: goal ≤ 3 ms per tile. "groups" and "lamps"
// count what the layers hand the map.

#include <string>

#include <benchmark/benchmark.h>

#include "bench/src/decor/busiest_tile.h"
#include "bench/src/demo_city.h"
#include "src/decor/tile_dressing_layers.h"
#include "src/systems/furniture_data.h"

namespace {

void BM_FurnitureAndLampLayers(benchmark::State& state) {
    static const bench::BusiestTile busiest = bench::busiest_tile([](const engine::map::TileData& t) { return t.furniture.size(); });
    const engine::map::TileData* tile = &busiest.data;
    const int CX = busiest.cx, CY = busiest.cy;
    if (tile->furniture.empty() || !bench::use_demo_city() || !game::FurnitureData::get_set(game::FurnitureData::LAMPS)) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    const glm::dvec2 ref = game::TerrainManager::reference_position();
    const glm::dvec3 origin((CX - ref.x) * engine::map::TILE_SIZE, 0.0, (CY - ref.y) * engine::map::TILE_SIZE);
    const game::TileDressingLayers layers;
    std::size_t groups = 0, lamps = 0;
    for (auto _ : state) {
        engine::map::TileDressing out;
        layers.furniture(out, *tile, origin);
        layers.lamps(out, *tile, origin);
        groups = out.groups.size();
        lamps = 0;
        for (const auto& g : out.groups) lamps += g.custom.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["lamps"] = static_cast<double>(lamps);
    state.counters["items"] = static_cast<double>(tile->furniture.size());
    state.SetLabel(std::to_string(CX) + "_" + std::to_string(CY));
}
BENCHMARK(BM_FurnitureAndLampLayers)->Unit(benchmark::kMillisecond);

}  // namespace
