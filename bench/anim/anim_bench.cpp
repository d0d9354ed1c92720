// The animation update of a crowd: 200 characters of 65 bones, each cross-fading two clips
// that key every bone's position, rotation and scale at 30 frames a second, with one
// two-bone IK stage on a leg. One frame of the scene tree is one benchmark iteration.
#include <benchmark/benchmark.h>

#include "bench/anim/crowd_rig.h"
#include "engine/core/scene_tree.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr int kCharacters = 200;

void BM_CrowdAnimationFrame(benchmark::State& state) {
    engine::SceneTree tree;
    const int bones = bench::crowd::build(tree, kCharacters);
    const long before = test_support::allocation_count();
    long frames = 0;
    for (auto _ : state) {
        tree.iteration(1.0 / 60);
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        frames ? static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(frames) : 0.0;
    state.counters["characters"] = kCharacters;
    state.counters["bones"] = bones;
}
BENCHMARK(BM_CrowdAnimationFrame)->Unit(benchmark::kMillisecond);

}  // namespace
