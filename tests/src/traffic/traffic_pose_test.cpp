#include <cmath>

#include <glm/geometric.hpp>

#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

using TrafficPoseTest = TrafficTest;

TEST_F(TrafficPoseTest, OnAFlatRoadTheCarLiesUnderItsMiddle) {
    Town town;
    start(town.file);
    sim->set_height_source([](glm::vec2, bool) { return 2.0F; });
    TrafficSim::Car& c = car_on({-100, 0}, {0, 0}, 40.0F, 0.0F);
    const glm::vec2 f = sim->front_point(c);
    EXPECT_FLOAT_EQ(c.pitch, 0.0F);
    EXPECT_FLOAT_EQ(c.pos.y, 2.0F);
    EXPECT_NEAR(glm::length(glm::vec2(c.pos.x, c.pos.z) - f), c.length / 2.0F, 1e-3F);
    EXPECT_NEAR(c.yaw, std::atan2(1.0F, 0.0F), 1e-4F);  // facing east
    const glm::vec3 fwd = glm::vec3(c.xform[2]);
    EXPECT_NEAR(fwd.x, 1.0F, 1e-4F);
}

TEST_F(TrafficPoseTest, BridgesAskTheirHeightWithTheFlagAndSlopesPitch) {
    Town town;
    start(town.file);
    sim->set_height_source([](glm::vec2 p, bool bridge) { return bridge ? 9.0F : 0.05F * p.x; });
    TrafficSim::Car& bridge = car_on({150, -50}, {150, 50}, 50.0F, 0.0F);
    EXPECT_FLOAT_EQ(bridge.pos.y, 9.0F);
    // Climbing eastwards: the nose is up, pitch negative.
    TrafficSim::Car& climb = car_on({-100, 0}, {0, 0}, 40.0F, 0.0F);
    EXPECT_NEAR(climb.pitch, -std::atan(0.05F), 1e-3F);
    // The height is the mean of the front's and of the rear reference point's, 0.85 × length behind.
    const float front_x = sim->front_point(climb).x;
    EXPECT_NEAR(climb.pos.y, 0.05F * (front_x - 0.425F * climb.length), 1e-3F);
}

TEST_F(TrafficPoseTest, HeightsAreKeptOnlyOnceTheGroundIsLoaded) {
    Town town;
    start(town.file);
    bool loaded = false;
    sim->set_height_source([](glm::vec2 p, bool) { return p.x > -50.0F ? 1.0F : 0.0F; }, [&](glm::vec2) { return loaded; });
    const int e = edge({-100, 0}, {0, 0});
    // While loading, the nearest sample, not a blend.
    const float h = sim->edge_height(e, 50.5F);
    EXPECT_TRUE(h == 0.0F || h == 1.0F);
    EXPECT_TRUE(graph->e_heights(e).empty());
    loaded = true;
    (void)sim->edge_height(e, 50.0F);
    EXPECT_FALSE(graph->e_heights(e).empty());
}

TEST_F(TrafficPoseTest, AShortCurveTakesTheRearFromTheInEdge) {
    Town town;
    start(town.file);
    TrafficSim::Car& c = car_on({-100, 0}, {0, 0}, 1.0F, 6.0F, {100, 0});
    c.committed = true;
    run(0.5);
    ASSERT_TRUE(c.on_move);
    ASSERT_LT(c.u, 0.85F * c.length);
    // The rear point lies on the in-edge before its stop line, on its lane.
    const int e = c.edge;
    const float back = 0.85F * c.length;
    const glm::vec2 expected = graph->e_lane_point(e, graph->e_stop_at(e) + c.u - back, graph->e_lane_offset(e, 0.0F));
    const glm::vec2 rear = sim->_point_behind(c, back);
    EXPECT_NEAR(rear.x, expected.x, 1e-3F);
    EXPECT_NEAR(rear.y, expected.y, 1e-3F);
}

}  // namespace
}  // namespace game
