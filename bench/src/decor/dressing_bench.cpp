// The tile's furniture and lamp layers on the demo city's densest tile (place du Commerce), as
// a map worker runs them, the point sets already loaded: goal ≤ 3 ms per tile. "groups" and
// "lamps" count what the layers hand the map.

#include <filesystem>

#include <benchmark/benchmark.h>

#include "bench/src/demo_city.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_reader.h"
#include "src/decor/tile_dressing_layers.h"
#include "src/systems/furniture_data.h"

namespace {

void BM_FurnitureAndLampLayers(benchmark::State& state) {
    constexpr int CX = 32484, CY = 22993;
    const auto tile = engine::map::read_tile_file(
        engine::map::MapStreamer::tile_file(std::filesystem::path(BRUMALINE_DATA_DIR) / "tiles3d/twm", CX, CY));
    if (!tile || !bench::use_demo_city() || !game::FurnitureData::get_set(game::FurnitureData::LAMPS)) {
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
}
BENCHMARK(BM_FurnitureAndLampLayers)->Unit(benchmark::kMillisecond);

}  // namespace
