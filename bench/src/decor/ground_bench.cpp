// The ground's surfaces and grass.
// - Road meshing of the demo city's densest tile (place du Commerce) by the game's ground
//   builder, and, in the same run, the paving classification alone of the same roads (the surface
//   class, the layers of carriageway and sidewalk, their codes) that the builder does along the
//   way: goal, the classification at most 5 % of the meshing.
// - The grass field's instance buffer for a camera in the middle of a 100 × 100 m lawn, at the
//   "moyen" (10 m at 0.28 m) and "ultra" (24 m at 0.25 m) radii: goal ≤ 8 ms on the pool; and
//   its upload on the main thread: goal ≤ 0.2 ms.

#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/src/demo_city.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_reader.h"
#include "engine/render/render_server.h"
#include "src/decor/grass_field.h"
#include "src/systems/ground_surfaces.h"
#include "src/systems/tile_ground_shaper.h"

namespace {

constexpr int CX = 32484, CY = 22993;

struct CommerceTile {
    std::shared_ptr<const engine::map::TileData> tile;
    glm::dvec3 origin{0.0};
};

const CommerceTile* commerce() {
    static const CommerceTile t = [] {
        CommerceTile out;
        if (!bench::use_demo_city()) return out;
        auto read = engine::map::read_tile_file(
            engine::map::MapStreamer::tile_file(std::filesystem::path(BRUMALINE_DATA_DIR) / "tiles3d/twm", CX, CY));
        if (!read) return out;
        out.tile = std::make_shared<const engine::map::TileData>(std::move(*read));
        const glm::dvec2 ref = game::TerrainManager::reference_position();
        out.origin = glm::dvec3((CX - ref.x) * engine::map::TILE_SIZE, 0.0, (CY - ref.y) * engine::map::TILE_SIZE);
        return out;
    }();
    return t.tile ? &t : nullptr;
}

void BM_TileRoadMeshing(benchmark::State& state) {
    const CommerceTile* t = commerce();
    if (t == nullptr) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    const game::TileGroundShaper shaper;
    size_t vertices = 0;
    for (auto _ : state) {
        engine::render::SurfaceArrays out;
        for (const engine::map::TileRoad& road : t->tile->roads) shaper.road(out, road, t->origin, 0.06F, glm::vec4(1.0F));
        vertices = out.positions.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["roads"] = static_cast<double>(t->tile->roads.size());
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_TileRoadMeshing)->Unit(benchmark::kMillisecond);

void BM_TileRoadClassification(benchmark::State& state) {
    const CommerceTile* t = commerce();
    if (t == nullptr) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    using game::GroundSurfaces;
    for (auto _ : state) {
        float sum = 0.0F;
        for (const engine::map::TileRoad& road : t->tile->roads) {
            const std::string_view surface = GroundSurfaces::road_surface(road);
            sum += GroundSurfaces::vertex_code(GroundSurfaces::layer_for(surface, GroundSurfaces::CARRIAGEWAY),
                                               GroundSurfaces::Ground::carriageway);
            sum += GroundSurfaces::vertex_code(GroundSurfaces::layer_for(surface), GroundSurfaces::Ground::sidewalk);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TileRoadClassification)->Unit(benchmark::kMicrosecond);

void BM_GrassBuffer(benchmark::State& state) {
    const double radius = static_cast<double>(state.range(0));
    const double spacing = static_cast<double>(state.range(1)) / 100.0;
    auto lawn = std::make_shared<game::GrassResult>();
    lawn->origin = glm::dvec2(1000.0, 2000.0);
    for (int z = 0; z < 100; ++z) lawn->spans.insert(lawn->spans.end(), {static_cast<float>(z), 0.0F, 100.0F});
    lawn->height = [](double x, double z) { return 0.002 * x + 0.001 * z; };
    const std::vector<std::shared_ptr<const game::GrassResult>> results = {lawn};
    size_t tufts = 0;
    for (auto _ : state) {
        const std::vector<float> buffer =
            game::GrassField::build_buffer(results, {1050.0, 2050.0}, radius + game::GrassField::MARGIN, spacing);
        tufts = buffer.size() / game::GrassField::STRIDE;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["tufts"] = static_cast<double>(tufts);
}
BENCHMARK(BM_GrassBuffer)->Args({10, 28})->Args({24, 25})->Unit(benchmark::kMillisecond);

// The main thread's share: the "ultra" buffer written into the multimesh (null renderer: the
// server's own bookkeeping, without the driver's copy).
void BM_GrassUpload(benchmark::State& state) {
    auto lawn = std::make_shared<game::GrassResult>();
    for (int z = 0; z < 100; ++z) lawn->spans.insert(lawn->spans.end(), {static_cast<float>(z), 0.0F, 100.0F});
    const std::vector<float> buffer = game::GrassField::build_buffer({lawn}, {50.0, 50.0}, 30.0, 0.25);
    engine::render::RenderServerSettings settings;
    settings.backend = engine::render::BackendChoice::null;
    engine::render::RenderServer server(settings);
    const engine::render::MultimeshId multimesh = server.multimesh_create();
    server.multimesh_allocate(multimesh, static_cast<uint32_t>(buffer.size() / game::GrassField::STRIDE));
    for (auto _ : state) game::GrassField::upload(server, multimesh, buffer);
    state.counters["tufts"] = static_cast<double>(buffer.size() / game::GrassField::STRIDE);
}
BENCHMARK(BM_GrassUpload)->Unit(benchmark::kMillisecond);

}  // namespace
