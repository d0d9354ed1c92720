// The credits notice of the loading screen: its text from the credits file, its place along
// the top edge of the screen's root, and nothing without a notice.

#include "src/ui/credits_notice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/render/png_output.h"
#include "engine/render/render_server.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layer.h"
#include "src/ui/loading_screen.h"
#include "tests/src/profiles/profiles_fixture.h"
#include "tests/support/offscreen_gl.h"

namespace game {
namespace {

// Two data entries, of which one is under ODbL, and a font entry whose attribution must stay out
// of the notice.
constexpr const char* CREDITS = R"json({"sections": [
  {"id": "donnees", "titre": "Données", "entrees": [
    {"nom": "OpenStreetMap", "licence": "ODbL 1.0", "attribution": "© les contributeurs d'OpenStreetMap"},
    {"nom": "Plan", "licence": "Licence Ouverte", "attribution": "Nantes Métropole"}]},
  {"id": "polices", "titre": "Polices", "entrees": [{"nom": "Barlow", "licence": "OFL", "attribution": "Jeremy Tribby"}]}
]})json";

// Holds one loading screen at a time, inside a tree that the fixture owns.
class CreditsNoticeTest : public ProfilesTest {
protected:
    void TearDown() override {
        // The tree goes first, so the screen is destroyed before the state that LoadingScreen
        // keeps outside its instances is reset, and before the base fixture cleans up.
        tree.reset();
        LoadingScreen::reset_state();
        ProfilesTest::TearDown();
    }
    // A loading screen that only shows itself, one frame on.
    LoadingScreen* screen() {
        // A second call destroys the former tree with its screen, so pointers from an earlier call
        // must not be used afterwards.
        tree = std::make_unique<engine::SceneTree>();
        auto s = std::make_unique<LoadingScreen>();
        // Set before the screen joins the tree, so that whatever runs on joining or in the first
        // frame already sees it.
        s->preview = true;
        auto* out = static_cast<LoadingScreen*>(tree->root()->add_child(std::move(s)));
        tree->iteration(1.0 / 60.0);
        return out;
    }
    // Searches the direct children of the screen's root, not those of the screen itself, and gives
    // null when no notice has joined the root.
    [[nodiscard]] CreditsNotice* notice(LoadingScreen* s) const {
        for (size_t i = 0; i < s->root()->child_count(); ++i) {
            if (auto* n = dynamic_cast<CreditsNotice*>(s->root()->child(i))) return n;
        }
        return nullptr;
    }
    std::unique_ptr<engine::SceneTree> tree;
};

TEST_F(CreditsNoticeTest, ItJoinsTheRootAlongTheTopEdgeWithTheDataAttributions) {
    write_file(data_dir() / "credits.json", CREDITS);
    LoadingScreen* s = screen();
    CreditsNotice* n = notice(s);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->is_visible());
    // The ODbL entry shows its licence, the other data entry does not, the font's attribution is
    // absent, and a pointer to the pause menu closes the line.
    EXPECT_EQ(n->text(), "© les contributeurs d'OpenStreetMap (ODbL 1.0) · Nantes Métropole · Crédits : menu Échap");
    // Laid out by hand at a known size, so that the right edge can be checked against 1280 less
    // the margin.
    dynamic_cast<engine::ui::UiLayer*>(s->root()->parent())->layout({1280, 720});
    EXPECT_FLOAT_EQ(n->rect().x, CreditsNotice::MARGIN);
    EXPECT_FLOAT_EQ(n->rect().y, CreditsNotice::MARGIN);
    EXPECT_FLOAT_EQ(n->rect().x + n->rect().width, 1280 - CreditsNotice::MARGIN);
    EXPECT_LT(n->rect().y + n->rect().height, 100.0f);
}

TEST_F(CreditsNoticeTest, WithoutTheFileOrWithoutADataAttributionNothingShows) {
    for (const char* file : {"", R"({"sections": [{"id": "polices", "entrees": [{"nom": "A", "attribution": "B"}]}]})"}) {
        // Removes what the former round wrote; std::filesystem::remove accepts a file that does
        // not exist, so the first round passes too.
        std::filesystem::remove(data_dir() / "credits.json");
        if (*file) write_file(data_dir() / "credits.json", file);
        LoadingScreen* s = screen();
        EXPECT_EQ(notice(s), nullptr) << file;
        // A notice may still hang on the screen itself without having joined the root; then it
        // must at least be hidden.
        for (size_t i = 0; i < s->child_count(); ++i) {
            if (auto* n = dynamic_cast<CreditsNotice*>(s->child(i))) {
                EXPECT_FALSE(n->is_visible());
            }
        }
    }
}

TEST_F(CreditsNoticeTest, ThePictureDiffersFromTheBareScreenInTheTopStripOnly) {
    constexpr int W = 960, H = 540;
    const engine::render::RenderServerSettings settings = test_support::offscreen_gl(W, H);
    engine::render::RenderServer server(settings);
    // Pixels can only be read back from a real GL backend, so the test is skipped, not failed,
    // where there is none.
    if (!server.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
    const auto picture = [&](const char* name) {
        LoadingScreen* s = screen();
        (void)s;
        // One more frame on top of the one that screen() already ran, before the picture is taken.
        tree->iteration(1.0 / 60.0);
        engine::ui::Canvas canvas;
        engine::render::CanvasDrawList list;
        canvas.begin_frame();
        engine::CanvasItem::draw_all(*tree, canvas, {W, H});
        canvas.build(list);
        server.set_canvas(&list);
        server.draw();
        engine::render::Image image = server.viewport_get_image(server.main_viewport());
        // The server was given a pointer to the local draw list, so it must let go before the list
        // dies at the end of this lambda.
        server.set_canvas(nullptr);
        (void)engine::render::save_png(image, std::filesystem::path(::testing::TempDir()) / name);
        return image;
    };
    const engine::render::Image bare = picture("chargement_sans_mention.png");
    // Written only after the bare picture: each call to picture() builds a new screen, and the
    // second one finds the file.
    write_file(data_dir() / "credits.json", CREDITS);
    const engine::render::Image with = picture("chargement_avec_mention.png");
    ASSERT_EQ(bare.width, with.width);
    ASSERT_EQ(bare.height, with.height);
    // The strip is the margin plus 1.4 font sizes, rounded down, plus 8 pixels.
    const int strip = static_cast<int>(CreditsNotice::MARGIN + CreditsNotice::FONT_SIZE * 1.4f) + 8;
    int in_strip = 0, below = 0;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            // Four bytes per pixel, row after row: at width 960, the pixel x = 2, y = 1 starts at
            // (960 + 2) * 4 = 3848. The fourth byte is not compared.
            const size_t i = (static_cast<size_t>(y) * with.width + x) * 4;
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs = differs || bare.rgba[i + c] != with.rgba[i + c];
            if (differs) (y < strip ? in_strip : below) += 1;
        }
    }
    // More than 200 changed pixels show that text was really drawn; a single one below the strip
    // fails the test.
    EXPECT_GT(in_strip, 200);
    EXPECT_EQ(below, 0);
}

}  // namespace
}  // namespace game
