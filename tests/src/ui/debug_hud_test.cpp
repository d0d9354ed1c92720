#include "src/ui/debug_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/render_server.h"
#include "src/essais/contracts/run_progress.h"
#include "src/services/settings_manager.h"
#include "src/ui/key_capsules.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using Pair = DebugHud::Pair;

// The automated-test banner, where the test puts it.
class Banner : public engine::CanvasItem, public RunProgress {
public:
    // Nothing hands the banner to the panel; membership of this group is the link between them.
    Banner() : CanvasItem("TestMonitor", 128) { add_to_group(RunProgress::GROUP); }
    void mark(std::string_view) override {}
    [[nodiscard]] engine::ui::Rect banner_rect() const override { return rect; }
    // Public, so that a test can move, empty or restore it between two calls of block_rect().
    engine::ui::Rect rect{0, 0, 1920, 40};
};

TEST(DebugHud, OptionsAndSettingsDecideWhetherThePanelIsWanted) {
    // The forced state is 1 to show, -1 to hide and 0 to leave the choice to the settings.
    struct Case {
        std::vector<std::string> args;
        int forced;
    };
    // "--infos-position" wins even when it comes after a scenario option. The scenario and capture
    // options hide the panel, with or without a value after them.
    for (const Case& c : {Case{{}, 0}, Case{{"--infos-position"}, 1}, Case{{"--scenario=drive_car"}, -1},
                          Case{{"--scenario"}, -1}, Case{{"--capture=bouffay"}, -1}, Case{{"--capture-fenetre"}, -1},
                          Case{{"--aircraft-capture"}, -1}, Case{{"--scenario=x", "--infos-position"}, 1},
                          Case{{"--mode-test"}, 0}}) {
        EXPECT_EQ(DebugHud::forced_state(c.args), c.forced) << (c.args.empty() ? "" : c.args.front());
    }
    for (const bool test_mode : {false, true}) {
        for (const bool option : {false, true}) {
            // Only a forced state of 0 looks at the settings, and then both must be on.
            EXPECT_EQ(DebugHud::wanted(0, test_mode, option), test_mode && option);
            EXPECT_TRUE(DebugHud::wanted(1, test_mode, option));
            EXPECT_FALSE(DebugHud::wanted(-1, test_mode, option));
        }
    }
}

TEST(DebugHud, ThePanelSitsAtTheMarginOrBelowTheBannerAndScalesWithTheScreenHeight) {
    struct Case {
        glm::dvec2 screen;
        double top;
        engine::ui::Rect rect;
    };
    // Size follows the screen height and the margin follows the shorter side. At 720 x 1280 the
    // margin is 3 % of 720 = 21.6, while the width is 500 * 1280 / 1080 = 592.593. A top above the
    // margin, such as 10 against 32.4, has no effect; 100 moves the panel down.
    for (const Case& c : {Case{{1920, 1080}, -1, {32.4f, 32.4f, 500, 72}}, Case{{1920, 1080}, 10, {32.4f, 32.4f, 500, 72}},
                          Case{{1920, 1080}, 100, {32.4f, 100, 500, 72}}, Case{{1280, 720}, -1, {21.6f, 21.6f, 333.333f, 48}},
                          Case{{720, 1280}, 0, {21.6f, 21.6f, 592.593f, 85.333f}}}) {
        const engine::ui::Rect r = DebugHud::panel_rect(c.screen, c.top);
        EXPECT_NEAR(r.x, c.rect.x, 1e-3) << c.screen.x << " " << c.top;
        EXPECT_NEAR(r.y, c.rect.y, 1e-3) << c.screen.x << " " << c.top;
        EXPECT_NEAR(r.width, c.rect.width, 1e-3) << c.screen.x;
        EXPECT_NEAR(r.height, c.rect.height, 1e-3) << c.screen.x;
    }
}

