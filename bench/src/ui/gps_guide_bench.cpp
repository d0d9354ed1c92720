#include <benchmark/benchmark.h>

#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "src/ui/gps_guide.h"
#include "src/ui/minimap.h"
#include "src/ui/phone_app.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

// One guidance step on foot while the player walks: the arrival test, the pin put back and the
// straight line put on the minimap.
void BM_GpsGuideStepOnFoot(benchmark::State& state) {
    engine::SceneTree tree;
    auto* minimap = tree.root()->emplace_child<Minimap>();
    tree.root()->emplace_child<PhoneApp>();
    auto* player = tree.root()->emplace_child<PlayerStandIn>();
    auto* guide = tree.root()->emplace_child<GpsGuide>();
    // The workers finish first and the main-thread queue runs second, so that whatever their jobs
    // posted there is handled before the timing.
    engine::jobs::WorkerPool::shared().wait_idle();
    engine::jobs::run_main_thread_queue();
    guide->set_destination({"grenier", "Le Grenier de Beaulieu", "Entrée sud", {800.0, -300.0}});
    float x = 0.0f;
    for (int i = 0; i < 3; ++i) guide->step();
    long allocations = 0;
    for (auto _ : state) {
        // The walk restarts once x passes 200, still hundreds of metres short of the destination,
        // so the guide never arrives.
        x = x > 200.0f ? 0.0f : x + 0.7f;
        player->set_global_position({x, 0.0f, 0.0f});
        const long before = test_support::allocation_count();
        guide->step();
        allocations += test_support::allocation_count() - before;
        benchmark::DoNotOptimize(minimap->get_route().data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    if (!guide->active() || minimap->get_route().size() != 2) state.SkipWithError("the guide stopped or drew no line");
}
BENCHMARK(BM_GpsGuideStepOnFoot)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
