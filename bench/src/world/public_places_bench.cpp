/*
 * Times nearest-place queries against a registry loaded from a generated JSON file. The setup
 * writes 500 places to a temporary file and reloads the static registry from it before the timed
 * loop, then clears the registry and deletes the file.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/format.h"
#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "src/world/public_places.h"

namespace game {
namespace {

// `nearest` over a registry of 500 places of five types spread over 4 km, from points that move
// about the city: the goal is 20 µs a query.
void BM_PublicPlacesNearest(benchmark::State& state) {
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
    const char* types[] = {"urgences", "police", "ecole", "gare", "poste"};
    std::string list;
    for (int i = 0; i < 500; ++i) {
        // 37 and 91 share no factor with 500, so the 500 places get 500 different longitudes and
        // 500 different latitudes, in scrambled order.
        const double lon = -1.585 + 0.053 * ((i * 37) % 500) / 500.0;
        const double lat = 47.195 + 0.036 * ((i * 91) % 500) / 500.0;
        list += engine::format(R"(%s{"id": "p%d", "type": "%s", "nom": "Lieu %d", "lon": %.7f, "lat": %.7f, "nx": 0.3, "ny": 0.95})",
                               i ? "," : "", i, types[i % 5], i, lon, lat);
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("brumaline_bench_lieux_" + std::to_string(getpid()) + ".json");
    std::ofstream(path) << R"({"types": {"urgences": "Urgences"}, "lieux": [)" << list << "]}";
    PublicPlaces::reload(path);
    // With argument 1 the query asks for "ecole", the type of 100 of the places (i % 5 == 2).
    const std::string type = state.range(0) ? "ecole" : "";
    int step = 0;
    for (auto _ : state) {
        // The cycles of 300 and 170 steps differ, so a query point comes back only after 5,100
        // queries.
        const glm::dvec3 from(-1500.0 + (step % 300) * 10.0, 0.0, -1200.0 + (step % 170) * 15.0);
        ++step;
        benchmark::DoNotOptimize(PublicPlaces::nearest(type, from));
    }
    state.counters["places"] = static_cast<double>(PublicPlaces::places().size());
    PublicPlaces::clear();
    std::filesystem::remove(path);
}
BENCHMARK(BM_PublicPlacesNearest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
