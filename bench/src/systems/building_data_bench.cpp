// The building data tables: the BD TOPO index's memory per building with 50,000 buildings
// (goal ≤ 200 bytes with its points), a footprint match (goal ≤ 5 µs) and a point lookup, with
// the allocations each makes once loaded; and the same on the demo city's generated files.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_mesher.h"
#include "engine/map/tile_reader.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/bdtopo_index.h"
#include "src/systems/building_passages.h"
#include "src/systems/building_tags.h"
#include "src/systems/lidar_roofs.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_building_layer.h"
#include "src/systems/tile_ground_shaper.h"
#include "tests/support/allocation_counter.h"

namespace {

using game::BdTopoIndex;
using game::TerrainManager;

constexpr int BUILDINGS = 50'000;
constexpr int ROW = 250;          // buildings a row
constexpr double PITCH = 14.0;    // m between neighbours

void set_reference() {
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.5536, 47.2184));
}

// A six-point outline (an L) per building, every attribute given, the texts few and shared.
engine::io::Json synthetic_city() {
    engine::io::Json list = engine::io::Json::array();
    for (int i = 0; i < BUILDINGS; ++i) {
        const double x = (i % ROW) * PITCH, z = (i / ROW) * PITCH;
        engine::io::Json p = engine::io::Json::array();
        for (const glm::dvec2 q : {glm::dvec2(0, 0), glm::dvec2(12, 0), glm::dvec2(12, 6), glm::dvec2(6, 6),
                                   glm::dvec2(6, 12), glm::dvec2(0, 12)}) {
            const glm::dvec2 g = TerrainManager::world_to_gps({x + q.x, z + q.y});
            p.push_back(engine::io::Json::array({g.x, g.y}));
        }
        list.push_back({{"p", p}, {"h", 9.0 + i % 7}, {"s", 2.0}, {"r", 1.5}, {"e", 3}, {"a", 1850 + i % 150},
                        {"m", std::to_string(1 + i % 5)}, {"t", std::to_string(1 + i % 4)}, {"u", i % 9 == 0 ? "Industriel" : "Résidentiel"}});
    }
    return list;
}

// The footprint of building i, pulled 0.5 m in so that it overlaps its neighbours by nothing.
std::vector<glm::dvec2> footprint_of(int i) {
    const double x = (i % ROW) * PITCH, z = (i / ROW) * PITCH;
    return {{x + 0.5, z + 0.5}, {x + 11.5, z + 0.5}, {x + 11.5, z + 5.5}, {x + 5.5, z + 5.5}, {x + 5.5, z + 11.5}, {x + 0.5, z + 11.5}};
}

void load_synthetic() {
    static bool done = false;
    if (done && BdTopoIndex::count() == BUILDINGS) return;
    set_reference();
    BdTopoIndex::load_buildings(synthetic_city());
    done = true;
}

