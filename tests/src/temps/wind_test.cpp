// The wind's strength and daily direction, published only on a change, and the wet noise.

#include <gtest/gtest.h>

#include <cmath>

#include "src/temps/wet_noise.h"
#include "src/temps/wind.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

TEST(Wind, StrengthFollowsCoverAndRain) {
    const std::tuple<double, double, double> cases[] = {
        {0.0, 0.0, 1.0}, {1.0, 0.0, 1.35}, {1.0, 1.0, 1.95}, {1.0, 1.6, 1.95}, {0.45, 0.0, 1.1575}, {-1.0, -1.0, 1.0}};
    for (const auto& [cover, rain, strength] : cases) EXPECT_NEAR(Wind::strength_for(cover, rain), strength, 1e-9);
}

TEST(Wind, DirectionChangesOncePerDayAroundTheWesterly) {
    const std::tuple<double, glm::dvec2> cases[] = {
        {1.0, {0.9985, -0.0543}}, {1.9, {0.9985, -0.0543}}, {2.0, {0.7083, -0.7059}}};
    // Days 1.9 and 2.0 lie on either side of a day change, so the whole part of the day picks the
    // direction.
    for (const auto& [day, toward] : cases) {
        const glm::dvec2 d = Wind::direction_for(day);
        EXPECT_NEAR(d.x, toward.x, 5e-4) << day;
        EXPECT_NEAR(d.y, toward.y, 5e-4) << day;
        EXPECT_NEAR(std::hypot(d.x, d.y), 1.0, 1e-12);
    }
}

class WindPublishing : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        // The last published values outlive a test. Left in place, they could make the first apply
        // look unchanged and publish nothing.
        Wind::clear();
    }
};

TEST_F(WindPublishing, PublishesOnlyWhatChanged) {
    Wind::apply(1.0, 1.0, 2.5);
    EXPECT_FLOAT_EQ(global<float>("wind_strength", 0.0F), 1.95F);
    EXPECT_NEAR(global<glm::vec2>("wind_direction", {}).x, 0.7083F, 5e-4F);
    // Overwrite the globals: a frame with the same weather and day leaves them alone.
    server->global_shader_parameter_set("wind_strength", 9.0F);
    server->global_shader_parameter_set("wind_direction", glm::vec2(9.0F));
    Wind::apply(1.0, 1.0, 2.9);
    // Cover 0.995 gives a strength of 1.94825, which is 0.00175 short of 1.95 and too small a step
    // to publish.
    Wind::apply(0.995, 1.0, 2.9);
    EXPECT_FLOAT_EQ(global<float>("wind_strength", 0.0F), 9.0F);
    EXPECT_FLOAT_EQ(global<glm::vec2>("wind_direction", {}).x, 9.0F);
    Wind::apply(0.0, 0.0, 3.0);
    EXPECT_FLOAT_EQ(global<float>("wind_strength", 0.0F), 1.0F);
    EXPECT_NE(global<glm::vec2>("wind_direction", {}).x, 9.0F);
}

TEST(WetNoise, TableBytesAndNoiseRepeatEvery256) {
    const auto image = WetNoise::image();
    ASSERT_EQ(image.size(), 256U * 256U);
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[1], 83);
    EXPECT_EQ(image[256], 209);
    EXPECT_EQ(image[257], 27);
    // 83 / 255 is 0.32549, just outside this tolerance, so the node value is finer than the stored
    // byte.
    EXPECT_NEAR(WetNoise::node_value(1, 0), 0.3256, 1e-4);
    // Halfway between a node of 0 and one of 83 / 255, about 0.1627.
    EXPECT_NEAR(WetNoise::noise({0.5, 0.0}), 0.1627, 1e-4);
    EXPECT_DOUBLE_EQ(WetNoise::noise({0.5, 0.0}), WetNoise::noise({256.5, 0.0}));
    // Negative coordinates must wrap downwards, −0.5 to 255.5, and not mirror around zero.
    EXPECT_DOUBLE_EQ(WetNoise::noise({-0.5, 0.0}), WetNoise::noise({255.5, 0.0}));
    EXPECT_DOUBLE_EQ(WetNoise::noise({1.0, 1.0}), 27.0 / 255.0);
}

class WetNoiseInstall : public NullRendererTest {};

TEST_F(WetNoiseInstall, BuildsTheTextureOnceAndSetsTheGlobalEachTime) {
    const engine::render::TextureId first = WetNoise::install();
    EXPECT_TRUE(first.is_valid());
    // Spoiling the global shows that the second install writes it again while reusing the texture.
    server->global_shader_parameter_set("wet_noise_table", 0.0F);
    EXPECT_EQ(WetNoise::install(), first);
    EXPECT_EQ(global<engine::render::TextureId>("wet_noise_table", {}), first);
}

}  // namespace
}  // namespace game
