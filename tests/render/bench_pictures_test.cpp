// The render bench's scenes drawn by the GL renderer and compared with the pictures kept in
// tests/render/pictures: a renderer change that is meant to cost less may move no channel of
// any pixel by more than 1/255. After a change that is meant to change the picture, run the test
// once with BRUMALINE_WRITE_PICTURES=1 to keep the new pictures, and look at them first.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/render/bench_scene.h"
#include "bench/render/direct_gl_reference.h"
#include "engine/io/image.h"
#include "engine/render/render_server.h"

namespace engine::render {
namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 360;
constexpr int TOLERANCE = 1;  // per channel, out of 255

struct Case {
    const char* name;
    bench::BenchScene (*scene)();
    bench::Effects effects;
    // A share of the whole image glowing, so that the glow chain shows; FXAA is then left off,
    // its edge thresholds would turn the chain's rounding into a few changed edge pixels.
    float bloom = 0.0f;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

RenderServerSettings offscreen_settings() {
    RenderServerSettings s;
    s.backend = BackendChoice::gl;
    s.offscreen = true;
    s.width = WIDTH;
    s.height = HEIGHT;
    s.vsync = false;
    return s;
}

class BenchPictures : public ::testing::TestWithParam<Case> {};

TEST_P(BenchPictures, DrawTheKeptPicture) {
    const Case& c = GetParam();
    RenderServer server(offscreen_settings());
    if (!server.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
    const bench::BenchScene scene = c.scene();
    bench::feed(server, scene);
    bench::light_and_view(server, scene, c.effects);
    if (c.bloom > 0.0f) {
        EnvironmentSettings env = bench::environment_of(c.effects);
        env.glow.bloom = c.bloom;
        server.environment_set(env);
        server.viewport_set_screen_aa(server.main_viewport(), ScreenAa::off);
    }
    server.draw();
    server.draw();
    const Image frame = server.viewport_get_image(server.main_viewport());
    ASSERT_EQ(frame.width, WIDTH);
    ASSERT_EQ(frame.height, HEIGHT);
    io::Image got{frame.width, frame.height, 4, frame.rgba};

    const std::filesystem::path kept = std::filesystem::path(BRUMALINE_PICTURES_DIR) / (std::string(c.name) + ".png");
    if (const char* write = std::getenv("BRUMALINE_WRITE_PICTURES"); write && std::string(write) == "1") {
        ASSERT_TRUE(io::write_png(kept, got, "BenchPictures"));
        GTEST_SKIP() << "image gardée : " << kept;
    }
    const std::optional<io::Image> want = io::read_png(kept, "BenchPictures", 4);
    ASSERT_TRUE(want) << kept;
    ASSERT_EQ(want->width, WIDTH);
    ASSERT_EQ(want->height, HEIGHT);
    int worst = 0;
    size_t worst_at = 0, moved = 0;
    for (size_t i = 0; i < got.bytes.size(); ++i) {
        if (i % 4 == 3) continue;
        const int d = std::abs(int(got.bytes[i]) - int(want->bytes[i]));
        if (d > 0) ++moved;
        if (d > worst) {
            worst = d;
            worst_at = i;
        }
    }
    const size_t pixel = worst_at / 4;
    EXPECT_LE(worst, TOLERANCE) << "pire écart " << worst << "/255 au pixel (" << pixel % WIDTH << ", " << pixel / WIDTH
                                << "), " << moved << " canaux changés";
}

// The render bench times the renderer's default effects against the direct-GL reference doing
// the same effects: that ratio is fair only while both draw the same frame. Shading, cascades,
// fog, sky, glow and tone map follow the renderer's, so the pictures agree but for FXAA's edges
// and the cascades' own fitting.
TEST(EffectsReference, DrawsTheFrameOfTheDefaultEffects) {
    const struct {
        const char* name;
        bench::BenchScene (*scene)();
    } scenes[] = {{"ville", &bench::city_scene}, {"boites", &bench::boxes_scene}};
    for (const auto& c : scenes) {
        RenderServer server(offscreen_settings());
        if (!server.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
        const bench::BenchScene scene = c.scene();
        bench::feed(server, scene);
        bench::light_and_view(server, scene, bench::Effects::defaults);
        server.draw();
        const Image renderer = server.viewport_get_image(server.main_viewport());
        auto reference = bench::DirectGlReference::create(WIDTH, HEIGHT, bench::ReferenceMode::effects);
        reference->load(scene);
        reference->draw();
        const std::vector<uint8_t> drawn = reference->read_image();
        ASSERT_EQ(drawn.size(), renderer.rgba.size());
        double total = 0.0;
        size_t off = 0;
        for (size_t p = 0; p < drawn.size(); p += 4) {
            int worst = 0;
            for (size_t k = 0; k < 3; ++k) {
                const int d = std::abs(int(drawn[p + k]) - int(renderer.rgba[p + k]));
                total += d;
                worst = std::max(worst, d);
            }
            if (worst > 24) ++off;
        }
        const double pixels = static_cast<double>(drawn.size() / 4);
        const double mean = total / (pixels * 3.0);
        EXPECT_LT(mean, 2.0) << c.name << " : écart moyen " << mean << "/255";
        EXPECT_LT(static_cast<double>(off) / pixels, 0.01) << c.name << " : " << off << " pixels à plus de 24/255";
    }
}

INSTANTIATE_TEST_SUITE_P(RenderBenchScenes, BenchPictures,
                         ::testing::Values(Case{"ville_sobre", &bench::city_scene, bench::Effects::reference},
                                           Case{"ville_effets", &bench::city_scene, bench::Effects::defaults},
                                           Case{"boites_sobre", &bench::boxes_scene, bench::Effects::reference},
                                           Case{"boites_effets", &bench::boxes_scene, bench::Effects::defaults},
                                           Case{"ville_lueur", &bench::city_scene, bench::Effects::defaults, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::render
