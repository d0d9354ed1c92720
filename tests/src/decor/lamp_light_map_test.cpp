// The lamp light map: when it is drawn and where it stands, the pools it paints (lamp kinds,
// falloff, a later pool over an earlier one), the coloured sources it keeps and how, and the
// lit signs that feed it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "src/decor/lamp_light_map.h"
#include "src/decor/lamp_models.h"
#include "src/systems/illuminated_sign.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

constexpr float PI = 3.14159265358979F;

LampRegistration group(std::vector<glm::vec3> points, std::vector<uint8_t> kinds = {}) {
    LampRegistration r;
    glm::vec4 b(points[0].x, points[0].z, points[0].x, points[0].z);
    for (const glm::vec3& p : points) b = {std::min(b.x, p.x), std::min(b.y, p.z), std::max(b.z, p.x), std::max(b.w, p.z)};
    r.group = {std::move(points), std::move(kinds), b};
    return r;
}

class LampLightMapTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        IlluminatedSign::clear();
        LampLightMap::reset();
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    }
    void TearDown() override {
        engine::log::clear_sink();
        IlluminatedSign::clear();
        LampLightMap::reset();
        NullRendererTest::TearDown();
    }
    [[nodiscard]] glm::vec4 rect() const { return global("lamp_light_rect", glm::vec4(-1.0F)); }
    // The painted colour at a world point of an image centred on `center`.
    static glm::ivec3 at(const engine::render::TextureData& image, glm::vec2 center, glm::vec2 world) {
        const glm::ivec2 px = glm::ivec2(glm::floor((world - center + glm::vec2(320.0F)) / 1.25F));
        const size_t i = (static_cast<size_t>(px.y) * 512 + static_cast<size_t>(px.x)) * 4;
        return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    }

    std::vector<LampRegistration> lamps{group({{0.0F, 6.0F, 0.0F}})};
    std::vector<std::string> warnings;
};

TEST_F(LampLightMapTest, DrawnOnlyAboveTheLevelFloorAndCentredOnTheTenMetreGrid) {
    LampLightMap::update_around({123.4F, -56.7F}, lamps, 0.01, 0.0);
    EXPECT_EQ(rect(), glm::vec4(0.0F, 0.0F, 1.0F / 640.0F, 0.0F));
    EXPECT_EQ(LampLightMap::builds(), 0);
    LampLightMap::update_around({123.4F, -56.7F}, lamps, 0.02, 0.0);
    EXPECT_EQ(LampLightMap::builds(), 1);
    EXPECT_EQ(*LampLightMap::center(), glm::vec2(120.0F, -60.0F));
    EXPECT_EQ(rect(), glm::vec4(-200.0F, -380.0F, 1.0F / 640.0F, 0.02F));
    EXPECT_EQ(global("lamp_light", engine::render::TextureId{}), LampLightMap::texture());
    EXPECT_EQ(server->texture_get_size(LampLightMap::texture()), glm::ivec2(512));

    // 127.9 m from the centre: no recentring; 128 m: recentred and drawn again.
    LampLightMap::update_around({120.0F + 127.9F, -60.0F}, lamps, 0.5, 100.0);
    EXPECT_EQ(LampLightMap::builds(), 1);
    EXPECT_EQ(rect(), glm::vec4(-200.0F, -380.0F, 1.0F / 640.0F, 0.5F));
    LampLightMap::update_around({120.0F, -60.0F + 128.0F}, lamps, 0.5, 200.0);
    EXPECT_EQ(LampLightMap::builds(), 2);
    EXPECT_EQ(*LampLightMap::center(), glm::vec2(120.0F, 70.0F));
    const engine::render::TextureId texture = LampLightMap::texture();

    // A new lamp 1 s after the build waits until 2 s have passed.
    lamps.push_back(group({{130.0F, 6.0F, 60.0F}}));
    LampLightMap::update_around({120.0F, 70.0F}, lamps, 0.5, 1200.0);
    LampLightMap::update_around({120.0F, 70.0F}, lamps, 0.5, 2199.0);
    EXPECT_EQ(LampLightMap::builds(), 2);
    LampLightMap::update_around({120.0F, 70.0F}, lamps, 0.5, 2200.0);
    EXPECT_EQ(LampLightMap::builds(), 3);
    EXPECT_EQ(LampLightMap::last_lamps(), 2);
    EXPECT_EQ(LampLightMap::texture(), texture);  // updated in place

    // Switched off: the level goes at once; on again, the next update draws around the camera.
    LampLightMap::set_enabled(false);
    EXPECT_EQ(rect().w, 0.0F);
    LampLightMap::update_around({120.0F, 70.0F}, lamps, 0.5, 2300.0);
    EXPECT_EQ(LampLightMap::builds(), 3);
    LampLightMap::set_enabled(true);
    LampLightMap::update_around({120.0F, 70.0F}, lamps, 0.5, 2400.0);
    EXPECT_EQ(LampLightMap::builds(), 4);
}

