// The café terraces on the demo city, on the Bouffay sidewalk facing the square, the chairs filled as
// at lunch: one update of the layer (its once-a-second work) standing still, and one after 11 m of
// camera travel, which places the tables again (obstacles and both instanced meshes).
#include <benchmark/benchmark.h>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/terrace_layer.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;

void BM_TerraceUpdate(benchmark::State& state) {
    if (!bench::use_demo_city()) return state.SkipWithError("demo city not generated");
    const bench::HeadlessWorld world;
    engine::jobs::claim_main_thread_if_unset();   // the walkable surface's table answers the main thread
    game::PedestrianScenes::register_scenes();
    game::TerraceLayer::clear();
    // The walkable surface under every table, as the map would have loaded it.
    for (const game::TerraceTable& t : game::TerraceLayer::tables()) (void)game::SurfaceHeight::at(t.p);
    const bool moving = state.range(0) != 0;
    engine::SceneTree tree;
    auto* camera = tree.root()->emplace_child<engine::Camera3D>();
    auto* spawner = tree.root()->emplace_child<game::NPCSpawner>();
    spawner->auto_spawn = false;
    spawner->max_npcs = 45;
    spawner->rng.seed(3);
    game::TerraceLayer* layer = spawner->terraces.get();
    if (!layer) return state.SkipWithError("no terrace layer");
    layer->set_process(false);
    const glm::dvec2 xz = game::TerrainManager::gps_to_world(-1.5527694, 47.2144);
    const glm::vec3 at(static_cast<float>(xz.x), static_cast<float>(game::SurfaceHeight::at(xz) + 1.7), static_cast<float>(xz.y));
    camera->set_global_transform({engine::Transform3D::yaw_basis(1.5708f), at});
    camera->make_current();
    // Lunch: the chairs fill two a second.
    for (int k = 0; k < 30; ++k) {
        layer->update(game::TerraceLayer::UPDATE);
        tree.iteration(FRAME);
    }
    if (layer->table_count() == 0) return state.SkipWithError("no terrace table near the viewpoint");
    int k = 0;
    long allocations = 0;
    for (auto _ : state) {
        if (moving) camera->set_global_position(at + glm::vec3((k++ & 1) ? 11.0f : 0.0f, 0.0f, 0.0f));
        const long before = test_support::thread_allocation_count();
        layer->update(game::TerraceLayer::UPDATE);
        allocations += test_support::thread_allocation_count() - before;
    }
    state.counters["tables"] = layer->table_count();
    state.counters["seated"] = layer->seated_count();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    layer->set_enabled(false);
    tree.iteration(FRAME);
}
BENCHMARK(BM_TerraceUpdate)->Arg(0)->Arg(1)->ArgNames({"moving"})->Unit(benchmark::kMicrosecond);

}  // namespace
