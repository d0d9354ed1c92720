// What the lights throw on a point, as a check reads it: a spot's beam on the ground under it,
// nothing outside its cone or beyond its range, nothing from a hidden or dark light, the sun left
// out, and the scene shader's distance falloff.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/render_server.h"
#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

using testing::looking_at;

TEST(RenderServer, LightReachFollowsTheVisibleLightsConesAndRanges) {
    RenderServerSettings settings;
    settings.backend = BackendChoice::null;
    RenderServer server(settings);
    EXPECT_EQ(server.light_reach_at({0.0f, 0.0f, 0.0f}), 0.0f);
    // The sun, however bright, is not counted.
    LightSettings sun;
    sun.energy = 5.0f;
    const LightId sun_id = server.light_create(LightType::directional);
    server.light_set(sun_id, sun);
    server.light_set_transform(sun_id, looking_at({0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(server.light_reach_at({0.0f, 0.0f, 0.0f}), 0.0f);
    // A beam 4 m up, aimed straight down, 30° wide, reaching 10 m.
    const LightId spot = server.light_create(LightType::spot);
    LightSettings beam;
    beam.energy = 9.0f;
    beam.range = 10.0f;
    beam.attenuation = 0.6f;
    beam.spot_angle = 30.0f;
    beam.spot_attenuation = 2.0f;
    server.light_set(spot, beam);
    server.light_set_transform(spot, looking_at({0.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 0.0f}));
    const float under = server.light_reach_at({0.0f, 0.0f, 0.0f});
    const float nd = 1.0f - std::pow(0.4f, 4.0f);
    EXPECT_NEAR(under, 9.0f * nd * nd * std::pow(4.0f, -0.6f), 1e-3f);
    EXPECT_GT(server.light_reach_at({1.0f, 0.0f, 0.0f}), 0.0f) << "inside the cone";
    EXPECT_LT(server.light_reach_at({1.0f, 0.0f, 0.0f}), under) << "dimmer towards the cone's edge";
    EXPECT_EQ(server.light_reach_at({4.0f, 0.0f, 0.0f}), 0.0f) << "outside the cone";
    EXPECT_EQ(server.light_reach_at({0.0f, -7.0f, 0.0f}), 0.0f) << "beyond the range";
    // Hidden, or without energy, it lights nothing.
    beam.visible = false;
    server.light_set(spot, beam);
    EXPECT_EQ(server.light_reach_at({0.0f, 0.0f, 0.0f}), 0.0f);
    beam.visible = true;
    beam.energy = 0.0f;
    server.light_set(spot, beam);
    EXPECT_EQ(server.light_reach_at({0.0f, 0.0f, 0.0f}), 0.0f);
    // An omni light lights all round; freed, it lights no more.
    const LightId omni = server.light_create(LightType::omni);
    LightSettings bulb;
    bulb.range = 5.0f;
    server.light_set(omni, bulb);
    server.light_set_transform(omni, looking_at({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, -1.0f}));
    EXPECT_GT(server.light_reach_at({0.0f, 1.0f, 3.0f}), 0.0f);
    EXPECT_GT(server.light_reach_at({0.0f, 3.0f, 0.0f}), 0.0f);
    server.free(omni);
    EXPECT_EQ(server.light_reach_at({0.0f, 1.0f, 3.0f}), 0.0f);
}

}  // namespace
}  // namespace engine::render
