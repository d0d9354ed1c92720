// A train's own tick: its motion, the placing of its ten sections along the line and the tunnel
// test, as the scene tree steps it (goal: 5 µs). A TGV on a 20 km line with a tunnel, no camera.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "src/train/train_vehicle.h"

namespace {

void BM_TrainTick(benchmark::State& state) {
    auto line = std::make_shared<game::TramLine>();
    for (double x = 0.0; x <= 20000.0; x += 5.0) {
        line->points.emplace_back(static_cast<float>(x), 0.0f, 0.0f);
        line->distances.push_back(static_cast<float>(x));
    }
    line->structures.assign(line->points.size() - 1, game::TramLine::GROUND);
    engine::SceneTree tree;
    auto* train = tree.root()->emplace_child<game::TrainVehicle>("tgv", "Tgv");
    train->tunnels = {{3000.0, 4000.0}};
    train->start_on(line, 300.0);
    train->motion.speed = 16.7;
    for (auto _ : state) {
        tree.iteration(1.0 / 60.0);
        if (train->head_distance() > 19000.0) {
            state.PauseTiming();
            train->start_on(line, 300.0);
            train->motion.speed = 16.7;
            state.ResumeTiming();
        }
    }
    state.counters["sections"] = train->part_count();
}
BENCHMARK(BM_TrainTick)->Unit(benchmark::kMicrosecond);

}  // namespace
