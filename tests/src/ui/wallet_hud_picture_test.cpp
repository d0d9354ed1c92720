#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/render/png_output.h"
#include "engine/render/render_server.h"
#include "engine/ui/canvas.h"
#include "src/profiles/wallet.h"
#include "src/ui/wallet_hud.h"
#include "tests/support/hud_picture.h"
#include "tests/support/offscreen_gl.h"

namespace game {
namespace {

constexpr int WIDTH = 640, HEIGHT = 360;

// Pictures of a frame of the HUD over a busy backdrop, drawn off-screen: the same frame with
// the panel forced on by "--wallet" in a capture run, and without it.
class WalletHudPicture : public ::testing::Test {
protected:
    void SetUp() override {
        const engine::render::RenderServerSettings s = test_support::offscreen_gl(WIDTH, HEIGHT);
        server = std::make_unique<engine::render::RenderServer>(s);
        if (!server->is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
        tree.root()->emplace_child<Wallet>()->from_save(engine::io::Json::object({{"cents", 123456}}));
        hud = tree.root()->emplace_child<WalletHud>();
        hud->layout_for({WIDTH, HEIGHT});
        tree.iteration(1.0 / 60.0);
        hud->settle();
    }

    engine::render::Image capture(const std::vector<std::string>& args, const char* name) {
        hud->forced = WalletHud::forced_state(args);
        tree.iteration(1.0 / 60.0);
        return test_support::hud_over_bands(*server, tree, canvas, list, WIDTH, HEIGHT, name);
    }

    std::unique_ptr<engine::render::RenderServer> server;
    engine::SceneTree tree;
    WalletHud* hud = nullptr;
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
};

TEST_F(WalletHudPicture, TheWalletOptionChangesTheBalanceRectangleAndHardlyAnythingElse) {
    const engine::render::Image without = capture({"--capture"}, "wallet_hud_sans.png");
    const engine::render::Image with = capture({"--capture", "--wallet"}, "wallet_hud_avec.png");
    ASSERT_EQ(without.rgba.size(), with.rgba.size());
    const engine::ui::Rect r = hud->panel_rect();
    ASSERT_GT(r.width, 60.0f);
    // The popup is not shown: a settled panel draws only inside its rectangle (its coin shadow
    // and text outlines stay within it too).
    int inside = 0, inside_changed = 0, outside_changed = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const size_t i = (static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)) * 4;
            int diff = 0;
            for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(int(with.rgba[i + c]) - int(without.rgba[i + c])));
            // Image rows may run bottom-up: take the panel's rectangle either way up.
            const bool in_top = x >= r.x - 1 && x < r.x + r.width + 1 && y >= r.y - 1 && y < r.y + r.height + 1;
            const int flipped = HEIGHT - 1 - y;
            const bool in_bottom = x >= r.x - 1 && x < r.x + r.width + 1 && flipped >= r.y - 1 &&
                                   flipped < r.y + r.height + 1;
            if (in_top || in_bottom) {
                ++inside;
                if (diff > 8) ++inside_changed;
            } else if (diff > 8) {
                ++outside_changed;
            }
        }
    }
    EXPECT_GT(inside_changed, inside / 4) << "the panel covers its rectangle";
    EXPECT_LT(outside_changed, 20) << "and nothing else";
}

}  // namespace
}  // namespace game
