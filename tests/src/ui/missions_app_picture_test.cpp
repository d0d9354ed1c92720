/*
 * Renders a HUD frame with the missions app closed and another with it open, then compares them
 * pixel by pixel to check that the app paints inside its own rectangle. The fixture puts a mission
 * engine and the app in one scene tree, and each capture steps that tree once before drawing it.
 * The closed frame has to be taken first because it is the reference for every difference counted
 * later.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "engine/core/scene_tree.h"
#include "engine/render/png_output.h"
#include "engine/render/render_server.h"
#include "engine/ui/canvas.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/ui/missions_app.h"
#include "tests/src/missions/mission_fixture.h"
#include "tests/support/hud_picture.h"
#include "tests/support/offscreen_gl.h"

namespace game {
namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;

// The open app drawn off-screen over a backdrop, against the same frame with the app closed.
class MissionsAppPicture : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<engine::render::RenderServer>(test_support::offscreen_gl(WIDTH, HEIGHT));
        // The skip returns from SetUp before the app is created, so app stays null; gtest does not
        // run the test body after it.
        if (!server->is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
        for (const char* id : {"M01", "M02"}) {
            catalogue.add(missions::Json{{"id", id},
                                         {"titre", std::string("Mission ") + id},
                                         {"resume", "Une course dans le centre"},
                                         {"publics", {"tout_public"}},
                                         {"etapes", missions::Json::array()}});
        }
        tree.root()->add(std::make_unique<missions::MissionEngine>(registry, catalogue, &world));
        app = tree.root()->emplace_child<MissionsApp>();
    }

    engine::render::Image capture(const char* name) {
        // Steps one frame before drawing, so a change such as open() passes through the tree
        // before the picture is taken.
        tree.iteration(1.0 / 60.0);
        return test_support::hud_over_bands(*server, tree, canvas, list, WIDTH, HEIGHT, name, false);
    }

    std::unique_ptr<engine::render::RenderServer> server;
    engine::SceneTree tree;
    missions::MissionWorld world;
    missions::testing::CodeCatalogue catalogue;
    missions::MissionRegistry registry;
    MissionsApp* app = nullptr;
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
};

TEST_F(MissionsAppPicture, TheOpenAppDrawsItsPanelWhereItsRectangleSaysAndNowhereElse) {
    const engine::render::Image bare = capture("missions_app_fermee.png");
    app->open();
    capture("missions_app_placee.png");  // the first frame learns the screen size
    const engine::render::Image open = capture("missions_app_ouverte.png");
    ASSERT_EQ(bare.rgba.size(), open.rgba.size());
    const engine::ui::Rect r = MissionsApp::phone_rect({WIDTH, HEIGHT});
    ASSERT_GT(r.width, 60.0f);
    ASSERT_GT(r.height, 60.0f);
    int inside = 0, inside_changed = 0, outside_changed = 0;
    std::set<uint32_t> colours;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            // Four bytes per pixel, rows packed without padding: x = 2, y = 1 gives (1280 + 2) * 4
            // = 5128.
            const size_t i = (static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)) * 4;
            int diff = 0;
            // Keeps the largest gap among red, green and blue; alpha is left out.
            for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(int(open.rgba[i + c]) - int(bare.rgba[i + c])));
            // Image rows may run bottom-up: take the rectangle either way up.
            const auto in = [&r, x](int row) {
                // One pixel of margin on each side keeps blended edges from counting as outside.
                return x >= r.x - 1 && x < r.x + r.width + 1 && row >= r.y - 1 && row < r.y + r.height + 1;
            };
            // Row 700 is also tested as row 19, so inside counts the pixels of both the rectangle
            // and its mirror image.
            if (in(y) || in(HEIGHT - 1 - y)) {
                ++inside;
                if (diff > 8) ++inside_changed;
                colours.insert(uint32_t(open.rgba[i]) << 16 | uint32_t(open.rgba[i + 1]) << 8 | open.rgba[i + 2]);
            } else if (diff > 8) {
                ++outside_changed;
            }
        }
    }
    EXPECT_GT(inside_changed, inside / 2) << "the panel covers its rectangle";
    // Up to 19 stray pixels pass, each differing by more than 8 levels in some channel.
    EXPECT_LT(outside_changed, 20) << "and nothing else";
    EXPECT_GT(colours.size(), 8U) << "rows of text, not one flat colour";
}

}  // namespace
}  // namespace game
