/*
 * Renders the city map's shader off-screen into a 320 × 180 image and compares single pixels with
 * the minimap's colour tables. The fixture creates an OpenGL server, uploads a 4 × 4 index and
 * sets the parameters that stay fixed. draw() then sets the centre and the night value, renders
 * and reads the image back, so it has to run before at() picks pixels out of that image.
 */
#include "src/ui/city_map_shader.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/render/render_server.h"
#include "engine/ui/canvas.h"
#include "src/ui/minimap_shader.h"

namespace game {
namespace {

constexpr int WIDTH = 320, HEIGHT = 180;
constexpr float TEXELS_PER_PIXEL = 4.0f / WIDTH;  // 80 px a texel

// A 4 × 4 index: rows 0 and 3 water, row 1 classes 4 to 7, row 2 classes 0 to 3.
const std::vector<uint8_t> INDEX = {0b100'100, 0b100'100, 0b100'100, 0b100'100, 0b100'100, 0b101'101, 0b110'110,
                                    0b111'111, 0,         0b001'001, 0b010'010, 0b011'011, 0b100'100, 0b100'100,
                                    0b100'100, 0b100'100};

// The fixture bears the name of the class it tests, so code inside it reaches the real one as
// game::CityMapShader.
class CityMapShader : public ::testing::Test {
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
        using Shader = game::CityMapShader;
        shader = canvas.add_shader(Shader::NAME, Shader::fragment(), Shader::params());
        ASSERT_NE(shader, 0u);
        ASSERT_TRUE(canvas.set_shader_image(shader, "map_index", canvas.add_index_image(4, 4, INDEX)));
        const float size[2] = {WIDTH, HEIGHT};
        ASSERT_TRUE(canvas.set_shader_param(shader, "view_size", size));
        ASSERT_TRUE(canvas.set_shader_param(shader, "texels_per_pixel", TEXELS_PER_PIXEL));
    }

    void draw(glm::vec2 centre, float night) {
        ASSERT_TRUE(canvas.set_shader_param(shader, "center_texel", std::span<const float>(&centre.x, 2)));
        ASSERT_TRUE(canvas.set_shader_param(shader, "night", night));
        canvas.begin_frame();
        canvas.shader_rect(shader, {0, 0, WIDTH, HEIGHT});
        canvas.build(list);
        server->set_canvas(&list);
        server->draw();
        image = server->viewport_get_image(server->main_viewport());
        // The server was handed the list's address; it is taken back before the next draw()
        // rebuilds the list.
        server->set_canvas(nullptr);
    }
    [[nodiscard]] glm::vec3 at(int x, int y) const {
        // Four bytes a pixel, row after row: (40, 50) starts at byte (50 × 320 + 40) × 4 = 64160.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }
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

TEST_F(CityMapShader, EachPixelShowsItsTexelNorthUpInTheMinimapsColours) {
    for (const float night : {0.0f, 1.0f}) {
        const auto& table = night > 0 ? MinimapShader::NIGHT : MinimapShader::DAY;
        // About texel (2, 2), texel (x, y) is centred at (40 + 80 x, 80 y − 30) on the screen.
        draw({2, 2}, night);
        // A failed ASSERT inside draw() leaves only draw(), so the image is checked here before
        // at() indexes it.
        ASSERT_FALSE(image.is_empty());
        for (int x = 0; x < 4; ++x) {
            // Rows 0 and 3 are centred at y = −30 and 210, outside the 180 lines, so only rows 1
            // and 2 are sampled.
            expect_near(at(40 + 80 * x, 50), rgb(table[static_cast<size_t>(4 + x)]), "rangée 1", x);
            expect_near(at(40 + 80 * x, 130), rgb(table[static_cast<size_t>(x)]), "rangée 2", x);
        }
        // Wholly off the map: open ground.
        draw({-20, -20}, night);
        // The screen's middle falls at texel −20, where clamping or repeating the index would both
        // give texel (0, 0), class 4. Class 0 shows that neither happens.
        expect_near(at(160, 90), rgb(table[0]), "hors carte", 0);
    }
}

}  // namespace
}  // namespace game
