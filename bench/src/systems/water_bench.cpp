// The quay ladders on the demo city: the whole map is computed once per run when the player's
// ladder climbing first asks for it, and a forced ladder is snapped to the nearest quay edge.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/quay_ladders.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"

namespace {

using namespace game;

std::shared_ptr<const WaterMap> demo_water() {
    static const std::shared_ptr<const WaterMap> water = [] {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        TerrainManager::start();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.5536, 47.2184));
        WaterZones zones;
        engine::log::clear_sink();
        return zones.shared_map();
    }();
    return water;
}

void BM_QuayLadderMap(benchmark::State& state) {
    QuayLadders::use_water(demo_water());
    if (!demo_water()->initialized()) {
        state.SkipWithError("demo city not generated");
        return;
    }
    size_t ladders = 0;
    for (auto _ : state) {
        const LadderMap map = QuayLadders::compute_map(QuayLadders::LOW_MAX);
        ladders = map.ladders.size();
        benchmark::DoNotOptimize(ladders);
    }
    state.counters["echelles"] = static_cast<double>(ladders);
}
BENCHMARK(BM_QuayLadderMap)->Unit(benchmark::kMillisecond);

void BM_QuayEdgeNear(benchmark::State& state) {
    QuayLadders::use_water(demo_water());
    const glm::dvec2 fosse = TerrainManager::gps_to_world(-1.565, 47.2094);
    for (auto _ : state) benchmark::DoNotOptimize(QuayLadders::edge_near({fosse.x, 0.0, fosse.y}));
}
BENCHMARK(BM_QuayEdgeNear)->Unit(benchmark::kMicrosecond);

}  // namespace
