/*
 * Draws the mission HUD over a banded backdrop in an off-screen OpenGL context, once bare and once
 * with a result card, and compares the two images pixel by pixel. Differences must fill most of
 * the rectangle the HUD reports for its card and must not appear outside it. Both captures share
 * one tree, one canvas and a stopped clock, so the card is what sets them apart. Where OpenGL is
 * not available the test is skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/render/png_output.h"
#include "engine/render/render_server.h"
#include "engine/ui/canvas.h"
#include "src/ui/mission_hud.h"
#include "tests/support/hud_picture.h"
#include "tests/support/offscreen_gl.h"

namespace game {
namespace {

constexpr int WIDTH = 960, HEIGHT = 540;

// A frame of the HUD over a busy backdrop drawn off-screen, bare and with a result card.
class MissionHudPicture : public ::testing::Test {
protected:
    void SetUp() override {
        const engine::render::RenderServerSettings s = test_support::offscreen_gl(WIDTH, HEIGHT);
        server = std::make_unique<engine::render::RenderServer>(s);
        if (!server->is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
        hud = tree.root()->emplace_child<MissionHud>();
        // The HUD's time stands still, so the card cannot run out before its capture, however many
        // frames are run.
        hud->set_clock([] { return int64_t{1000}; });
        tree.iteration(1.0 / 60.0);
    }

    engine::render::Image capture(const char* name) {
        // One more frame lets the HUD take in what was asked of it since the last capture.
        tree.iteration(1.0 / 60.0);
        return test_support::hud_over_bands(*server, tree, canvas, list, WIDTH, HEIGHT, name);
    }

    std::unique_ptr<engine::render::RenderServer> server;
    engine::SceneTree tree;
    MissionHud* hud = nullptr;
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
};

TEST_F(MissionHudPicture, AResultCardIsDrawnWhereItsRectangleSaysAndNowhereElse) {
    const engine::render::Image bare = capture("mission_hud_sans.png");
    hud->show_result(engine::io::Json{{"ok", true}, {"titre", "Le quai des brumes"}, {"euros", 1500}, {"total", 1500}, {"note", 4}});
    const engine::render::Image card = capture("mission_hud_carte.png");
    ASSERT_EQ(bare.rgba.size(), card.rgba.size());
    const engine::ui::Rect r = hud->card_rect();
    ASSERT_GE(r.width, MissionHud::CARD_W);
    ASSERT_GT(r.height, 100.0f);
    EXPECT_NEAR(r.x + r.width * 0.5f, WIDTH * 0.5f, 1.0f);
    EXPECT_NEAR(r.y + r.height * 0.5f, HEIGHT * 0.5f, 1.0f);

    // Image rows may run bottom-up: the card is centred, so its rectangle is the same either way
    // up but for a pixel.
    int inside = 0, inside_changed = 0, outside_changed = 0, ink = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            // Four bytes a pixel; the loops read the first three and leave alpha out.
            const size_t i = (static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)) * 4;
            int diff = 0, light = 0;
            for (int c = 0; c < 3; ++c) {
                // The largest difference over the three channels, so a change of one colour alone
                // still counts.
                diff = std::max(diff, std::abs(int(card.rgba[i + c]) - int(bare.rgba[i + c])));
                light = std::max(light, int(card.rgba[i + c]));
            }
            // Two pixels of margin on each side keep the card's edges from counting as drawing
            // outside.
            const bool in = x >= r.x - 2 && x < r.x + r.width + 2 && y >= r.y - 2 && y < r.y + r.height + 2;
            if (in) {
                ++inside;
                // Differences of up to 8 levels in 255 are taken as no change.
                if (diff > 8) ++inside_changed;
                if (light > 160) ++ink;  // the dark panel's letters
            } else if (diff > 8) {
                ++outside_changed;
            }
        }
    }
    EXPECT_GT(inside_changed, inside / 2) << "the panel covers its rectangle";
    EXPECT_GT(ink, 300) << "with its texts on it, not one flat colour";
    // An upper bound as well: if a third of the rectangle were this light, it would no longer be a
    // dark panel with letters on it.
    EXPECT_LT(ink, inside / 3);
    EXPECT_EQ(outside_changed, 0) << "and nothing is drawn outside it";
}

}  // namespace
}  // namespace game