TEST(DebugHud, TheLinesUseDecimalCommasTheMinusSignAndAPlusAboveTheGround) {
    const glm::dvec2 gps(-1.5536214, 47.2183409);  // longitude, latitude
    struct Case {
        glm::dvec3 pos;
        double ground;
        const char* position;
        const char* sol;
        const char* where;
    };
    // The bracket is the player's height less the ground's: 13.5 - 12.0 gives +1,5. Exact halves
    // go to the even digit, so -3.25 shows as −3,2 and the difference 1.25 as +1,2. The GPS pair
    // puts latitude first and keeps the decimal point and plain hyphen. With a NaN ground the
    // coordinates give way to a dash, although they were passed.
    for (const Case& c : {Case{{10.26, 13.5, -3.76}, 12.0, "10,3 · 13,5 · −3,8", "12,0 m (+1,5)", "47.21834, -1.55362"},
                          Case{{0.0, 11.5, 0.0}, 12.0, "0,0 · 11,5 · 0,0", "12,0 m (−0,5)", "47.21834, -1.55362"},
                          Case{{-1250.04, 12.0, 3.0}, 12.0, "−1250,0 · 12,0 · 3,0", "12,0 m (+0,0)", "47.21834, -1.55362"},
                          Case{{5.0, -2.0, 7.0}, -3.25, "5,0 · −2,0 · 7,0", "−3,2 m (+1,2)", "47.21834, -1.55362"},
                          Case{{1.0, 2.0, 3.0}, std::nan(""), "1,0 · 2,0 · 3,0", "non chargé", "—"}}) {
        const std::vector<DebugHud::Line> lines = DebugHud::format_lines(c.pos, c.ground, gps);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], (DebugHud::Line{Pair{"Position", c.position}}));
        EXPECT_EQ(lines[1], (DebugHud::Line{Pair{"Sol", c.sol}, Pair{"GPS", c.where}}));
    }
}

class DebugHudTest : public DataFolderTest {
protected:
    void TearDown() override {
        // The panel reacts to the settings' signal, so the tree holding it goes while the
        // SettingsManager still exists.
        tree_.reset();
        settings_.reset();
        DataFolderTest::TearDown();
    }
    DebugHud& start(const std::vector<std::string>& args) {
        std::vector<std::string> all = args;
        // Keeps the settings' user folder inside the test's own data folder, away from the real
        // one.
        all.push_back("--user-dir=" + (data / "user").string());
        use_args(all);
        // Made on the first call and kept by later ones, so values set through switch_to() carry
        // over to the next panel.
        if (!settings_) settings_ = std::make_unique<SettingsManager>();
        // Destroys the former tree: a DebugHud reference from an earlier start() is dead from here
        // on.
        tree_ = std::make_unique<engine::SceneTree>();
        player_ = tree_->root()->emplace_child<PlayerStandIn>();
        player_->set_global_position({12.0f, 3.5f, -40.0f});
        return *tree_->root()->emplace_child<DebugHud>();
    }
    void switch_to(bool test_mode, bool option) {
        // Both fields are written before the single emit, so a listener sees the finished pair,
        // not a half-made change.
        settings_->test_mode = test_mode;
        settings_->position_info = option;
        settings_->settings_changed.emit();
    }

    std::unique_ptr<SettingsManager> settings_;
    std::unique_ptr<engine::SceneTree> tree_;
    PlayerStandIn* player_ = nullptr;
};

TEST_F(DebugHudTest, TheSettingsShowAndHideThePanelAtOnceUnlessAnOptionForcesIt) {
    DebugHud& hud = start({});
    EXPECT_FALSE(hud.is_visible());
    switch_to(true, true);
    EXPECT_TRUE(hud.is_visible());
    // The signal changes visibility at once, but the lines need a frame to be filled.
    tree_->iteration(1.0 / 60.0);
    ASSERT_EQ(hud.lines().size(), 2u) << "refreshed in its first frame";
    EXPECT_EQ(hud.lines()[0][0].value, "12,0 · 3,5 · −40,0");
    EXPECT_EQ(hud.lines()[1][0].value, "non chargé") << "no terrain here";
    switch_to(true, false);
    EXPECT_FALSE(hud.is_visible());
    switch_to(false, true);
    EXPECT_FALSE(hud.is_visible());

    // Refreshed every 0.1 s while on.
    switch_to(true, true);
    tree_->iteration(1.0 / 60.0);
    // Moved just after a refresh: the next frame comes only 1/60 s later and must still show the
    // former position.
    player_->set_global_position({1.0f, 2.0f, 3.0f});
    tree_->iteration(1.0 / 60.0);
    EXPECT_EQ(hud.lines()[0][0].value, "12,0 · 3,5 · −40,0");
    // With the frame before, seven frames have passed, about 0.117 s, which is beyond the
    // interval.
    for (int i = 0; i < 6; ++i) tree_->iteration(1.0 / 60.0);
    EXPECT_EQ(hud.lines()[0][0].value, "1,0 · 2,0 · 3,0");

    // From here the option is played against the settings both ways: shown with both off, then
    // hidden with both on.
    DebugHud& forced = start({"--scenario=drive_car", "--infos-position"});
    switch_to(false, false);
    EXPECT_TRUE(forced.is_visible());
    DebugHud& hidden = start({"--scenario=drive_car"});
    switch_to(true, true);
    EXPECT_FALSE(hidden.is_visible());
}

