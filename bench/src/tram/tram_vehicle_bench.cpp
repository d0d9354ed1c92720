// One physics tick of 24 trams spread along a demo line: near the camera every tram steps and
// lays its nine sections (kinematic bodies with their meshes) every tick; far from it a tram
// counts the time and steps four times a second. The ticks must not allocate.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/headless_world.h"
#include "bench/src/tram/demo_lines.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/tram/tram_vehicle.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace game;

constexpr int TRAMS = 24;
constexpr double TICK = 1.0 / 60.0;

struct Scene {
    bench::HeadlessWorld world;
    std::unique_ptr<engine::SceneTree> tree;
    std::vector<TramVehicle*> trams;

    explicit Scene(const std::shared_ptr<TramLine>& line, bool far) {
        tree = std::make_unique<engine::SceneTree>();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        const double spacing = (line->length() - 100.0) / TRAMS;
        for (int k = 0; k < TRAMS; ++k) {
            auto* t = tree->root()->emplace_child<TramVehicle>("Tram_" + std::to_string(k));
            t->start_on(line, 50.0 + spacing * k);
            trams.push_back(t);
        }
        // Near: no camera, so that every tram steps every tick and casts shadows (a camera can
        // stand within 350 m of only a few of them); far: the camera 50 km away.
        if (far) {
            auto* camera = tree->root()->emplace_child<engine::Camera3D>("Camera");
            camera->set_position(glm::vec3(line->position_at(0.0)) + glm::vec3(50000.0f, 30.0f, 0.0f));
            camera->make_current();
        }
        // Run until every tram is under way and every set-up is done.
        for (int i = 0; i < 120; ++i) tree->iteration(TICK);
        engine::log::clear_sink();
    }
    ~Scene() { tree.reset(); }
};

void tick_trams(benchmark::State& state, bool far) {
    const bench::DemoLines* d = bench::demo_lines();
    if (!d) return state.SkipWithError("demo city not generated");
    TramVehicle::clear_shared();
    Scene scene(d->lines.front(), far);
    long allocations = 0;
    int64_t ticks = 0;
    int moving = 0;  // trams under way at the end: the ticks really moved them
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        scene.tree->iteration(TICK);
        allocations += test_support::allocation_count() - before;
        ++ticks;
        // A tram at its terminus starts again from the line's start, as the network would.
        state.PauseTiming();
        for (TramVehicle* t : scene.trams) {
            if (t->motion.state == TramMotionState::FINISHED) t->start_on(d->lines.front(), 50.0);
        }
        state.ResumeTiming();
    }
    for (const TramVehicle* t : scene.trams) moving += t->motion.speed > 0.0 ? 1 : 0;
    // The time of a tick per tram.
    state.counters["per_tram"] = benchmark::Counter(static_cast<double>(ticks * TRAMS),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["moving"] = static_cast<double>(moving);

    state.counters["allocations_per_tick"] = ticks ? static_cast<double>(allocations) / ticks : 0.0;
    TramVehicle::clear_shared();
}

void BM_TwentyFourTramsNearTheCamera(benchmark::State& state) { tick_trams(state, false); }
void BM_TwentyFourTramsFarFromTheCamera(benchmark::State& state) { tick_trams(state, true); }
BENCHMARK(BM_TwentyFourTramsNearTheCamera)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwentyFourTramsFarFromTheCamera)->Unit(benchmark::kMicrosecond);

}  // namespace
