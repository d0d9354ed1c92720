#include <benchmark/benchmark.h>

#include "engine/core/scene_tree.h"
#include "engine/jobs/worker_pool.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/ui/minimap.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/minimap_load.h"

namespace game {
namespace {

// One frame of the minimap on the main thread, with a 200-point route and 50 markers: its
// processing, its overlay recorded on the canvas and the canvas's draw list built.
void BM_MinimapFrame(benchmark::State& state) {
    engine::SceneTree tree;
    auto* minimap = tree.root()->emplace_child<Minimap>();
    minimap->set_forced_visible(true);
    test_support::load_minimap(*minimap);
    engine::jobs::WorkerPool::shared().wait_idle();  // the map's reading, done with
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    const auto frame = [&] {
        tree.iteration(1.0 / 60.0);
        canvas.begin_frame();
        minimap->_draw(canvas, {1920, 1080});
        canvas.build(list);
    };
    for (int i = 0; i < 3; ++i) frame();
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        frame();
        allocations += test_support::allocation_count() - before;
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["triangles"] = static_cast<double>(list.indices.size() / 3);
}
BENCHMARK(BM_MinimapFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