TEST_F(DebugHudTest, BelowAVisibleBannerNeverAboveTheMargin) {
    DebugHud& hud = start({"--infos-position"});
    const glm::dvec2 screen(1920, 1080);
    EXPECT_NEAR(hud.block_rect(screen).y, 32.4f, 1e-3) << "no banner";
    auto* banner = tree_->root()->emplace_child<Banner>();
    // The banner ends at 40, and the gap is 6 at a height of 1080.
    EXPECT_NEAR(hud.block_rect(screen).y, 46.0f, 1e-3);
    // 20 + 6 = 26 lies above the margin of 32.4, so the margin wins.
    banner->rect = {0, 0, 1920, 20};
    EXPECT_NEAR(hud.block_rect(screen).y, 32.4f, 1e-3) << "never above the margin";
    banner->rect = {};
    EXPECT_NEAR(hud.block_rect(screen).y, 32.4f, 1e-3) << "an empty banner";
    // Back to a size that would push the panel down, so that only the hiding can explain the
    // result.
    banner->rect = {0, 0, 1920, 40};
    banner->set_visible(false);
    EXPECT_NEAR(hud.block_rect(screen).y, 32.4f, 1e-3) << "a hidden banner";
    banner->set_visible(true);
    // k is 720 / 1080, so the gap shrinks to 4 and the panel starts at 40 + 4 = 44.
    EXPECT_NEAR(hud.block_rect({1280, 720}).y, 44.0f, 1e-3) << "6 k below";
}

// A backdrop over the whole screen, so that the panel has something to cover.
class Backdrop : public engine::CanvasItem {
public:
    Backdrop() : CanvasItem("Fond", 0) {}
    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen) override {
        // Eight bands of different colours, 80 pixels wide on a 640 pixel screen, so their edges
        // fall on whole pixels.
        for (int i = 0; i < 8; ++i) {
            const float w = screen.x / 8;
            canvas.rect({w * static_cast<float>(i), 0, w, screen.y},
                        {.fill = {0.1f * static_cast<float>(i), 0.5f, 0.9f - 0.1f * static_cast<float>(i), 1}, .anti_aliased = false});
        }
    }
};

// Off screen, the frame with "--infos-position" differs from the one without it inside the
// panel's rectangle, and nowhere else.
TEST_F(DebugHudTest, TheOptionChangesTheFrameInsideThePanelAlone) {
    engine::render::RenderServerSettings s;
    s.backend = engine::render::BackendChoice::gl;
    s.offscreen = true;
    s.width = 640;
    s.height = 360;
    s.vsync = false;
    engine::render::RenderServer server(s);
    if (!server.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
    const auto frame = [&](const std::vector<std::string>& args) {
        // Builds a new tree, so the backdrop has to be added again for each picture.
        start(args);
        tree_->root()->emplace_child<Backdrop>();
        tree_->iteration(1.0 / 60.0);
        engine::ui::Canvas canvas;
        engine::render::CanvasDrawList list;
        canvas.begin_frame();
        engine::CanvasItem::draw_all(*tree_, canvas, {640, 360});
        canvas.build(list);
        server.set_canvas(&list);
        server.draw();
        engine::render::Image image = server.viewport_get_image(server.main_viewport());
        // The draw list is local to this lambda; the server must drop its pointer before
        // returning.
        server.set_canvas(nullptr);
        return image;
    };
    const engine::render::Image without = frame({});
    const engine::render::Image with = frame({"--infos-position"});
    ASSERT_EQ(with.rgba.size(), without.rgba.size());
    // At a height of 360 the scale is one third: a margin of 10.8 and a panel of about 166.7 x 24.
    const engine::ui::Rect panel = DebugHud::panel_rect({640, 360});
    int inside = 0, outside = 0;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            const size_t i = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4;
            bool differs = false;
            // Differences of up to 2 per channel are ignored, and the fourth byte is left out.
            for (int k = 0; k < 3; ++k) differs = differs || std::abs(with.rgba[i + k] - without.rgba[i + k]) > 2;
            if (!differs) continue;
            // Widened by one pixel on each side, because the panel's edges fall between pixels.
            const bool in = x >= panel.x - 1 && x < panel.x + panel.width + 1 && y >= panel.y - 1 &&
                            y < panel.y + panel.height + 1;
            (in ? inside : outside) += 1;
        }
    }
    // About 4000 pixels lie in the panel, so more than 3200 of them must have changed.
    EXPECT_GT(inside, static_cast<int>(panel.width * panel.height * 0.8f)) << "the plate covers the backdrop";
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace game
