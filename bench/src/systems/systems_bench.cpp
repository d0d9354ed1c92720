// Terrain heights are asked for every vertex that is draped and every actor that stands on the
// ground; profiler records wrap every building step, from several threads at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/jobs/main_thread.h"
#include "engine/map/map_coords.h"
#include "src/socle/startup_profile.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"

namespace {

using game::TerrainManager;

// A heightmap of the default size (606 × 578, about 0.7 MB) over the default box.
void load_synthetic_heightmap() {
    // Google Benchmark may call a benchmark several times to settle its iteration count, and three
    // benchmarks need this terrain, so the work is done once per process. The flag is plain, which
    // holds because those callers are registered without Threads.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    // The process id keeps two runs at the same time out of each other's folder, which is deleted
    // at the end.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brumaline_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the metadata is on disk before
    // the load reads it.
    std::ofstream(dir / "heightmap_25m_metadata.json") << R"({"width": 606, "height": 578})";
    std::string bytes;
    engine::Rng rng(7);
    // One sample per cell of the metadata's grid: 606 * 578 = 350268 samples, two bytes each,
    // 700536 bytes. The two sizes have to change together.
    for (int i = 0; i < 606 * 578; ++i) {
        const auto v = static_cast<uint16_t>(rng.range_int(0, 65535));
        // Low byte first: 0x1234 is written as 0x34, 0x12.
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    }
    std::ofstream(dir / "heightmap_25m.raw", std::ios::binary) << bytes;
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    (void)TerrainManager::load_heightmap(dir);
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.5536, 47.2184));
    engine::log::clear_sink();
    std::filesystem::remove_all(dir);
}

// Points over a 6 km square centred on the world origin, at y 0. The fixed seed gives the same
// points on every run, so timings compare.
std::vector<glm::dvec3> city_points(size_t count) {
    engine::Rng rng(11);
    std::vector<glm::dvec3> points(count);
    for (glm::dvec3& p : points) p = {rng.range(-3000.0, 3000.0), 0.0, rng.range(-3000.0, 3000.0)};
    return points;
}

void BM_GetHeightAt(benchmark::State& state) {
    load_synthetic_heightmap();
    const std::vector<glm::dvec3> points = city_points(4096);
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index, 4096 going back to 0, without a division in the timed loop. It
        // works because the count is a power of two, and must stay the count less one.
        benchmark::DoNotOptimize(TerrainManager::get_height_at(points[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetHeightAt);

void BM_HeightsOnRow(benchmark::State& state) {
    load_synthetic_heightmap();
    std::vector<float> xs(static_cast<size_t>(state.range(0)));
    // Evenly spaced from -2000 m, the end excluded: 64 points are 62.5 m apart and stop at 1937.5.
    for (size_t i = 0; i < xs.size(); ++i) xs[i] = -2000.0f + 4000.0f * static_cast<float>(i) / static_cast<float>(xs.size());
    double z = -1500.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TerrainManager::heights_on_row(xs, z));
        // Each call asks for another row. From -1500 in steps of 7 the last row is 1503, the first
        // past the limit, then it starts over.
        z = z > 1500.0 ? -1500.0 : z + 7.0;
    }
    // Items are heights, not rows, so the rates for 64 and 256 points compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HeightsOnRow)->Arg(64)->Arg(256);

void BM_GpsRoundTrip(benchmark::State& state) {
    load_synthetic_heightmap();
    double lon = -1.56;
    for (auto _ : state) {
        const glm::dvec2 xz = TerrainManager::gps_to_world(lon, 47.21);
        benchmark::DoNotOptimize(TerrainManager::world_to_gps(xz));
        // A small step keeps the input from being the same each time; ten million iterations move
        // it one degree.
        lon += 1e-7;
    }
}
BENCHMARK(BM_GpsRoundTrip);

void BM_ProfileBeginEnd(benchmark::State& state) {
    // Only thread 0 claims the main thread, so with four threads the other three record from
    // outside it. Threads wait for one another at the start of the loop, so the claim comes before
    // the timing.
    if (state.thread_index() == 0) engine::jobs::claim_main_thread_if_unset();
    for (auto _ : state) {
        const int64_t t0 = game::StartupProfile::begin();
        game::StartupProfile::end("SurfaceHeight/index", t0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfileBeginEnd)->Threads(1)->Threads(4);

void BM_ZoneHoleTest(benchmark::State& state) {
    // The rectangles leave a gap in row 22993: the third covers x 32478 to 32480, so 32481 to
    // 32490 is enclosed above and below.
    game::PlayZone::set_data(engine::io::Json::parse(R"({
        "tiles": {"min_x": 32478, "min_y": 22988, "max_x": 32490, "max_y": 22992},
        "extra_tiles": [{"min_x": 32478, "min_y": 22994, "max_x": 32490, "max_y": 22998},
                        {"min_x": 32478, "min_y": 22993, "max_x": 32480, "max_y": 22993}],
        "reference": {"lon": -1.5536, "lat": 47.2184}})"));
    const std::vector<glm::dvec3> points = city_points(4096);
    size_t i = 0;
    for (auto _ : state) {
        const glm::dvec3& p = points[i++ & 4095];
        benchmark::DoNotOptimize(game::PlayZone::in_hole_world({p.x, p.z}));
    }
}
BENCHMARK(BM_ZoneHoleTest);

// The costliest zone the game accepts for its size: single-tile rectangles on a diagonal, so
// that the union is a square of mostly holes.
engine::io::Json diagonal_zone(int rects) {
    engine::io::Json extra = engine::io::Json::array();
    // Starts at 1 because the first rectangle is "tiles" itself. With 256, the tiles lie on the
    // diagonal of a 256 by 256 square, leaving 65280 of its 65536 places empty.
    for (int i = 1; i < rects; ++i) {
        extra.push_back({{"min_x", 32000 + i}, {"min_y", 22000 + i}, {"max_x", 32000 + i}, {"max_y", 22000 + i}});
    }
    return {{"tiles", {{"min_x", 32000}, {"min_y", 22000}, {"max_x", 32000}, {"max_y", 22000}}},
            {"extra_tiles", extra},
            {"reference", {{"lon", -1.558}, {"lat", 47.213}}}};
}

void BM_ZoneDiagonalWorkOut(benchmark::State& state) {
    const engine::io::Json zone = diagonal_zone(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Set inside the loop, since working the zone out is what is timed here; the count is then
        // asked for so the result is used.
        game::PlayZone::set_data(zone);
        benchmark::DoNotOptimize(game::PlayZone::tile_count());
    }
}
BENCHMARK(BM_ZoneDiagonalWorkOut)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_ZoneDiagonalTiles(benchmark::State& state) {
    // Set once before the loop, so only the listing of the tiles is timed.
    game::PlayZone::set_data(diagonal_zone(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(game::PlayZone::tiles());
}
BENCHMARK(BM_ZoneDiagonalTiles)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
