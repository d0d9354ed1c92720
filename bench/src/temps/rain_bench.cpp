// The rain's costs: the main-thread work of a raining frame (the effect following the eye, its
// shelters, its layers, the sound), the particle simulation the renderer runs for it (12,000
// drops at "ultra", 2,000 at "bas"), one whole render of the roof height map over a block of
// buildings, and the shelter test against 50 records. None of the frames may allocate.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/headless_world.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/temps/rain.h"
#include "src/temps/shelters.h"
#include "tests/support/allocation_counter.h"

namespace {

struct RainWorld {
    explicit RainWorld(const char* preset, bool with_physics = false)
        : headless(with_physics ? bench::HeadlessWorld::Physics::world : bench::HeadlessWorld::Physics::none) {
        if (with_physics) {
            // A block of 8 × 8 buildings 12 to 26 m high on 10 m plots, and the ground.
            add_box({0, -0.5f, 0}, {200, 0.5f, 200});
            for (int i = 0; i < 8; ++i) {
                for (int k = 0; k < 8; ++k) {
                    const float h = 12.0f + static_cast<float>((i * 7 + k * 3) % 15);
                    add_box({-40.0f + 10.0f * i, h / 2.0f, -40.0f + 10.0f * k}, {4.0f, h / 2.0f, 4.0f});
                }
            }
        }
        camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->make_current();
        camera->set_global_position({0.0f, 1.7f, 0.0f});
        for (int i = 0; i < 50; ++i) {
            const double x = 1000.0 + 30.0 * i;
            const std::vector<engine::geom::Ring> rings = {{{x, 0}, {x + 10, 0}, {x + 10, 6}, {x + 4, 6}, {x + 4, 12}, {x, 12}}};
            game::Shelters::register_area("abri_" + std::to_string(i), rings, -2.0, 8.0);
        }
        rain = tree.root()->emplace_child<game::Rain>(preset, "forward_plus");
        rain->set_intensity(1.0);
        rain->set_raining(true);
        for (int i = 0; i < 60; ++i) frame(true);
    }
    ~RainWorld() {
        (void)tree.root()->remove_child(rain);
        game::Shelters::clear();
    }
    void add_box(glm::vec3 at, glm::vec3 half) {
        engine::physics::BodySettings b;
        b.pose.position = at;
        b.shapes.push_back({engine::physics::Shape::box(half), {}, "", false});
        (void)headless.physics->create_body(b);
    }
    // A walking eye; the renderer's simulation only when asked.
    void frame(bool simulate) {
        x += 0.05f;
        camera->set_global_position({x > 30.0f ? (x = -30.0f) : x, 1.7f, 0.0f});
        tree.iteration(1.0 / 60.0);
        if (simulate) headless.render.draw(1.0f / 60.0f);
    }

    bench::HeadlessWorld headless;
    engine::SceneTree tree;
    engine::Camera3D* camera = nullptr;
    game::Rain* rain = nullptr;
    float x = 0.0f;
};

void count_allocations(benchmark::State& state, long allocations) {
    state.counters["allocations"] = static_cast<double>(allocations);
}

// The main thread's share of a raining frame at "ultra" (12,000 drops): the scene tree's frame
// with the rain in it, without the renderer's work.
void BM_RainFrameMainThread(benchmark::State& state) {
    RainWorld world("ultra");
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        world.frame(false);
        allocations += test_support::allocation_count() - before;
    }
    count_allocations(state, allocations);
}
BENCHMARK(BM_RainFrameMainThread);

// The renderer's simulation of the drops, layers and splashes for one frame.
void rain_simulation(benchmark::State& state, const char* preset) {
    RainWorld world(preset);
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        world.headless.render.draw(1.0f / 60.0f);
        allocations += test_support::allocation_count() - before;
    }
    count_allocations(state, allocations);
    state.counters["drops"] = static_cast<double>(world.rain->drop_count());
}
void BM_RainSimulationUltra(benchmark::State& state) { rain_simulation(state, "ultra"); }
void BM_RainSimulationBas(benchmark::State& state) { rain_simulation(state, "bas"); }
BENCHMARK(BM_RainSimulationUltra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RainSimulationBas)->Unit(benchmark::kMillisecond);

// A render of the 256 × 256 roof map over the block after a 4 m step (the rays of the uncovered
// metres, the grid rebuilt), and a whole render after a jump (a ray a metre).
void height_field_render(benchmark::State& state, float step) {
    RainWorld world("moyen", true);
    engine::ParticlesCollisionHeightField3D* field = world.rain->heightfield();
    field->render_now();
    float dz = 0.0f;
    long probes = 0;
    for (auto _ : state) {
        dz = dz > 40.0f ? 0.0f : dz + step;
        field->set_global_position({0.0f, 0.0f, dz});
        field->render_now();
        probes += field->last_probes();
    }
    state.counters["cells"] = static_cast<double>(field->resolution() * field->resolution());
    state.counters["rays"] = benchmark::Counter(static_cast<double>(probes), benchmark::Counter::kAvgIterations);
}
void BM_RainHeightFieldStep(benchmark::State& state) { height_field_render(state, 4.0f); }
void BM_RainHeightFieldJump(benchmark::State& state) { height_field_render(state, 4.5f); }
BENCHMARK(BM_RainHeightFieldStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RainHeightFieldJump)->Unit(benchmark::kMillisecond);

// The shelter test of a frame against 50 records, the eye under none of them.
void BM_SheltersCovers50(benchmark::State& state) {
    game::Shelters::clear();
    for (int i = 0; i < 50; ++i) {
        const double x = 30.0 * i;
        const std::vector<engine::geom::Ring> rings = {{{x, 0}, {x + 10, 0}, {x + 10, 6}, {x + 4, 6}, {x + 4, 12}, {x, 12}}};
        game::Shelters::register_area("abri_" + std::to_string(i), rings, -2.0, 8.0);
    }
    double x = 0.0;
    for (auto _ : state) {
        x = x > 1500.0 ? 0.0 : x + 7.3;
        benchmark::DoNotOptimize(game::Shelters::covers({x, 1.7, 8.0}));
    }
    game::Shelters::clear();
}
BENCHMARK(BM_SheltersCovers50);

}  // namespace
