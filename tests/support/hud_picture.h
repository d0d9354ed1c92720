#pragma once
// One frame of a scene's HUD drawn off-screen over a busy backdrop (eight colour bands, and a
// white diagonal when asked), so that a translucent panel shows against it; the picture is kept
// beside the test's other output under `name`, to be looked at.

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/render/png_output.h"
#include "engine/render/render_server.h"
#include "engine/ui/canvas.h"

namespace test_support {

[[nodiscard]] inline engine::render::Image hud_over_bands(engine::render::RenderServer& server, engine::SceneTree& tree,
                                                         engine::ui::Canvas& canvas, engine::render::CanvasDrawList& list,
                                                         int width, int height, const char* name, bool diagonal = true) {
    canvas.begin_frame();
    for (int i = 0; i < 8; ++i) {
        engine::ui::RectStyle band;
        band.fill = {0.2f + 0.08f * i, 0.45f, 0.7f - 0.07f * i, 1.0f};
        band.anti_aliased = false;
        canvas.rect({0.0f, i * height / 8.0f, float(width), height / 8.0f}, band);
    }
    if (diagonal) canvas.line({0, 0}, {float(width), float(height)}, {4.0f, {1, 1, 1, 1}});
    engine::CanvasItem::draw_all(tree, canvas, {width, height});
    canvas.build(list);
    server.set_canvas(&list);
    server.draw();
    engine::render::Image image = server.viewport_get_image(server.main_viewport());
    server.set_canvas(nullptr);
    (void)engine::render::save_png(image, std::filesystem::path(::testing::TempDir()) / name);
    return image;
}

}  // namespace test_support