void BM_BdTopoMemory(benchmark::State& state) {
    for (auto _ : state) {
        set_reference();
        const engine::io::Json city = synthetic_city();
        BdTopoIndex::load_buildings(city);
    }
    state.counters["bytes_per_building"] = static_cast<double>(BdTopoIndex::memory_bytes()) / BUILDINGS;
    state.counters["buildings"] = static_cast<double>(BdTopoIndex::count());
}
BENCHMARK(BM_BdTopoMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BdTopoLookupFootprint(benchmark::State& state) {
    load_synthetic();
    std::vector<std::vector<glm::dvec2>> footprints;
    for (int i = 0; i < 1024; ++i) footprints.push_back(footprint_of((i * 7919) % BUILDINGS));
    std::size_t k = 0;
    long found = 0;
    (void)BdTopoIndex::lookup_footprint(footprints[0], footprints[0][0]);  // warm the worker's buffer
    const long before = test_support::thread_allocation_count();
    for (auto _ : state) {
        const std::vector<glm::dvec2>& f = footprints[k++ & 1023];
        const game::BdTopoAttributes a = BdTopoIndex::lookup_footprint(f, f[0]);
        found += a.found ? 1 : 0;
        benchmark::DoNotOptimize(a);
    }
    state.counters["allocations_per_lookup"] =
        static_cast<double>(test_support::thread_allocation_count() - before) / static_cast<double>(state.iterations());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BdTopoLookupFootprint)->Unit(benchmark::kMicrosecond);

void BM_BdTopoLookupPoint(benchmark::State& state) {
    load_synthetic();
    std::size_t k = 0;
    (void)BdTopoIndex::lookup({3.0, 3.0});
    const long before = test_support::thread_allocation_count();
    for (auto _ : state) {
        const int i = static_cast<int>((k++ * 7919) % BUILDINGS);
        const glm::dvec2 p((i % ROW) * PITCH + 3.0, (i / ROW) * PITCH + 3.0);
        benchmark::DoNotOptimize(BdTopoIndex::lookup(p));
    }
    state.counters["allocations_per_lookup"] =
        static_cast<double>(test_support::thread_allocation_count() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BdTopoLookupPoint)->Unit(benchmark::kMicrosecond);

// The demo city's files, when generated: load time and memory of the index.
void BM_DemoCityLoad(benchmark::State& state) {
    const std::filesystem::path data = BRUMALINE_DATA_DIR;
    if (!std::filesystem::exists(data / BdTopoIndex::FILE)) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + data.string()}));
    engine::os::Folders::reset();
    for (auto _ : state) {
        BdTopoIndex::clear();
        game::BuildingTags::clear();
        game::LidarRoofs::clear();
        game::BuildingPassages::clear();
        set_reference();
        benchmark::DoNotOptimize(BdTopoIndex::count() + game::BuildingTags::building_count() + game::LidarRoofs::count() +
                                 game::BuildingPassages::count());
    }
    state.counters["buildings"] = static_cast<double>(BdTopoIndex::count());
    state.counters["bytes_per_building"] = static_cast<double>(BdTopoIndex::memory_bytes()) / static_cast<double>(BdTopoIndex::count());
    BdTopoIndex::clear();
}
BENCHMARK(BM_DemoCityLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

// The lookups a building layer makes for every footprint of the demo city's densest tile (place
// du Commerce): the time per iteration is the lookups of the whole tile, "mesh_us" the worker
// time of meshing that tile with the map's boxes, "mesh_with_layer_us" with the game's building
// layer, "layer_share" the part of the latter the layer adds (goal ≤ 15 %), and
// "layer_lookups_us" the layer's lookups of the tile alone.
void BM_DenseTileLookups(benchmark::State& state) {
    constexpr int CX = 32484, CY = 22993;
    const std::filesystem::path data = BRUMALINE_DATA_DIR;
    const auto tile = engine::map::read_tile_file(engine::map::MapStreamer::tile_file(data / "tiles3d/twm", CX, CY));
    if (!tile || !std::filesystem::exists(data / BdTopoIndex::FILE)) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + data.string()}));
    engine::os::Folders::reset();
    // The demo city's tables, not the synthetic index an earlier benchmark left for the same reference.
    BdTopoIndex::clear();
    game::BuildingTags::clear();
    game::LidarRoofs::clear();
    game::BuildingPassages::clear();
    set_reference();
    TerrainManager::start();
    const glm::dvec2 ref = TerrainManager::reference_position();
    const glm::dvec3 origin((CX - ref.x) * engine::map::TILE_SIZE, 0.0, (CY - ref.y) * engine::map::TILE_SIZE);
    const glm::dvec2 o2(origin.x, origin.z);
    std::vector<std::vector<glm::dvec2>> local, world;
    for (const engine::map::TileBuilding& b : tile->buildings) {
        if (b.rings.empty() || b.rings[0].size() < 3) continue;
        std::vector<glm::dvec2> l, w;
        for (const engine::map::TilePoint& p : b.rings[0]) {
            l.emplace_back(p.x, p.z);
            w.push_back(l.back() + o2);
        }
        local.push_back(std::move(l));
        world.push_back(std::move(w));
    }
    // Loaded before timing, as the first tile of a run pays the load alone.
    (void)(BdTopoIndex::count() + game::BuildingTags::building_count() + game::LidarRoofs::count() + game::BuildingPassages::count());
    const auto shared = std::make_shared<const engine::map::TileData>(*tile);
    engine::map::TileMesherSettings settings;
    settings.shaper = std::make_shared<game::TileGroundShaper>();
    const engine::map::HeightFunction height = [](double x, double z) { return TerrainManager::get_height_at({x, 0.0, z}); };
    // The tile's worker time with the map's own boxes, and with the game's building layer (its
    // lookups, then the buildings it builds): their difference is what the layer adds to the tile.
    auto mesh_time = [&](const engine::map::TileMesherSettings& with) {
        constexpr int MESH_RUNS = 5;
        benchmark::DoNotOptimize(engine::map::mesh_tile(shared, origin, height, with));
        const auto m0 = std::chrono::steady_clock::now();
        for (int r = 0; r < MESH_RUNS; ++r) benchmark::DoNotOptimize(engine::map::mesh_tile(shared, origin, height, with));
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - m0).count() / MESH_RUNS;
    };
    const double mesh_us = mesh_time(settings);
    engine::map::TileMesherSettings layered = settings;
    layered.buildings = std::make_shared<game::TileBuildingLayer>();
    const double layered_us = mesh_time(layered);
    // The building layer's own lookups of the tile (the same tables, with its inner points and
    // the tile's shop points), timed apart.
    std::vector<engine::map::BuildingFootprint> footprints(local.size());
    for (std::size_t i = 0; i < local.size(); ++i) footprints[i].outline = local[i];
    game::TileBuildingLayer::TileLookups found;
    game::TileBuildingLayer::look_up_tile(found, footprints, o2);
    const auto l0 = std::chrono::steady_clock::now();
    constexpr int LOOKUP_RUNS = 20;
    for (int r = 0; r < LOOKUP_RUNS; ++r) game::TileBuildingLayer::look_up_tile(found, footprints, o2);
    const double layer_lookups_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - l0).count() / LOOKUP_RUNS;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < world.size(); ++i) {
            glm::dvec2 c(0.0);
            for (const glm::dvec2 p : world[i]) c += p;
            c /= static_cast<double>(world[i].size());
            const int64_t only = state.range(0);
            if (only == 0 || only == 1) hits += BdTopoIndex::lookup_footprint(world[i], c).found ? 1 : 0;
            if (only == 0 || only == 2) hits += game::BuildingTags::lookup(c).empty() ? 0 : 1;
            if (only == 0 || only == 3) hits += game::LidarRoofs::lookup(c) != nullptr ? 1 : 0;
            if (only == 0 || only == 4) hits += game::BuildingPassages::whole_for(local[i], o2) != nullptr ? 1 : 0;
            if (only == 0 || only == 5) hits += game::BuildingPassages::openings_for(local[i], o2).size();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["footprints"] = static_cast<double>(world.size());
    state.counters["hits_per_footprint"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * world.size());
    state.counters["mesh_us"] = mesh_us;
    state.counters["mesh_with_layer_us"] = layered_us;
    state.counters["layer_share"] = (layered_us - mesh_us) / layered_us;
    state.counters["layer_lookups_us"] = layer_lookups_us;
}
// 0: every lookup; 1 to 5: only the BD TOPO match, the façade tags, the lidar roof, the whole
// passage, the openings.
BENCHMARK(BM_DenseTileLookups)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
