// The near-camera checks of the street objects must cost at most 0.05 ms a frame and allocate
// nothing: the artworks' distance check over every record not yet placed (run twice a second),
// and the place label's lookup in its grid (four times a second).
#include <benchmark/benchmark.h>

#include "engine/map/map_coords.h"
#include "src/decor/artworks.h"
#include "src/decor/public_sign_label_grid.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr glm::dvec2 REPERE{-1.5536, 47.2184};

void set_reference() { game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y)); }

// 400 artworks on a 2 km square, none within reach of a camera far outside it: every check
// reads them all and places none.
void BM_ArtworksCheckNothingNear(benchmark::State& state) {
    set_reference();
    std::vector<game::ArtworkRecord> records;
    for (int i = 0; i < 400; ++i) {
        const glm::dvec2 g = game::TerrainManager::world_to_gps({(i % 20) * 100.0 - 1000.0, (i / 20) * 100.0 - 1000.0});
        records.push_back({g, i % 3, 2.0 + (i % 4), "#d8d2c4", i + 1});
    }
    game::Artworks node;
    node.set_records(std::move(records));
    const long before = test_support::allocation_count();
    for (auto _ : state) node.check({5000.0F, 10.0F, 5000.0F});
    state.counters["allocations"] = static_cast<double>(test_support::allocation_count() - before);
}
BENCHMARK(BM_ArtworksCheckNothingNear)->Unit(benchmark::kMicrosecond);

// 600 places, 30 m apart: each lookup reads the nine cells around the player.
void BM_PlaceLabelLookup(benchmark::State& state) {
    set_reference();
    engine::io::Json places = engine::io::Json::array();
    for (int i = 0; i < 600; ++i) {
        const glm::dvec2 g = game::TerrainManager::world_to_gps({(i % 30) * 30.0, (i / 30) * 30.0});
        places.push_back({{"id", std::to_string(i)}, {"nom", "Lieu"}, {"type", "mairie"}, {"lon", g.x}, {"lat", g.y}});
    }
    game::PlaceLabelGrid grid;
    grid.build(places);
    float x = 0.0F;
    const long before = test_support::allocation_count();
    for (auto _ : state) {
        x = x > 800.0F ? 0.0F : x + 7.0F;
        benchmark::DoNotOptimize(grid.nearest({x, 10.0F, 300.0F}));
    }
    state.counters["allocations"] = static_cast<double>(test_support::allocation_count() - before);
}
BENCHMARK(BM_PlaceLabelLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
