// The frame measures: a frame of a tree of 30 branches of 10 updating nodes each, without and
// with the frame statistics and their timeline (the difference is what they cost per frame),
// and a frame of the fluidity journal. Each reports its allocations per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "src/socle/startup_profile.h"
#include "src/temps/fps_journal.h"
#include "src/temps/frame_perf.h"
#include "tests/support/allocation_counter.h"

namespace {

// Times whole frames of a synthetic scene tree, then the journal alone. The two tree benchmarks
// share one tree builder and one timed loop, so their results differ only by the added measuring
// node. The allocation counter is read just before and after the timed loop, and the difference is
// divided by the frames run.
constexpr double FRAME = 1.0 / 60.0;

class Worker : public engine::Node {
public:
    using engine::Node::Node;
    void _ready() override {
        set_process(true);
        set_physics_process(true);
    }
    // DoNotOptimize keeps the compiler from dropping the addition, so each callback does a small,
    // real piece of work.
    void _process(double delta) override { benchmark::DoNotOptimize(sum += delta); }
    void _physics_process(double delta) override { benchmark::DoNotOptimize(sum -= delta); }
    double sum = 0.0;
};

std::unique_ptr<engine::SceneTree> city_tree() {
    auto tree = std::make_unique<engine::SceneTree>();
    engine::Node* main = tree->root()->emplace_child<Worker>("Main");
    // One Main, 30 branches and 30 × 9 leaves make 301 workers; a branch counts as the tenth node
    // of its group.
    for (int b = 0; b < 30; ++b) {
        engine::Node* branch = main->emplace_child<Worker>("Systeme" + std::to_string(b));
        for (int n = 0; n < 9; ++n) branch->emplace_child<Worker>("Partie" + std::to_string(n));
    }
    return tree;
}

void run_frames(benchmark::State& state, engine::SceneTree& tree) {
    for (int i = 0; i < 60; ++i) tree.iteration(FRAME);  // the first second
    // Read after the warm-up, so allocations made by building the tree and by its first 60 frames
    // stay out of the average.
    const long before = test_support::allocation_count();
    int64_t frames = 0;
    for (auto _ : state) {
        tree.iteration(FRAME);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(frames));
}

void BM_FrameWithoutMeasure(benchmark::State& state) {
    auto tree = city_tree();
    run_frames(state, *tree);
}
BENCHMARK(BM_FrameWithoutMeasure);

void BM_FrameWithFramePerf(benchmark::State& state) {
    game::StartupProfile::reset();
    auto tree = city_tree();
    tree->root()->emplace_child<game::FramePerf>()->phase = "mesure";
    run_frames(state, *tree);
    // The profile is static state that outlives the tree, so it is cleared again for whatever runs
    // next in this process.
    game::StartupProfile::reset();
}
BENCHMARK(BM_FrameWithFramePerf);

void BM_FpsJournalFrame(benchmark::State& state) {
    game::FpsJournal journal;
    uint64_t ticks = 0;
    const long before = test_support::allocation_count();
    int64_t frames = 0;
    for (auto _ : state) {
        // There is no warm-up here, so anything the journal allocates on its first frames counts
        // in the average, as do the resets made whenever frame() returns true.
        if (journal.frame(FRAME, ++ticks, 0.5)) journal.reset();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(test_support::allocation_count() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_FpsJournalFrame);

}  // namespace
