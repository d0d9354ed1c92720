#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/ui/canvas.h"
#include "src/services/project_actions.h"
#include "src/ui/profile_screen.h"

namespace game {
namespace {

// The chooser's first opening on a store without profiles: the screen built (background picture
// read, panel, form, type cards, code box), the creation form shown and drawn once.
void BM_ProfileScreenFirstOpen(benchmark::State& state) {
    ProjectActions::declare();
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    const std::filesystem::path none = std::filesystem::temp_directory_path() / "brumaline_bench_profils_absent.json";
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<engine::SceneTree>();
        auto* screen = tree->root()->emplace_child<ProfileScreen>();
        screen->profiles_path = none;
        state.ResumeTiming();
        screen->open_choice();
        canvas.begin_frame();
        engine::CanvasItem::draw_all(*tree, canvas, {1920, 1080});
        canvas.build(list);
        state.PauseTiming();
        screen->close();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProfileScreenFirstOpen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace game
