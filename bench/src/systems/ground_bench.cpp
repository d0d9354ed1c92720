// The ground's services on the demo city: water and deck lookups are asked for every sampled
// point of terrain, roads and actors; draping a dense tile's ground, covers and roads is the
// worker's share of building it.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_mesher.h"
#include "engine/map/tile_reader.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/jobs/main_thread.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_ground_shaper.h"
#include "src/systems/water_zones.h"

namespace {

using namespace game;

constexpr int CX = 32484;  // the tile of place du Commerce
constexpr int CY = 22993;

// Each benchmark calls this first, but the setup runs once per process: the static is filled by
// the first call, and later calls only read the stored result. A false therefore stays false for
// the rest of the run, and each benchmark that asks is skipped.
bool use_demo_city() {
    static const bool ready = [] {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        // An empty sink swallows the log messages of the terrain start; clear_sink below takes it
        // off again before the result is read.
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        TerrainManager::start();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.5536, 47.2184));
        TerrainManager::set_ramp_height_source(&BridgeDecks::ramp_height_at);
        engine::log::clear_sink();
        return TerrainManager::is_loaded();
    }();
    return ready;
}

// Points along the Loire between the Île de Nantes and the north bank, where decks and water lie.
std::vector<glm::dvec2> loire_points() {
    // The fixed seed gives the same 4096 points on each call, so the water and deck benchmarks
    // walk the same places and runs can be compared.
    engine::Rng rng(5);
    std::vector<glm::dvec2> points(4096);
    // The second component holds the world z, not a height.
    for (glm::dvec2& p : points) p = {rng.range(-1500.0, 2500.0), rng.range(300.0, 1500.0)};
    return points;
}

void BM_WaterLookup(benchmark::State& state) {
    if (!use_demo_city()) return state.SkipWithError("demo city not generated");
    // Static because the library may call this function several times while it settles on an
    // iteration count; the zones are then built once, after the city is set up and outside the
    // timed loop.
    static WaterZones zones;
    const WaterMap& water = zones.map();
    const std::vector<glm::dvec2> points = loire_points();
    size_t i = 0, wet = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division and works only because the point count is a
        // power of two: 4095 gives 4095, 4096 gives 0. Change both numbers together.
        const glm::dvec2 p = points[i++ & 4095];
        wet += water.is_position_over_water(p.x, p.y);
        benchmark::DoNotOptimize(wet);
    }
    // The share of lookups that hit water: 1024 hits in 4096 iterations give 0.25.
    state.counters["wet"] = static_cast<double>(wet) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaterLookup);

void BM_DeckHeightLookup(benchmark::State& state) {
    if (!use_demo_city()) return state.SkipWithError("demo city not generated");
    const std::vector<glm::dvec2> points = loire_points();
    size_t i = 0;
    double sum = 0.0;
    for (auto _ : state) {
        const glm::dvec2 p = points[i++ & 4095];
        // An iteration makes both lookups, so the reported time is their sum.
        sum += BridgeDecks::deck_height_at(p, 3.0, {0.0, 1.0}) + BridgeDecks::ramp_height_at(p);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DeckHeightLookup);

void BM_ShapeDenseTile(benchmark::State& state) {
    if (!use_demo_city()) return state.SkipWithError("demo city not generated");
    const auto data = engine::map::read_tile_file(
        engine::map::MapStreamer::tile_file(BRUMALINE_DATA_DIR "/tiles3d/twm", CX, CY));
    if (!data) return state.SkipWithError("demo city not generated");
    // The tile is copied once, before timing; the iterations share that read-only copy, and `data`
    // stays valid for the counters at the end.
    const auto shared = std::make_shared<const engine::map::TileData>(*data);
    engine::map::TileMesherSettings settings;
    // With argument 0 the shaper stays unset.
    if (state.range(0)) settings.shaper = std::make_shared<TileGroundShaper>();
    const glm::dvec2 ref = TerrainManager::reference_position();
    // The tile's corner relative to the reference position, which may lie inside a tile: a
    // reference x of 32480.25 puts it 3.75 tile sizes along x.
    const glm::dvec3 origin((CX - ref.x) * engine::map::TILE_SIZE, 0.0, (CY - ref.y) * engine::map::TILE_SIZE);
    const engine::map::HeightFunction height = [](double x, double z) {
        return TerrainManager::get_height_at({x, 0.0, z});
    };
    size_t triangles = 0;
    for (auto _ : state) {
        engine::map::TileBuild b = engine::map::mesh_tile(shared, origin, height, settings);
        // Started afresh in each iteration, so the counter gives the triangles of one tile, not a
        // sum that grows with the iteration count.
        triangles = 0;
        for (const auto& l : b.layers) {
            if (l.name != "Buildings") triangles += l.arrays.triangle_count();
        }
        benchmark::DoNotOptimize(b);
    }
    state.counters["ground_triangles"] = static_cast<double>(triangles);
    state.counters["areas"] = static_cast<double>(data->areas.size());
    state.counters["roads"] = static_cast<double>(data->roads.size());
}
// 0: the flat built-in builders, 1: draped through the game's shaper.
BENCHMARK(BM_ShapeDenseTile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The walkable height on the densest tile, its index read from the tile's file on first use.
void BM_SurfaceAt(benchmark::State& state) {
    if (!use_demo_city()) return state.SkipWithError("demo city not generated");
    // Must come before the first height query below, so that this thread holds the main-thread
    // role if none has claimed it.
    engine::jobs::claim_main_thread_if_unset();
    const glm::dvec2 corner = SurfaceHeight::tile_origin({CX, CY});
    engine::Rng rng(9);
    std::vector<glm::dvec2> points(4096);
    // Offsets from zero to one tile size keep the points on this tile, so the loop measures
    // lookups in a single index.
    for (glm::dvec2& p : points) p = corner + glm::dvec2(rng.range(0.0, engine::map::TILE_SIZE), rng.range(0.0, engine::map::TILE_SIZE));
    (void)SurfaceHeight::at(points[0]);
    size_t i = 0;
    double sum = 0.0;
    for (auto _ : state) {
        sum += SurfaceHeight::at(points[i++ & 4095]);
        benchmark::DoNotOptimize(sum);
    }
    // A missing index reports 0 triangles; otherwise three entries make one, so 12 entries count
    // as 4.
    const auto index = SurfaceHeight::index_at(points[0]);
    state.counters["triangles"] = index ? static_cast<double>(index->tris.size() / 3) : 0.0;
}
BENCHMARK(BM_SurfaceAt);

void BM_BuildSurfaceIndex(benchmark::State& state) {
    if (!use_demo_city()) return state.SkipWithError("demo city not generated");
    const auto data = engine::map::read_tile_file(
        engine::map::MapStreamer::tile_file(BRUMALINE_DATA_DIR "/tiles3d/twm", CX, CY));
    if (!data) return state.SkipWithError("demo city not generated");
    const glm::dvec2 corner = SurfaceHeight::tile_origin({CX, CY});
    for (auto _ : state) {
        // Built anew from tile data already in memory, so reading the file is not part of the
        // time.
        SurfaceTileIndex index = SurfaceHeight::build_index(*data, corner);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_BuildSurfaceIndex)->Unit(benchmark::kMillisecond);

}  // namespace
