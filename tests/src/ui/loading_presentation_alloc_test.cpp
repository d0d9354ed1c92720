// A frame of the loading screen must not allocate once warm: this program counts every
// operator new made while one is refreshed and drawn.

#include <gtest/gtest.h>

#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/ui/loading_presentation.h"
#include "src/ui/loading_progress.h"
#include "tests/support/allocation_counter.h"

using namespace game;

namespace {

TEST(LoadingPresentationAllocation, WarmFramesDoNotAllocate) {
    LoadingPresentation presentation;
    presentation.start({}, "absent/affiches.json", {});
    LoadingProgress progress;
    progress.set_stage("donnees", 1.0);
    progress.set_stage("tuiles", 0.4);
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    int64_t now = 1'000'000;
    const auto frame = [&] {
        canvas.begin_frame();
        presentation.refresh(1.0 / 60.0, progress);
        presentation.draw(canvas, {1280, 720}, 1.0f, now);
        canvas.build(list);
        now += 16'667;
    };
    for (int i = 0; i < 3; ++i) frame();
    const long before = test_support::allocation_count();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(test_support::allocation_count(), before);
    EXPECT_EQ(presentation.percent(), LoadingPresentation::percent_text(progress.total()));
    EXPECT_EQ(presentation.stage_label(), "Construction des rues et des bâtiments…");
}

}  // namespace
