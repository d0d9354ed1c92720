#include <benchmark/benchmark.h>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "src/ui/demo_rides.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_home.h"
#include "src/ui/phone_menu_theme.h"
#include "src/ui/phone_places.h"
#include "tests/support/allocation_counter.h"

namespace game {
namespace {

// Composing the open phone's surface at 1920 × 1080: its chrome, the offline start screen and
// the footer, with "…" fitting measured on the font (goal: at most 0.3 ms).
void BM_PhoneCompose(benchmark::State& state) {
    engine::SceneTree tree;
    auto* app = tree.root()->emplace_child<PhoneApp>();
    app->show_notice("Itinéraire posé sur la minicarte : Médiathèque Jacques Demy, quai de la Fosse");
    for (auto _ : state) benchmark::DoNotOptimize(app->_compose_phone({400, 644}).calls);
}
BENCHMARK(BM_PhoneCompose)->Unit(benchmark::kMicrosecond);

// Composing the open phone on the driver's three offers, their gauges and fitted labels, then on
// a paid receipt with its five stars (goal: at most 0.3 ms each).
void BM_PhoneDriverCompose(benchmark::State& state) {
    engine::SceneTree tree;
    auto* app = tree.root()->emplace_child<PhoneApp>();
    auto* rides = tree.root()->emplace_child<DemoRides>();
    app->driver_ui.bind_service(rides);
    rides->set_online(true);
    for (int i = 1; i <= 3; ++i) rides->push_offer(rides->demo_offer(i, {0.0, 0.0}, {300.0, 1500.0}));
    app->open();
    if (state.range(0) == 1) {
        Ride paid = rides->offers[0];
        paid.state = Ride::State::PAID;
        paid.rating = 5;
        paid.tip_cents = 200;
        paid.notes = {"Conduite souple", "Arrivée à l'heure"};
        rides->ride_finished.emit(paid);
    }
    for (auto _ : state) benchmark::DoNotOptimize(app->_compose_phone({400, 644}).calls);
    state.SetLabel(state.range(0) == 1 ? "receipt" : "offers");
}
BENCHMARK(BM_PhoneDriverCompose)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Composing the band with a two-line text to fit (goal: at most 0.1 ms).
void BM_PhoneBandCompose(benchmark::State& state) {
    engine::SceneTree tree;
    auto* app = tree.root()->emplace_child<PhoneApp>();
    app->show_notice("Itinéraire posé sur la minicarte : Médiathèque Jacques Demy, quai de la Fosse");
    for (auto _ : state) benchmark::DoNotOptimize(app->_compose_band({360, 64}).calls);
}
BENCHMARK(BM_PhoneBandCompose)->Unit(benchmark::kMicrosecond);

// A frame of the closed phone without a band: its update and its draw (goal: nothing drawn,
// nothing allocated).
void BM_PhoneClosedFrame(benchmark::State& state) {
    engine::SceneTree tree;
    auto* app = tree.root()->emplace_child<PhoneApp>();
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        tree.iteration(1.0 / 60.0);
        canvas.begin_frame();
        app->_draw(canvas, {1920, 1080});
        allocations += test_support::allocation_count() - before;
    }
    canvas.build(list);
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["draw_calls"] = static_cast<double>(app->draw_calls[0] + app->draw_calls[1]);
    if (app->phone_redraws() + app->band_redraws() != 0) state.SkipWithError("the closed phone drew");
}
BENCHMARK(BM_PhoneClosedFrame)->Unit(benchmark::kMicrosecond);

// The open home screen at 1920 × 1080 with four tiles, one badged and one active: composing it
// and drawing it on the canvas (goal: at most 0.3 ms).
void BM_PhoneHomeDraw(benchmark::State& state) {
    engine::SceneTree tree;
    engine::Node* hud = tree.root()->emplace_child<engine::Node>("HUD");
    hud->emplace_child<PhoneApp>();
    auto* places = hud->emplace_child<PhonePlaces>();
    auto* home = hud->emplace_child<PhoneHome>();
    std::vector<PhoneAppEntry> table(4);
    const char* ids[] = {"roulivo", "lieux", "roulivo_bis", "lieux_bis"};
    for (size_t i = 0; i < table.size(); ++i) {
        table[i].id = ids[i];
        table[i].nom = i % 2 == 0 ? "Roulivo" : "Lieux";
        table[i].lettre = table[i].nom.substr(0, 1);
        table[i].noeud = i % 2 == 0 ? PhoneApp::NODE_NAME : PhonePlaces::NODE_NAME;
        table[i].has_noeud = true;
    }
    home->set_table(table);
    places->guide->set_destination({"gare", "Gare de Nantes", "", {0.0, -1500.0}});
    home->open();
    engine::ui::Canvas canvas;
    for (auto _ : state) {
        canvas.begin_frame();
        const PhonePicture& picture = home->_compose({400, 644});
        picture.draw(canvas, {1488, 108}, MenuTheme::font());
        benchmark::DoNotOptimize(picture.calls);
    }
    state.counters["draw_calls"] = static_cast<double>(home->_compose({400, 644}).calls);
    places->guide->stop();
}
BENCHMARK(BM_PhoneHomeDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
