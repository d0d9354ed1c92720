#include "src/ui/minimap_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/render/render_server.h"
#include "engine/ui/canvas.h"
#include "tests/support/offscreen_gl.h"

namespace game {
namespace {

constexpr int WIDTH = 320, HEIGHT = 180;
constexpr engine::ui::Rect DISK{20, 10, 160, 160};
constexpr float R = 80;  // px

// A 4 × 4 index about texel (2, 2): the eight classes alone on the first two rows, then texels
// of two classes: road over pavement at 0.875, road and open ground half and half.
const std::vector<uint8_t> INDEX = {0, 0b001'001, 0b010'010, 0b011'011, 0b100'100, 0b101'101, 0b110'110, 0b111'111,
                                    209, 0b00'000'001, 0b100'100, 0b100'100, 0b100'100, 0b100'100, 0b100'100, 0b100'100};

class MinimapShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const engine::render::RenderServerSettings s = test_support::offscreen_gl(WIDTH, HEIGHT);
        server = std::make_unique<engine::render::RenderServer>(s);
        if (!server->is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
        shader = canvas.add_shader(MinimapShader::NAME, MinimapShader::fragment(), MinimapShader::params());
        ASSERT_NE(shader, 0u);
        ASSERT_TRUE(canvas.set_shader_image(shader, "map_index", canvas.add_index_image(4, 4, INDEX)));
        const float centre[2] = {2, 2};
        ASSERT_TRUE(canvas.set_shader_param(shader, "center_texel", centre));
        ASSERT_TRUE(canvas.set_shader_param(shader, "radius_texels", 3.0f));
        ASSERT_TRUE(canvas.set_shader_param(shader, "border", 0.045f));
    }

    void draw(float heading, float night) {
        ASSERT_TRUE(canvas.set_shader_param(shader, "heading", heading));
        ASSERT_TRUE(canvas.set_shader_param(shader, "night", night));
        canvas.begin_frame();
        canvas.shader_rect(shader, DISK);
        canvas.build(list);
        server->set_canvas(&list);
        server->draw();
        image = server->viewport_get_image(server->main_viewport());
        server->set_canvas(nullptr);
    }

    // 0..255 at the pixel whose centre is nearest a point given in units of the disk's radius
    // from its centre.
    [[nodiscard]] glm::vec3 at(glm::vec2 u) const {
        const int x = static_cast<int>(std::lround(DISK.x + R + u.x * R - 0.5f));
        const int y = static_cast<int>(std::lround(DISK.y + R + u.y * R - 0.5f));
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }
    // Where the centre of texel (x, y) shows facing north.
    static glm::vec2 texel(int x, int y) { return {(x + 0.5f - 2.0f) / 3.0f, (y + 0.5f - 2.0f) / 3.0f}; }
    static glm::vec3 rgb(const std::array<float, 3>& c) { return glm::vec3(c[0], c[1], c[2]) * 255.0f; }

    std::unique_ptr<engine::render::RenderServer> server;
    engine::ui::Canvas canvas;
    engine::ui::ShaderId shader = 0;
    engine::render::CanvasDrawList list;
    engine::render::Image image;
};

void expect_near(glm::vec3 got, glm::vec3 want, const char* what, int i) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 5.0f) << what << " " << i << " channel " << c;
}

TEST_F(MinimapShaderTest, EachTexelShowsItsClassesBlendedByCoverageByDayAndAtNight) {
    for (const float night : {0.0f, 1.0f}) {
        const auto& table = night > 0 ? MinimapShader::NIGHT : MinimapShader::DAY;
        draw(0, night);
        ASSERT_FALSE(image.is_empty());
        for (int k = 0; k < 8; ++k) expect_near(at(texel(k % 4, k / 4)), rgb(table[static_cast<size_t>(k)]), "classe", k);
        // Road over pavement at 0.875; road and open ground half and half.
        expect_near(at(texel(0, 2)), rgb(table[1]) * 0.875f + rgb(table[2]) * 0.125f, "mêlé", 209);
        expect_near(at(texel(1, 2)), (rgb(table[1]) + rgb(table[0])) * 0.5f, "mêlé", 1);
        // The rim in the outer share of the radius; the square's corners left clear (black here).
        expect_near(at({0, 0.985f}), rgb(night > 0 ? MinimapShader::RIM_NIGHT : MinimapShader::RIM_DAY), "bord", 0);
        expect_near(at({-0.97f, -0.97f}), glm::vec3(0), "coin", 0);
    }
    // Halfway into the night the map lies between its two looks.
    draw(0, 0.5f);
    expect_near(at(texel(0, 1)), (rgb(MinimapShader::DAY[4]) + rgb(MinimapShader::NIGHT[4])) * 0.5f, "demi-nuit", 4);
}

TEST_F(MinimapShaderTest, TheViewHeadingPointsUp) {
    // Facing east, the texel east of the centre is above it: texel (3, 1) shows where, facing
    // north, texel (1, 0) does.
    const glm::vec2 above(-0.5f / 3.0f, -1.5f / 3.0f);
    draw(0, 0);
    expect_near(at(above), rgb(MinimapShader::DAY[1]), "nord", 1);
    draw(std::numbers::pi_v<float> / 2, 0);
    expect_near(at(above), rgb(MinimapShader::DAY[7]), "est", 7);
}

}  // namespace
}  // namespace game
