// The scene tree's own costs: a frame over many nodes, a signal emission, a task resume.
#include <benchmark/benchmark.h>

#include "engine/core/scene_tree.h"

using namespace engine;

namespace {

class Ticker : public Node {
public:
    Ticker() : Node("Ticker") { set_process(true); }
    double total = 0;

protected:
    void _process(double delta) override { total += delta; }
};

void BM_FrameOverTenThousandNodes(benchmark::State& state) {
    SceneTree tree;
    // A realistic shape: a few hundred parents each holding a few dozen children.
    for (int p = 0; p < 250; ++p) {
        Node* parent = tree.root()->emplace_child<Ticker>();
        for (int c = 0; c < 39; ++c) parent->emplace_child<Ticker>();
    }
    for (auto _ : state) tree.iteration(1.0 / 60);
    state.counters["nodes"] = 10000;
}
BENCHMARK(BM_FrameOverTenThousandNodes)->Unit(benchmark::kMicrosecond);

// A whole district of processing nodes leaving at once: the frame that frees them.
// Finding a well-known node that stands beside a world of 10,000 nodes (the pedestrians'
// spawner next to the city and its map tiles): a search of the tree by name, against the
// registry, in the same run.
void world_with_spawner_beside(SceneTree& tree) {
    Node* main = tree.root()->emplace_child<Node>("Main");
    Node* map = main->emplace_child<Node>("Nantes")->emplace_child<Node>("Map");
    for (int p = 0; p < 250; ++p) {
        Node* tile = map->emplace_child<Node>("Tile");
        for (int c = 0; c < 39; ++c) tile->emplace_child<Node>("Shape");
    }
    main->emplace_child<Node>("Population")->emplace_child<Node>("NPCSpawner")->register_as("NPCSpawner");
}

void BM_FindSpawnerBySearchingTheTree(benchmark::State& state) {
    SceneTree tree;
    world_with_spawner_beside(tree);
    for (auto _ : state) benchmark::DoNotOptimize(tree.root()->find_child("NPCSpawner", true));
}
BENCHMARK(BM_FindSpawnerBySearchingTheTree)->Unit(benchmark::kMicrosecond);

void BM_FindSpawnerThroughTheRegistry(benchmark::State& state) {
    SceneTree tree;
    world_with_spawner_beside(tree);
    for (auto _ : state) benchmark::DoNotOptimize(tree.service<Node>("NPCSpawner").get());
}
BENCHMARK(BM_FindSpawnerThroughTheRegistry)->Unit(benchmark::kMicrosecond);

void BM_FreeTenThousandNodes(benchmark::State& state) {
    SceneTree tree;
    for (int p = 0; p < 250; ++p) tree.root()->emplace_child<Ticker>();
    for (auto _ : state) {
        state.PauseTiming();
        Node* district = tree.root()->emplace_child<Ticker>();
        for (int p = 0; p < 250; ++p) {
            Node* parent = district->emplace_child<Ticker>();
            for (int c = 0; c < 39; ++c) parent->emplace_child<Ticker>();
        }
        tree.iteration(1.0 / 60);
        state.ResumeTiming();
        district->queue_free();
        tree.iteration(1.0 / 60);
    }
    state.counters["nodes"] = 10000;
}
BENCHMARK(BM_FreeTenThousandNodes)->Unit(benchmark::kMillisecond);

void BM_SignalToTenConnections(benchmark::State& state) {
    Signal<int> sig;
    Node owner("owner");
    int sum = 0;
    for (int i = 0; i < 10; ++i) sig.connect(&owner, [&sum](int v) { sum += v; });
    for (auto _ : state) sig.emit(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SignalToTenConnections);

void BM_TaskResume(benchmark::State& state) {
    SceneTree tree;
    Node* owner = tree.root()->emplace_child<Node>("owner");
    Signal<> go;
    int64_t resumes = 0;
    owner->start([](Signal<>* g, int64_t* n) -> Task<void> {
        for (;;) {
            co_await signal(*g);
            ++*n;
        }
    }(&go, &resumes));
    for (auto _ : state) go.emit();
    if (resumes != static_cast<int64_t>(state.iterations())) state.SkipWithError("task not resumed each time");
}
BENCHMARK(BM_TaskResume);

}  // namespace
