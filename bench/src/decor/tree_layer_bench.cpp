// The tree layer on a tile worker: the demo city's tile with the most trees, its groups (one
// instanced draw each at most, per view), and the leaf litter's main-thread share of a rebuild.

#include <benchmark/benchmark.h>

#include "bench/src/decor/busiest_tile.h"
#include "engine/map/dressing_layers.h"
#include "src/decor/leaf_litter.h"
#include "src/decor/tree_layer.h"
#include "src/decor/tree_models.h"

namespace {

// The demo tile with the most trees, read once.
const engine::map::TileData& busiest_tile() {
    static const bench::BusiestTile tile = bench::busiest_tile([](const engine::map::TileData& t) { return t.trees.size(); });
    return tile.data;
}

void BM_TreeLayerBusiestTile(benchmark::State& state) {
    const engine::map::TileData& tile = busiest_tile();
    const game::TreeLayer layer;
    size_t groups = 0;
    for (auto _ : state) {
        engine::map::TileDressing out;
        layer.trees(out, tile, {0.0, 0.0, 0.0});
        groups = out.groups.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["trees"] = static_cast<double>(tile.trees.size());
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_TreeLayerBusiestTile)->Unit(benchmark::kMillisecond);

// The whole mask of a window holding 2000 trees: the pool task's work.
void BM_LeafLitterMask(benchmark::State& state) {
    std::vector<game::TreeFeet::Foot> feet;
    for (int i = 0; i < 2000; ++i) feet.emplace_back(float((i * 37) % 1000 - 500), 0.0F, float((i * 91) % 1000 - 500), 1.0F);
    for (auto _ : state) benchmark::DoNotOptimize(game::LeafLitter::build({0.0, 0.0}, feet));
}
BENCHMARK(BM_LeafLitterMask)->Unit(benchmark::kMillisecond);

}  // namespace
