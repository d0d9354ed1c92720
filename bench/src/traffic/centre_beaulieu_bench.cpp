// The mall interior's camera check on the demo city's interior file (goal ≤ 0.2 ms a frame; the
// node does nothing else on a frame), with the camera walking the car park under the slab (cars
// on, the eight lights sorted to the nearest points, the gallery lights faded), and whether a
// warm check allocates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "bench/headless_world.h"
#include "bench/src/demo_city.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/light3d.h"
#include "src/traffic/centre_beaulieu.h"
#include "src/traffic/parked_cars.h"
#include "tests/support/allocation_counter.h"

namespace {

void BM_MallCameraCheck(benchmark::State& state) {
    if (!bench::use_demo_city()) {
        state.SkipWithError("ville de démonstration non générée");
        return;
    }
    bench::HeadlessWorld world;
    engine::SceneTree tree;
    tree.root()->add(std::make_unique<game::ParkedCars>());
    auto* body = tree.root()->add(std::make_unique<engine::Node3D>("centre_beaulieu"));
    auto* mall = body->add(std::make_unique<game::CentreBeaulieu>());
    for (int i = 0; i < 60; ++i) tree.iteration(1.0 / 60.0);
    mall->check_camera({-40.0F, 1.7F, -20.0F});
    double worst_ms = 0.0;
    long allocations = 0;
    float x = -40.0F;
    for (auto _ : state) {
        x = x > 60.0F ? -40.0F : x + 0.5F;
        const long before = test_support::allocation_count();
        const auto t0 = std::chrono::steady_clock::now();
        mall->check_camera({x, 1.7F, -20.0F});
        worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        allocations += test_support::allocation_count() - before;
    }
    state.counters["worst_ms"] = worst_ms;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["lights_shown"] = static_cast<double>(std::count_if(
        mall->park_lights().begin(), mall->park_lights().end(), [](const auto* l) { return l->settings().visible; }));
}
BENCHMARK(BM_MallCameraCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