TEST_F(LampLightMapTest, PoolsOfTheLampKindsFallOffAndALaterPoolCoversAnEarlierOne) {
    for (const auto& [d, opacity] : {std::pair{0.0, 0.95}, {3.0, 0.636}, {6.0, 0.273}, {10.2, 0.082}, {12.0, 0.043},
                                     {15.0, 0.006}, {17.0, 0.0}}) {
        EXPECT_NEAR(LampLightMap::PEAK * LampLightMap::falloff(d), opacity, 0.0015) << d;
    }
    EXPECT_NEAR(LampLightMap::colored_falloff(20.0, 34.0), LampLightMap::falloff(10.0), 1e-12);

    // An LED lamp, a sodium lamp 8 m east of it drawn later, a warm one and another LED one
    // alone far away.
    const std::vector<LampRegistration> two{
        group({{0.0F, 6.0F, 0.0F}, {8.0F, 6.0F, 0.0F}, {100.0F, 5.0F, 100.0F}, {-100.0F, 6.0F, -100.0F}},
              {LampModels::LED, LampModels::SODIUM, LampModels::WARM, LampModels::LED})};
    const engine::render::TextureData& image = LampLightMap::build({0.0F, 0.0F}, two);
    EXPECT_EQ(LampLightMap::last_lamps(), 4);
    const glm::ivec3 led = at(image, {0, 0}, {-99.7F, -99.7F});
    EXPECT_NEAR(led.x, 242, 3);  // LED (1, 0.9, 0.78) × 0.95
    EXPECT_NEAR(led.y, 218, 3);
    EXPECT_NEAR(led.z, 189, 3);
    const glm::ivec3 warm = at(image, {0, 0}, {100.3F, 100.3F});
    EXPECT_NEAR(warm.y, 174, 3);  // 0.72 × 0.95
    // Halfway between the two pools the sodium one, drawn last, decides the hue.
    const glm::ivec3 mid = at(image, {0, 0}, {4.3F, 0.3F});
    EXPECT_GT(mid.x, 2 * mid.z);
    EXPECT_EQ(at(image, {0, 0}, {0.3F, 40.3F}), glm::ivec3(0));
    EXPECT_EQ(image.pixels[3], 255);

    // A group whose bounds lie outside the square is skipped without looking at its points.
    LampRegistration far = group({{0.0F, 6.0F, 0.0F}});
    far.group.bounds = glm::vec4(5000.0F, 5000.0F, 5001.0F, 5001.0F);
    (void)LampLightMap::build({0.0F, 0.0F}, {far});
    EXPECT_EQ(LampLightMap::last_lamps(), 0);
}

