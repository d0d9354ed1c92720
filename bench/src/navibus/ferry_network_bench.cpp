// The ferry network on the demo city's line file: the whole build on the main thread (routes,
// pontoons with their meshes and colliders, boats with their views), and the half-second
// refresh (the clock and schedule, the boats' lights and wake, the pontoons' levels) with the
// boats' own advance of that step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json_file.h"
#include "src/navibus/ferry_network.h"
#include "src/systems/water_map.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace game;

const engine::io::Json* demo_file() {
    static const std::optional<engine::io::Json> file = [] {
        std::optional<engine::io::Json> f;
        if (bench::use_demo_city()) {
            f = engine::io::read_json(std::filesystem::path(BRUMALINE_DATA_DIR) / FerryNetwork::DATA_PATH, "bench");
        }
        return f;
    }();
    return file ? &*file : nullptr;
}

struct Scene {
    ~Scene() { tree.reset(); }
    FerryNetwork& network() {
        auto node = std::make_unique<FerryNetwork>();
        node->auto_setup = false;
        node->level_at = [](glm::dvec3) { return WaterMap::LOIRE_LEVEL; };
        node->hour = 14.0;
        return *static_cast<FerryNetwork*>(tree->root()->add_child(std::move(node)));
    }
    bench::HeadlessWorld world;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

void BM_FerryNetworkBuild(benchmark::State& state) {
    const engine::io::Json* file = demo_file();
    if (!file) return state.SkipWithError("demo city not generated");
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        FerryNetwork& n = scene->network();
        state.ResumeTiming();
        n.load_data(*file);
        benchmark::DoNotOptimize(n.boats.size());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FerryNetworkBuild)->Unit(benchmark::kMillisecond);

// One slow step: the boats advanced by half a second in one go, then the refresh.
void BM_FerryNetworkSlowStep(benchmark::State& state) {
    const engine::io::Json* file = demo_file();
    if (!file) return state.SkipWithError("demo city not generated");
    Scene scene;
    FerryNetwork& n = scene.network();
    n.load_data(*file);
    n.ready_all = true;
    long allocations = 0;
    long steps = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        n.step(FerryNetwork::SLOW_STEP);
        allocations += test_support::allocation_count() - before;
        ++steps;
    }
    state.counters["allocations_per_step"] = steps ? static_cast<double>(allocations) / steps : 0.0;
}
BENCHMARK(BM_FerryNetworkSlowStep)->Unit(benchmark::kMicrosecond);

}  // namespace
