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

namespace game {
namespace {

constexpr int WIDTH = 640, HEIGHT = 360;

// Pictures of a frame of the HUD over a busy backdrop, drawn off-screen: the same frame with
// the panel forced on by "--wallet" in a capture run, and without it.
class WalletHudPicture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::render::RenderServerSettings s;
        s.backend = engine::render::BackendChoice::gl;
        s.offscreen = true;
        s.width = WIDTH;
        s.height = HEIGHT;
        s.vsync = false;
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
        canvas.begin_frame();
        // A backdrop of bands and a diagonal, so that a translucent panel shows against it.
        for (int i = 0; i < 8; ++i) {
            engine::ui::RectStyle band;
            band.fill = {0.2f + 0.08f * i, 0.45f, 0.7f - 0.07f * i, 1.0f};
            band.anti_aliased = false;
            canvas.rect({0.0f, i * HEIGHT / 8.0f, float(WIDTH), HEIGHT / 8.0f}, band);
        }
        canvas.line({0, 0}, {float(WIDTH), float(HEIGHT)}, {4.0f, {1, 1, 1, 1}});
        engine::CanvasItem::draw_all(tree, canvas, {WIDTH, HEIGHT});
        canvas.build(list);
        server->set_canvas(&list);
        server->draw();
        engine::render::Image image = server->viewport_get_image(server->main_viewport());
        server->set_canvas(nullptr);
        // Kept beside the test's other output, to be looked at.
        (void)engine::render::save_png(image, std::filesystem::path(::testing::TempDir()) / name);
        return image;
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
