#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/ui/debug_hud.h"
#include "src/ui/speedometer.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

// The speedometer and the position panel on a 1920 × 1080 screen, their processing, their drawing
// on the canvas and the canvas's draw list built. `changing`: the car's speed and revs move every
// frame, so that each frame repaints the readout and the rev counter (the worst case).
struct HudFrame {
    engine::SceneTree tree;
    PlayerStandIn* player = nullptr;
    Speedometer* meter = nullptr;
    DebugHud* hud = nullptr;
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    int step = 0;

    HudFrame() {
        engine::os::UserArgs::set_current(engine::os::UserArgs(std::vector<std::string>{"--infos-position"}));
        player = tree.root()->emplace_child<PlayerStandIn>();
        meter = tree.root()->emplace_child<Speedometer>();
        hud = tree.root()->emplace_child<DebugHud>();
    }
    ~HudFrame() { engine::os::UserArgs::set_current({}); }

    void frame(bool changing, bool with_meter, bool with_hud) {
        if (changing) ++step;
        const Speedometer::CarReading car{.kmh = 40.0 + step % 120, .throttle = 0.4, .gear = 2,
                                          .rpm = 1500.0 + 50.0 * (step % 100)};
        // The player walks to and fro over a kilometre.
        player->set_global_position({static_cast<float>(step % 1000 - 500), 12.0f, 4.0f});
        tree.iteration(1.0 / 60.0);
        if (with_meter) meter->advance(1.0 / 60.0, &car);
        canvas.begin_frame();
        if (with_meter) meter->_draw(canvas, {1920, 1080});
        if (with_hud) hud->_draw(canvas, {1920, 1080});
        canvas.build(list);
    }
};

void run(benchmark::State& state, bool changing, bool with_meter, bool with_hud) {
    HudFrame f;
    for (int i = 0; i < 300; ++i) f.frame(true, with_meter, with_hud);  // every figure's glyphs in the atlas
    for (int i = 0; i < 3; ++i) f.frame(changing, with_meter, with_hud);
    const int repaints = f.meter->repaints();
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        f.frame(changing, with_meter, with_hud);
        allocations += test_support::allocation_count() - before;
        benchmark::DoNotOptimize(f.list.indices.data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["repaints"] =
        benchmark::Counter(static_cast<double>(f.meter->repaints() - repaints), benchmark::Counter::kAvgIterations);
    state.counters["triangles"] = static_cast<double>(f.list.indices.size() / 3);
}

void BM_SpeedometerFrameSteady(benchmark::State& state) { run(state, false, true, false); }
void BM_SpeedometerFrameChanging(benchmark::State& state) { run(state, true, true, false); }
void BM_DebugHudFrame(benchmark::State& state) { run(state, true, false, true); }
void BM_SpeedometerAndDebugHudFrameChanging(benchmark::State& state) { run(state, true, true, true); }
BENCHMARK(BM_SpeedometerFrameSteady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeedometerFrameChanging)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebugHudFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeedometerAndDebugHudFrameChanging)->Unit(benchmark::kMicrosecond);

// Frames that bring the baked image up to date, as after a night change or a new screen size:
// the first lays the dial out and paints its face, the next two its rings, the last its needle
// and sign. "worst_us" is the dearest of those frames.
void BM_SpeedometerBakeFrame(benchmark::State& state) {
    HudFrame f;
    f.frame(true, true, false);
    int frame = 0;
    double worst = 0.0;
    for (auto _ : state) {
        const bool odd = (frame / 4) % 2 == 1;
        ++frame;
        const auto t0 = std::chrono::steady_clock::now();
        f.canvas.begin_frame();
        f.meter->_draw(f.canvas, {odd ? 1919.0f : 1920.0f, 1080.0f});
        worst = std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["bakes"] = static_cast<double>(f.meter->bakes());
    state.counters["worst_us"] = worst;
}
BENCHMARK(BM_SpeedometerBakeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
