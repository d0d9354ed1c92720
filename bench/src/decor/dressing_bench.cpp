// The tile's furniture and lamp layers on the demo tile with the most furniture items, as a map
// worker runs them, the point sets already loaded: goal ≤ 3 ms per tile. "groups" and "lamps"
// count what the layers hand the map. Then the nodes the main thread makes of those groups when
// the tile stands, on a null renderer: the main thread's share only (the instanced near
// furniture, then the far furniture's and lamps' meshes, asked for as by a camera on the tile,
// once a worker has baked them); "nodes" counts them, "baked_vertices" the vertices of the
// baked meshes.

#include <string>

#include <benchmark/benchmark.h>

#include "bench/src/decor/busiest_tile.h"
#include "bench/src/demo_city.h"
#include "engine/jobs/main_thread.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/baked_furniture.h"
#include "src/decor/furniture_bake.h"
#include "src/decor/furniture_nodes.h"
#include "src/decor/tile_dressing_layers.h"
#include "src/systems/furniture_data.h"
#include "src/systems/furniture_quality.h"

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

// Asks for the tile's baked meshes as a camera standing on the tile does.
void bake_near(engine::Node3D& tile) {
    engine::Node* furniture = tile.find_child(engine::map::FURNITURE_NODE);
    auto* bake = furniture != nullptr ? dynamic_cast<game::FurnitureBake*>(furniture->find_child(game::FurnitureBake::NAME)) : nullptr;
    if (bake != nullptr) bake->update(tile.global_position());
}

void BM_FurnitureNodesOfTheTile(benchmark::State& state) {
    static const bench::BusiestTile busiest = bench::busiest_tile([](const engine::map::TileData& t) { return t.furniture.size(); });
    if (busiest.data.furniture.empty() || !bench::use_demo_city() || !game::FurnitureData::get_set(game::FurnitureData::LAMPS)) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    engine::jobs::init_main_thread();
    engine::render::RenderServerSettings settings;
    settings.backend = engine::render::BackendChoice::null;
    engine::render::RenderServer server(settings);
    engine::World3D::install(&server, nullptr);
    const glm::dvec2 ref = game::TerrainManager::reference_position();
    const glm::dvec3 origin((busiest.cx - ref.x) * engine::map::TILE_SIZE, 0.0, (busiest.cy - ref.y) * engine::map::TILE_SIZE);
    const game::TileDressingLayers layers;
    engine::map::TileDressing dressing;
    layers.furniture(dressing, busiest.data, origin);
    layers.lamps(dressing, busiest.data, origin);
    std::size_t nodes = 0;
    {
        engine::Node3D warm("warm");
        game::FurnitureNodes::build(warm, dressing, game::FurnitureQuality::DESKTOP);  // loads the model files
    }
    for (auto _ : state) {
        engine::Node3D tile("tile");
        game::FurnitureNodes::build(tile, dressing, game::FurnitureQuality::DESKTOP);
        bake_near(tile);
        state.PauseTiming();  // the bake runs on a worker; its meshes land on the main thread
        engine::jobs::WorkerPool::shared().wait_idle();
        state.ResumeTiming();
        engine::jobs::run_main_thread_queue();
        const engine::Node* furniture = tile.find_child(engine::map::FURNITURE_NODE);
        nodes = furniture != nullptr ? furniture->child_count() : 0;
        benchmark::DoNotOptimize(tile);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    // What the baked meshes hold, to weigh the GPU memory a standing tile takes.
    engine::Node3D tile("tile");
    game::FurnitureNodes::build(tile, dressing, game::FurnitureQuality::DESKTOP);
    bake_near(tile);
    engine::jobs::WorkerPool::shared().wait_idle();
    engine::jobs::run_main_thread_queue();
    double vertices = 0.0;
    for (const char* name : {game::BakedFurniture::FAR_NODE, game::BakedFurniture::LAMPS_NODE, game::BakedFurniture::SHADOWS_NODE}) {
        const engine::Node* furniture = tile.find_child(engine::map::FURNITURE_NODE);
        const auto* baked = furniture != nullptr ? dynamic_cast<const engine::MeshInstance3D*>(furniture->find_child(name)) : nullptr;
        if (baked != nullptr && baked->mesh()) {
            for (const engine::SurfaceDigest& d : baked->mesh()->digests()) vertices += d.vertex_count;
            state.counters[name] = static_cast<double>(baked->mesh()->triangle_count());
        }
    }
    state.counters["baked_vertices"] = vertices;
    state.SetLabel(std::to_string(busiest.cx) + "_" + std::to_string(busiest.cy));
    engine::World3D::install(nullptr, nullptr);
}
BENCHMARK(BM_FurnitureNodesOfTheTile)->Unit(benchmark::kMillisecond);

}  // namespace
