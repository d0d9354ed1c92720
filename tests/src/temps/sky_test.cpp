// The sky's cloud level by preset and renderer, and the sky-visibility map: its rectangle over
// the play zone, the strength the shaders get, the bilinear lookup and the wall rule.

#include <gtest/gtest.h>

#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/temps/sky_clouds.h"
#include "src/temps/sky_visibility.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

using engine::render::CloudShader;
using engine::render::SkySettings;

class SkyCloudsTest : public ::testing::Test {
protected:
    // The options are emptied before the reset, so SkyClouds finds none of this test's options
    // whenever it next reads them.
    void TearDown() override {
        engine::os::UserArgs::set_current({});
        SkyClouds::reset();
    }
};

TEST_F(SkyCloudsTest, ThePresetChoosesTheLevelAndTheCompatibilityRendererKeepsThemFlat) {
    const std::tuple<std::string_view, int> forward[] = {{"ultra", 3}, {"eleve", 2}, {"moyen", 1}, {"bas", 0}, {"mobile", 0}, {"tres_bas", 0}};
    for (const auto& [preset, level] : forward) EXPECT_EQ(SkyClouds::level(preset, "forward_plus"), level) << preset;
    // The same presets are run again with the other renderer, and level 0 must win even for
    // "ultra".
    for (const auto& [preset, level] : forward) EXPECT_EQ(SkyClouds::level(preset, "gl_compatibility"), 0) << preset;

    SkySettings sky;
    SkyClouds::apply(sky, "ultra", "forward_plus");
    EXPECT_EQ(sky.clouds, CloudShader::volume_fine);
    EXPECT_EQ(sky.cloud_steps, 32);
    EXPECT_EQ(sky.cloud_light_steps, 5);
    EXPECT_FLOAT_EQ(sky.cloud_lod_bias, -1.0f);
    // Twice at "moyen": the volume, with its steps each time.
    for (int i = 0; i < 2; ++i) {
        // A value no level uses, so the check on 12 fails if the second apply skips writing the
        // steps because the shader has not changed.
        sky.cloud_steps = 99;
        SkyClouds::apply(sky, "moyen", "forward_plus");
        EXPECT_EQ(sky.clouds, CloudShader::volume);
        EXPECT_EQ(sky.cloud_steps, 12);
        EXPECT_EQ(sky.cloud_light_steps, 2);
        EXPECT_FLOAT_EQ(sky.cloud_lod_bias, 0.0f);
    }
    // The flat layer sets no steps.
    SkyClouds::apply(sky, "ultra", "gl_compatibility");
    EXPECT_EQ(sky.clouds, CloudShader::flat);
    // The 12 is left over from the "moyen" calls above; "ultra" would have written 32.
    EXPECT_EQ(sky.cloud_steps, 12);
}

TEST_F(SkyCloudsTest, FlatCloudsOnRequestWhateverThePresetOrTheOverride) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--nuages=plats"}));
    // The option is set first and the reset follows, so that force_flat reflects the new command
    // line and not an earlier reading.
    SkyClouds::reset();
    EXPECT_TRUE(SkyClouds::force_flat());
    EXPECT_EQ(SkyClouds::level("ultra", "forward_plus"), 0);
    // Level 2 would be a volume, so the flat result below shows that the forced flat layer
    // outranks the override as well as the preset.
    SkyClouds::set_conf_override(SkyClouds::LEVELS[2]);
    SkySettings sky;
    SkyClouds::apply(sky, "ultra", "forward_plus");
    EXPECT_EQ(sky.clouds, CloudShader::flat);
    // Without the option the override replaces the preset's level.
    SkyClouds::set_force_flat(false);
    // "bas" alone means level 0, flat. The override set earlier is still in place and gives level
    // 2 with its 20 steps.
    SkyClouds::apply(sky, "bas", "forward_plus");
    EXPECT_EQ(sky.clouds, CloudShader::volume);
    EXPECT_EQ(sky.cloud_steps, 20);
}

class SkyVisibilityTest : public NullRendererTest {
protected:
    // SkyVisibility is reset while the null renderer still exists, then the base fixture takes its
    // own part down.
    void TearDown() override {
        engine::os::UserArgs::set_current({});
        SkyVisibility::reset();
        NullRendererTest::TearDown();
    }
};

TEST_F(SkyVisibilityTest, TheRectangleCoversTheFilesTilesFromTheWorldOrigin) {
    const auto meta = engine::io::Json::parse(R"({"tiles": {"min_x": 100, "min_y": 200, "max_x": 101, "max_y": 202}})");
    const double t = 415.0;
    // The origin sits in the middle of tile (100, 200), so the corner is (100 - 100.5) * 415 =
    // -207.5 on each axis. The maximum tile is included in the size: 101 - 100 + 1 = 2 tiles wide
    // and 202 - 200 + 1 = 3 deep.
    const SkyRect r = SkyVisibility::rect_of(meta, {100.5, 200.5}, t);
    EXPECT_DOUBLE_EQ(r.corner.x, -0.5 * t);
    EXPECT_DOUBLE_EQ(r.corner.y, -0.5 * t);
    EXPECT_DOUBLE_EQ(r.size.x, 2.0 * t);
    EXPECT_DOUBLE_EQ(r.size.y, 3.0 * t);
    // Missing bounds, or a maximum below the minimum, must give a rectangle without area and not a
    // negative size: 1 - 3 + 1 would be -1 tile.
    EXPECT_FALSE(SkyVisibility::rect_of(engine::io::Json::parse(R"({"tiles": {"min_x": 1}})"), {0, 0}, t).has_area());
    EXPECT_FALSE(SkyVisibility::rect_of(engine::io::Json::parse(R"({"tiles": {"min_x": 3, "min_y": 0, "max_x": 1, "max_y": 0}})"), {0, 0}, t)
                     .has_area());
}

