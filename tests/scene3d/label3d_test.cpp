// Text in the world: a label's quad is sized by its pixels, drawn in its colour where the glyphs
// are, seen from the front only, and recoloured without being laid out again.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/label3d.h"
#include "engine/scene3d/world3d.h"
#include "engine/ui/font.h"
#include "tests/render/gl_fixture.h"

namespace engine {
namespace {

using render::testing::GlScene;

// Pixels of the image whose red is high and blue low: the amber of the text.
int amber_pixels(const render::Image& image) {
    int n = 0;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        if (image.rgba[i] > 150 && image.rgba[i + 2] < 80) ++n;
    }
    return n;
}

class Label3DPicture : public GlScene {
protected:
    void SetUp() override {
        GlScene::SetUp();
        if (IsSkipped()) return;
        font = std::make_shared<const ui::Font>(ui::DEFAULT_BOLD_FONT_PATH);
        if (!font->valid()) GTEST_SKIP() << "police DejaVu absente";
        World3D::install(server.get(), nullptr);
        plain_environment();
    }
    void TearDown() override {
        tree.reset();
        World3D::install(nullptr, nullptr);
    }

    std::shared_ptr<const ui::Font> font;
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
};

TEST_F(Label3DPicture, TheTextIsDrawnInItsColourFromTheFrontOnly) {
    Label3DSettings s;
    s.font_size = 64;
    s.pixel_size = 0.3f / 64.0f;  // letters 0.3 m high
    s.modulate = {1.0f, 0.62f, 0.12f, 1.0f};
    auto* label = tree->root()->emplace_child<Label3D>("Texte", font, s);
    label->set_text("Commerce");
    ASSERT_NE(label->mesh(), nullptr);
    // The quad is the text's pixels at the pixel size: wider than tall, about its measured width.
    const float wide = label->measure_width("Commerce");
    EXPECT_GT(wide, 1.0f);
    EXPECT_LT(wide, 2.5f);

    const render::CameraId camera = main_camera({0.0f, 0.0f, 2.5f}, {0.0f, 0.0f, 0.0f});
    const int front = amber_pixels(frame());
    EXPECT_GT(front, 200);
    // Behind it, nothing: the quad faces +z.
    look(camera, {0.0f, 0.0f, -2.5f}, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(amber_pixels(frame()), 0);

    // A new colour reaches the pixels; an empty text shows nothing.
    look(camera, {0.0f, 0.0f, 2.5f}, {0.0f, 0.0f, 0.0f});
    label->set_modulate({0.1f, 0.9f, 0.9f, 1.0f});
    EXPECT_EQ(amber_pixels(frame()), 0);
    label->set_modulate(s.modulate);
    label->set_text("");
    EXPECT_EQ(label->mesh(), nullptr);
    EXPECT_EQ(amber_pixels(frame()), 0);
}

}  // namespace
}  // namespace engine
