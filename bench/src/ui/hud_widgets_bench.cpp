#include <benchmark/benchmark.h>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/profiles/wallet.h"
#include "src/systems/tram_line.h"
#include "src/tram/ride_display.h"
#include "src/tram/ride_panel.h"
#include "src/ui/clock_hud.h"
#include "src/ui/wallet_hud.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/player_stand_in.h"
#include "tests/support/ridable_stand_in.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

// The wallet panel, the clock and the ride panel of a player riding a bus, in one tree.
struct HudWidgets {
    engine::SceneTree tree;
    TramLine line;
    Wallet* wallet = nullptr;
    WalletHud* hud = nullptr;
    ClockHud* clock = nullptr;
    RideDisplay* ride = nullptr;
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;

    HudWidgets() {
        line.ref = "C4";
        line.name = "C4 : Cardo → Joneliere";
        line.stops = {{"Commerce", 100.0}, {"Bouffay", 200.0}};
        tree.root()->emplace_child<test_support::StillClock>();
        wallet = tree.root()->emplace_child<Wallet>();
        hud = tree.root()->emplace_child<WalletHud>();
        clock = tree.root()->emplace_child<ClockHud>();
        auto* player = tree.root()->emplace_child<PlayerStandIn>();
        ride = player->emplace_child<RideDisplay>();
        auto* bus = tree.root()->emplace_child<RidableStandIn>(std::vector<RidableStandIn::Section>{{12.0f, nullptr}});
        bus->bus = true;
        bus->ref = line.ref;
        bus->line = line.name;
        bus->guided = &line;
        bus->head = 100.0;
        player->ride = bus;
    }

    void frame() {
        tree.iteration(1.0 / 60.0);
        canvas.begin_frame();
        const glm::vec2 screen(1920, 1080);
        hud->_draw(canvas, screen);
        clock->_draw(canvas, screen);
        if (ride->panel()->is_visible()) const_cast<RidePanel*>(ride->panel())->_draw(canvas, screen);
        canvas.build(list);
    }
};

// One frame of the three widgets on the main thread: processing, recording on the canvas and
// the draw list built. With `state.range(0)`, the wallet gains money every 2 s, so that frames
// of rolling digits are measured too.
void BM_WalletClockRideFrame(benchmark::State& state) {
    HudWidgets w;
    const bool changes = state.range(0) != 0;
    for (int i = 0; i < 200; ++i) w.frame();  // the texts written, the glyphs rasterised
    long allocations = 0;
    long frames = 0;
    for (auto _ : state) {
        if (changes && frames % 120 == 0) w.wallet->add(1072, "bench");
        const long before = test_support::allocation_count();
        w.frame();
        allocations += test_support::allocation_count() - before;
        ++frames;
        benchmark::DoNotOptimize(w.list.indices.data());
    }
    state.counters["allocations_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0.0;
    state.counters["triangles"] = static_cast<double>(w.list.indices.size() / 3);
}
BENCHMARK(BM_WalletClockRideFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