TEST_F(SkyVisibilityTest, StrengthFromTheCommandLine) {
    // Numbers are clamped to 0..1, so "2" becomes 1.0 and "-1" becomes 0.0. Text that is not a
    // number counts as 0.0.
    const std::tuple<std::string_view, double> cases[] = {{"0.5", 0.5}, {"2", 1.0}, {"fort", 0.0}, {"-1", 0.0}};
    for (const auto& [text, strength] : cases) EXPECT_DOUBLE_EQ(SkyVisibility::strength_of(text), strength) << text;
    // When the option is given twice, the first one counts.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--occlusion-g1=0.5", "--occlusion-g1=0.9"}));
    SkyVisibility::reset();
    EXPECT_DOUBLE_EQ(SkyVisibility::strength(), 0.5);
    EXPECT_TRUE(SkyVisibility::enabled());
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--sans-occlusion-g1"}));
    SkyVisibility::reset();
    EXPECT_FALSE(SkyVisibility::enabled());
}

TEST_F(SkyVisibilityTest, WithoutAFileTheShadersGetNoStrengthAndEveryPointSeesTheSky) {
    // The folder option only takes effect once Folders is reset, and SkyVisibility is reset after
    // that so it looks in the new place.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + ::testing::TempDir() + "/sans_occlusion"}));
    engine::os::Folders::reset();
    SkyVisibility::reset();
    // Recognisable values are planted first, to show that apply leaves the rectangle alone when
    // there is no map and writes only the strength.
    server->global_shader_parameter_set("sky_visibility_rect", glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    SkyVisibility::apply();
    EXPECT_FLOAT_EQ(global("sky_visibility_strength", -1.0f), 0.0f);
    EXPECT_EQ(global("sky_visibility_rect", glm::vec4(0.0f)), glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_DOUBLE_EQ(SkyVisibility::at({10.0, 10.0}), 1.0);
    // TearDown in this class does not reset Folders, so the test puts the default data folder back
    // itself.
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

TEST(SkyVisibilityLookup, SamplesTheRedChannelBilinearlyAndDarkensTheAmbientLight) {
    engine::io::Image image;
    image.width = 2;
    image.height = 2;
    image.channels = 2;
    // Two channels are interleaved, row by row. The 9s belong to the second channel and would
    // spoil the results if the lookup stepped by one byte. 51 / 255 = 0.2 and 102 / 255 = 0.4.
    image.bytes = {0, 9, 255, 9, 51, 9, 102, 9};  // red 0, 1 / 0.2, 0.4
    EXPECT_DOUBLE_EQ(SkyVisibility::sample(image, {0.0, 0.0}), 0.0);
    EXPECT_DOUBLE_EQ(SkyVisibility::sample(image, {1.0, 1.0}), 0.4);
    EXPECT_NEAR(SkyVisibility::sample(image, {0.5, 0.5}), (0.0 + 1.0 + 0.2 + 0.4) / 4.0, 1e-12);
    // At v = 0.25 the sample sits on the centre of the first row, so only 0 and 1 are mixed,
    // giving 0.5. Treating the pixels as the corners of the square would blend in the second row
    // and give 0.45.
    EXPECT_NEAR(SkyVisibility::sample(image, {0.5, 0.25}), 0.5, 1e-12);
    for (const glm::dvec2 outside : {glm::dvec2(-0.01, 0.5), glm::dvec2(0.5, 1.01)})
        EXPECT_DOUBLE_EQ(SkyVisibility::sample(image, outside), 1.0);
    // Both checks fit 0.2 + 0.8 * visibility: 0.25 gives 0.4 and 1.0 gives 1.0, so a floor remains
    // under a fully hidden sky.
    EXPECT_NEAR(SkyVisibility::ambient(0.25), 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(SkyVisibility::ambient(1.0), 1.0);
    // The result lies between the first argument and 1.0. Here it covers 0.3 of the 0.8 gap, and
    // in the next check three quarters of it, giving 0.8. Scaling by the ratio 1.5 / 2.0 alone
    // would give 0.65 here, not 0.5.
    EXPECT_NEAR(SkyVisibility::wall(0.2, 1.5, 2.0), 0.5, 1e-12);
    EXPECT_NEAR(SkyVisibility::wall(0.2, 12.0, 12.0), 0.2 + 0.75 * 0.8, 1e-12);
}

}  // namespace
}  // namespace game