TEST_F(LampLightMapTest, ColouredSourcesAreClampedSnappedAndTheNearestSixtyFourKept) {
    std::vector<ColoredSource> given;
    LampLightMap::set_colored_provider([&given](const glm::vec4&, std::vector<ColoredSource>& out) {
        out.insert(out.end(), given.begin(), given.end());
    });
    const glm::vec4 area(-100.0F, -100.0F, 100.0F, 100.0F);
    given = {{{0, 0}, {1, 0, 0}, 2.0F, 100.0F, 30.0F, 200.0F * PI / 180.0F},
             {{10, 0}, {0, 1, 0}, -1.0F, 1.0F, -4.0F, std::nullopt},
             {{20, 0}, {0, 0, 1}, std::nullopt, std::nullopt, std::nullopt, 1.0F},
             {{NAN, 0}, {1, 1, 1}, {}, {}, {}, {}},
             {{0, 113}, {1, 1, 1}, {}, 30.0F, {}, {}},  // reach 30: kept 13 m beyond the area
             {{0, 114}, {1, 1, 1}, {}, 30.0F, {}, {}}};
    const std::vector<ColoredBlobSource>& kept = LampLightMap::colored_in(area);
    ASSERT_EQ(kept.size(), 4U);
    EXPECT_FLOAT_EQ(kept[0].intensity, 1.0F);
    EXPECT_FLOAT_EQ(kept[0].reach, 40.0F);
    EXPECT_FLOAT_EQ(kept[0].half_length, 20.0F);
    EXPECT_NEAR(kept[0].yaw, 15.0F * PI / 180.0F, 1e-5F);  // 200° modulo 180° snapped to 15°
    EXPECT_FLOAT_EQ(kept[1].intensity, 0.0F);
    EXPECT_FLOAT_EQ(kept[1].reach, 2.5F);
    EXPECT_FLOAT_EQ(kept[1].half_length, 0.0F);
    EXPECT_FLOAT_EQ(kept[2].intensity, 0.95F);
    EXPECT_FLOAT_EQ(kept[2].reach, 17.0F);
    EXPECT_FLOAT_EQ(kept[2].yaw, 0.0F);  // a point has no direction
    EXPECT_EQ(kept[3].pos, glm::vec2(0, 113));

    // A red line source lies along its direction: 15° east of north.
    const engine::render::TextureData& image = LampLightMap::build({0.0F, 0.0F}, {});
    EXPECT_EQ(LampLightMap::last_colored(), 5);  // the map's square holds both far ones
    const glm::vec2 along = glm::vec2(std::sin(15.0F * PI / 180.0F), -std::cos(15.0F * PI / 180.0F)) * 30.0F;
    EXPECT_GT(at(image, {0, 0}, along).x, 100);
    EXPECT_LT(at(image, {0, 0}, glm::vec2(along.y, -along.x)).x, 12);

    // Seventy in the area: the sixty-four nearest its centre, one warning for the run.
    given.clear();
    for (int i = 0; i < 70; ++i) given.push_back({{static_cast<float>(70 - i), 0.0F}, {1, 1, 0}, {}, {}, {}, {}});
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<ColoredBlobSource>& near = LampLightMap::colored_in(area);
        ASSERT_EQ(near.size(), 64U);
        EXPECT_EQ(near.front().pos.x, 1.0F);
        EXPECT_EQ(near.back().pos.x, 64.0F);
    }
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], "LampLightMap : plus de 64 sources colorées dans la carte, les plus lointaines sont ignorées");
}

TEST_F(LampLightMapTest, ALitSignFeedsTheMapAndRedrawsItComingAndGoing) {
    LampLightMap::update_around({0.0F, 0.0F}, lamps, 1.0, 0.0);
    EXPECT_EQ(LampLightMap::builds(), 1);
    EXPECT_FALSE(LampLightMap::has_colored_provider());
    {
        engine::Node sign("Enseigne");
        // Facing east, 20 m reach: its pool stands 7 m east of it; its line runs north-south.
        IlluminatedSign::register_source(&sign, {{50.0F, 4.0F, 0.0F}, PI / 2.0F, {0.0F, 0.0F, 1.0F}, 0.8F, 20.0F, 3.0F});
        std::vector<SignSource> found;
        IlluminatedSign::sources_in({-10.0F, -10.0F, 10.0F, 10.0F}, found);
        EXPECT_TRUE(found.empty());
        IlluminatedSign::sources_in({60.0F, -10.0F, 70.0F, 10.0F}, found);
        ASSERT_EQ(found.size(), 1U);
        EXPECT_NEAR(found[0].pos.x, 57.0F, 1e-4F);
        EXPECT_NEAR(found[0].yaw, PI, 1e-5F);

        LampLightMap::update_around({0.0F, 0.0F}, lamps, 1.0, 10.0);
        EXPECT_TRUE(LampLightMap::has_colored_provider());
        EXPECT_EQ(LampLightMap::builds(), 2);
        EXPECT_EQ(LampLightMap::last_colored(), 1);
        EXPECT_GT(at(LampLightMap::build({0.0F, 0.0F}, lamps), {0, 0}, {57.3F, 0.3F}).z, 150);
        IlluminatedSign::unregister_source(&sign);
    }
    LampLightMap::update_around({0.0F, 0.0F}, lamps, 1.0, 20.0);
    EXPECT_EQ(LampLightMap::last_colored(), 0);
}

}  // namespace
}  // namespace game
