#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/ui/containers.h"
#include "engine/ui/canvas.h"
#include "src/services/project_actions.h"
#include "src/services/settings_manager.h"
#include "src/ui/pause_menu.h"
#include "tests/support/allocation_counter.h"

namespace game {
namespace {

void draw_frame(engine::SceneTree& tree, engine::ui::Canvas& canvas, engine::render::CanvasDrawList& list) {
    canvas.begin_frame();
    engine::CanvasItem::draw_all(tree, canvas, {1920, 1080});
    canvas.build(list);
}

// The first opening: the whole menu built (both columns, six pages, the game page's rows and the
// 20 place cards), refreshed, shown and drawn once.
void BM_PauseMenuFirstOpen(benchmark::State& state) {
    ProjectActions::declare();
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<engine::SceneTree>();
        auto* menu = tree->root()->emplace_child<PauseMenu>();
        state.ResumeTiming();
        menu->open("jeu");
        draw_frame(*tree, canvas, list);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PauseMenuFirstOpen)->Unit(benchmark::kMillisecond);

// Opening again once built: the pages refreshed (the stored save read again) and drawn.
void BM_PauseMenuReopen(benchmark::State& state) {
    ProjectActions::declare();
    engine::SceneTree tree;
    auto* menu = tree.root()->emplace_child<PauseMenu>();
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    menu->open("jeu");
    draw_frame(tree, canvas, list);
    for (auto _ : state) {
        menu->close();
        menu->open("lieux");
        draw_frame(tree, canvas, list);
    }
}
BENCHMARK(BM_PauseMenuReopen)->Unit(benchmark::kMillisecond);

// A frame of the open menu on the places page, nothing changed: the tree's frame, the layout
// and the drawing of every control, the canvas's draw list built; with its allocations.
void BM_PauseMenuOpenFrame(benchmark::State& state) {
    ProjectActions::declare();
    engine::SceneTree tree;
    auto* menu = tree.root()->emplace_child<PauseMenu>();
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    menu->open("lieux");
    for (int i = 0; i < 3; ++i) {
        tree.iteration(1.0 / 60.0);
        draw_frame(tree, canvas, list);
    }
    long allocations = 0;
    for (auto _ : state) {
        const long before = test_support::allocation_count();
        tree.iteration(1.0 / 60.0);
        draw_frame(tree, canvas, list);
        allocations += test_support::allocation_count() - before;
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_PauseMenuOpenFrame)->Unit(benchmark::kMillisecond);

// The options refresh alone, with the settings service: every row of the options page shown
// again from the stored values (the keyboard rows' 24 key names among them).
void BM_PauseMenuOptionsRefresh(benchmark::State& state) {
    ProjectActions::declare();
    SettingsManager settings;
    engine::SceneTree tree;
    auto* menu = tree.root()->emplace_child<PauseMenu>();
    menu->open("options");
    for (auto _ : state) menu->_refresh_options();
}
BENCHMARK(BM_PauseMenuOptionsRefresh)->Unit(benchmark::kMillisecond);

// The commands page rebuilt, as at every opening and settings change: the shipped key-help
// table's sections for the audience, the keys as bound, every cell of the grid made again.
void BM_PauseMenuCommandsRebuild(benchmark::State& state) {
    ProjectActions::declare();
    SettingsManager settings;
    engine::SceneTree tree;
    auto* menu = tree.root()->emplace_child<PauseMenu>();
    menu->open("aide");
    menu->commands_page().set_table(KeyHelpTable::load_table(BRUMALINE_BENCH_DATA_DIR "/aide_touches.json"));
    for (auto _ : state) menu->_refresh_help();
    state.counters["cells"] = static_cast<double>(menu->commands_page().grid()->child_count());
}
BENCHMARK(BM_PauseMenuCommandsRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
