// The walking states on small fixtures: a stroller's lane, dead ends, crossings with their kerb
// steps, the waits and their reasons, a talking pair, escapes, flights and a walker against a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "src/npc/npc_escape_state.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/npc_state_machine.h"
#include "src/npc/npc_stroll_state.h"
#include "src/npc/npc_wait_state.h"
#include "src/npc/sidewalk_network.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

using Polyline = std::vector<glm::vec3>;

float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

class WalkingTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        SidewalkNetwork::clear();
    }
    void TearDown() override {
        SidewalkNetwork::clear();
        NpcFixture::TearDown();
    }
    // A stroller at `pts[0]` walking the line from its first point on lane `lane`.
    NPCBase& stroller(const Polyline& pts, double lane = 0.0, uint64_t seed = 1) {
        NPCBase& npc = stand(pts[0].x, pts[0].z);
        npc.rng.seed(seed);
        npc.start_route(pts, 0, 1);
        npc.lane = lane;
        return npc;
    }
    // Ticks until `done` or `seconds`; the time taken (s).
    double until(const std::function<bool()>& done, double seconds) {
        double t = 0.0;
        for (; t < seconds && !done(); t += TICK) run(TICK);
        return t;
    }
};

TEST_F(WalkingTest, AStrollerWalksItsLaneAndTurnsBackAtADeadEnd) {
    const Polyline street = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
    SidewalkNetwork::register_lines(1, {street});
    NPCBase& npc = stroller(street, 0.3);
    npc.set_global_position({0, 0, -0.3f});  // on its lane
    run(3.0);
    ASSERT_TRUE(npc.is_in_state("Stroll"));
    EXPECT_NEAR(npc.global_position().z, -0.3f, 0.02f);  // left of +x travel
    EXPECT_NEAR(npc.ground_speed(), NPCBase::STROLL_SPEED, 0.01);
    EXPECT_NEAR(npc.global_position().x, 3.0f * NPCBase::STROLL_SPEED, 0.2f);
    const double turned = until([&] { return npc.route.dir < 0; }, 10.0);
    EXPECT_NEAR(turned, 10.0 / NPCBase::STROLL_SPEED - 3.0, 0.3);
    EXPECT_EQ(npc.route.i, 1);
    // Aiming at the end of its segment on the far lane, it is on that lane from the next point.
    run(5.0);
    EXPECT_TRUE(npc.is_in_state("Stroll"));
    EXPECT_NEAR(npc.global_position().z, 0.3f, 0.02f);  // its lane, now on the other side
    EXPECT_LT(npc.velocity().x, -1.0f);
}

TEST_F(WalkingTest, AWalkerJoiningTheNextLineHeadsForItsLaneThereNotTheLinesCentre) {
    // The next line starts a metre and a half from the end of this one, heading +z: every walker
    // joining it there used to aim at its very first point, and at a busy corner they all met.
    const Polyline here = {{0, 0, 0}, {10, 0, 0}};
    const Polyline next = {{11, 0, 1}, {11, 0, 11}};
    SidewalkNetwork::register_lines(1, {here, next});
    NPCBase& npc = stroller(here, 0.3);
    npc.set_global_position({0, 0, -0.3f});
    float closest = std::numeric_limits<float>::infinity();
    const double joined = until([&] {
        if (npc.route.pts == next) closest = std::min(closest, ground_distance(npc.global_position(), next.front()));
        return npc.route.pts == next && npc.global_position().z > 3.0f;
    }, 20.0);
    ASSERT_LT(joined, 20.0);
    EXPECT_GT(closest, 0.2f);                          // passed beside the line's first point
    EXPECT_NEAR(npc.global_position().x, 11.3f, 0.05f);  // on its lane, left of +z travel
}

TEST_F(WalkingTest, AStrollerReachesAtMostSixPointsInOneTick) {
    Polyline dense = {{0, 0, 0}};
    for (int k = 1; k <= 20; ++k) dense.push_back({0.001f * static_cast<float>(k), 0, 0});
    dense.push_back({30, 0, 0});
    NPCBase& npc = stroller(dense);
    const int before = npc.route.i;
    run(TICK);
    EXPECT_EQ(npc.route.i - before, NpcStrollState::MAX_REACHED);
}

TEST_F(WalkingTest, ALoopWalkGoesAtThreeQuartersPace) {
    const Polyline loop = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}, {0, 0, 0}};
    NPCBase& npc = stroller(loop);
    ASSERT_TRUE(npc.route.plaza);
    run(0.5);
    ASSERT_TRUE(npc.is_in_state("Stroll"));  // no point reached yet: no pause drawn
    EXPECT_NEAR(npc.ground_speed(), NPCBase::STROLL_SPEED * NpcStrollState::PLAZA_PACE, 0.01);
}

TEST_F(WalkingTest, OnALoopWalkItPausesNowAndThenButNotOnABusPath) {
    // A loop of 4 m a side, its points 0.5 m apart, walked round for 60 s.
    Polyline loop;
    for (int k = 0; k < 8; ++k) loop.push_back({0.5f * static_cast<float>(k), 0, 0});
    for (int k = 0; k < 8; ++k) loop.push_back({4, 0, 0.5f * static_cast<float>(k)});
    for (int k = 0; k < 8; ++k) loop.push_back({4.0f - 0.5f * static_cast<float>(k), 0, 4});
    for (int k = 0; k < 8; ++k) loop.push_back({0, 0, 4.0f - 0.5f * static_cast<float>(k)});
    loop.push_back(loop.front());
    const auto pauses = [&](uint64_t seed) {
        NPCBase& npc = stroller(loop, 0.0, seed);
        int count = 0;
        for (double t = 0.0; t < 60.0; t += TICK) {
            const bool was = npc.is_in_state("Wait");
            run(TICK);
            if (!was && npc.is_in_state("Wait")) {
                ++count;
                EXPECT_EQ(npc.wait_reason(), "pause");
            }
        }
        bodies.pop_back();
        npc.queue_free();
        return count;
    };
    EXPECT_GT(pauses(3), 0);
    // Two bus lines through the square: every point is within 2 m of one (a bus line keeps
    // only 2 m clear, whatever the margin asked).
    const std::vector<glm::vec3> bus = {{-20, 0, 1}, {30, 0, 1}};
    const std::vector<glm::vec3> back = {{-20, 0, 3}, {30, 0, 3}};
    NpcKeepClear::set_lane(1, bus);
    EXPECT_GT(pauses(3), 0) << "on the far edge, 3 m from the one line";
    NpcKeepClear::set_lane(2, back);
    EXPECT_EQ(pauses(3), 0);
    NpcKeepClear::clear();
}

TEST_F(WalkingTest, ACrossingWaitsThenStepsDownToTheRoadAndUpOnTheFarKerb) {
    // A 20 cm kerb on both sides of an 8 m street over the floor at 0.
    const Polyline near_side = {{0, 0.2f, 0}, {10, 0.2f, 0}};
    const Polyline far_side = {{10, 0.2f, 8}, {30, 0.2f, 8}};
    SidewalkNetwork::register_lines(1, {near_side, far_side});
    NPCBase& npc = stroller(near_side);
    npc.set_global_position({0, 0.2f, 0});
    until([&] { return npc.is_in_state("Wait"); }, 10.0);
    ASSERT_TRUE(npc.is_in_state("Wait"));
    EXPECT_EQ(npc.wait_reason(), "crossing");
    ASSERT_TRUE(npc.route.cross_from && npc.route.cross_to);
    EXPECT_EQ(*npc.route.cross_to, far_side.front());
    const double waited = until([&] { return !npc.is_in_state("Wait"); }, 10.0);
    EXPECT_GE(waited, 2.0 - TICK);
    EXPECT_LE(waited, 6.0 + TICK);
    EXPECT_TRUE(npc.is_in_state("Stroll"));
    EXPECT_EQ(npc.wait_reason(), "");
    // Across: the height at each tick against the distance from the near kerb.
    float lowest = 1.0f, highest = 0.0f, at_step = -1.0f;
    const glm::vec3 kerb = *npc.route.cross_from;
    while (npc.route.cross_to) {
        run(TICK);
        const glm::vec3 p = npc.global_position();
        const float d = ground_distance(kerb, p);
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
        if (at_step < 0.0f && d >= 0.3f) at_step = p.y;
        ASSERT_LT(d, 8.2f);
    }
    EXPECT_NEAR(lowest, 0.0f, 1e-4f);          // on the road between the kerbs
    EXPECT_LE(highest, 0.2f + 1e-4f);          // never above the kerb line
    EXPECT_NEAR(at_step, 0.1f, 0.01f);         // halfway down the step
    // On along the far sidewalk, back at kerb height.
    run(1.0);
    EXPECT_TRUE(npc.is_in_state("Stroll"));
    EXPECT_EQ(npc.route.pts, far_side);
    EXPECT_NEAR(npc.global_position().y, 0.2f, 1e-4f);
    EXPECT_GT(npc.global_position().x, 10.5f);
}

TEST_F(WalkingTest, AWalkerCrossingInFrontOfAHeldBusStepsBackThenGetsAcross) {
    // The crossing above, 8 m from kerb to kerb along +z; a bus stands on the street's middle
    // line (z = 4) beside it, held for a while already. Like the bus network, it asks the walker
    // to step aside 2.4 m whenever it has been held 3 s and the walker stands within 2 m of its
    // line (its path bends that way); once the walker has come, a tick with it out of the way
    // lets the bus move, which starts its held time again. The step on a crossing goes back
    // towards the near kerb.
    const Polyline near_side = {{0, 0.2f, 0}, {10, 0.2f, 0}};
    const Polyline far_side = {{10, 0.2f, 8}, {30, 0.2f, 8}};
    SidewalkNetwork::register_lines(1, {near_side, far_side});
    engine::Node3D bus("Bus");
    bus.set_transform({engine::Transform3D::yaw_basis(std::numbers::pi_v<float> / 2.0f), {16.0f, 0.0f, 4.0f}});
    NPCBase& npc = stroller(near_side);
    npc.set_global_position({0, 0.2f, 0});
    until([&] { return npc.is_in_state("Wait"); }, 10.0);
    until([&] { return !npc.is_in_state("Wait"); }, 10.0);
    ASSERT_TRUE(npc.is_in_state("Stroll") && npc.route.cross_to);
    double held = 10.0;
    bool entered = false;  // the walker has come into the bus's way: until then others hold it
    int asked = 0;
    float first_step_end = -1.0f;  // m from the bus's line where the first step aside ended
    const double took = until(
        [&] {
            const float off = std::abs(npc.global_position().z - 4.0f);
            if (asked > 0 && first_step_end < 0.0f && npc.dodge_left() == 0.0) first_step_end = off;
            if (off >= 2.0f) {
                if (entered) held = 0.0;
            } else if (entered = true; (held += TICK) >= 3.0 && npc.dodge_left() == 0.0) {
                npc.dodge(bus, 2.4);
                ++asked;
            }
            return !npc.route.cross_to;
        },
        30.0);
    EXPECT_GT(asked, 0);
    EXPECT_NEAR(first_step_end, 2.4f, 0.05f);
    EXPECT_LT(took, 30.0) << "still on the crossing at z = " << npc.global_position().z;
    EXPECT_GT(npc.global_position().z, 7.8f);
}

TEST_F(WalkingTest, EachWaitReasonLastsItsOwnTime) {
    struct Case {
        const char* reason;
        double lo, hi;   // s
    };
    const double forever = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{"crossing", 2, 6}, Case{"pause", 3, 12}, Case{"mission", 2, 6}, Case{"", 2, 6},
                          Case{"group", 45, 150}, Case{"talk", 15, 45}, Case{"seat", forever, forever},
                          Case{"ride", forever, forever}}) {
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            NPCBase& npc = stand(0, 0);
            npc.rng.seed(seed);
            npc.set_wait_reason(c.reason);
            npc.change_state("Wait");
            const double held = until([&] { return !npc.is_in_state("Wait"); }, 160.0);
            if (std::isinf(c.lo)) {
                EXPECT_TRUE(npc.is_in_state("Wait")) << c.reason;
            } else {
                EXPECT_GE(held, c.lo - TICK) << c.reason;
                EXPECT_LE(held, c.hi + TICK) << c.reason;
                EXPECT_TRUE(npc.is_in_state("Idle")) << c.reason;  // no route to walk on
                EXPECT_EQ(npc.wait_reason(), "") << c.reason;
            }
            bodies.pop_back();
            npc.queue_free();
        }
    }
}

TEST_F(WalkingTest, AGroupMemberFacesTheCentreAndForgetsItWhenItLeaves) {
    NPCBase& npc = stand(0, 0);
    npc.group_center = {3, 0, 0};
    npc.set_wait_reason("group");
    npc.change_state("Wait");
    const glm::vec3 forward = -npc.global_transform().basis[2];
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
    npc.change_state("Idle");
    EXPECT_FALSE(std::isfinite(npc.group_center.x));
}

TEST_F(WalkingTest, ATalkingPairStandsInAVAndLeavesTogetherSideBySide) {
    const Polyline street = {{0, 0, 0}, {60, 0, 0}};
    NPCBase& a = stand(5, -0.4f);
    NPCBase& b = stand(5, 0.4f);
    for (NPCBase* n : {&a, &b}) {
        n->start_route(street, 0, 1);
        n->change_state("Idle");
    }
    a.lane = 0.4;
    b.lane = -0.4;
    a.stroll_speed = 1.2;
    a.partner = engine::ObjectRef<NPCBase>(&b);
    b.partner = engine::ObjectRef<NPCBase>(&a);
    a.rng.seed(4);
    b.rng.seed(5);
    for (NPCBase* n : {&a, &b}) {
        n->set_wait_reason("talk");
        n->change_state("Wait");
    }
    // Each faces the other, 25° aside, in opposite senses.
    const auto yaw_to_other = [](const NPCBase& self, const NPCBase& other) {
        const glm::vec3 f = -self.global_transform().basis[2];
        const glm::vec3 to = other.global_position() - self.global_position();
        return std::remainder(std::atan2(f.x, f.z) - std::atan2(to.x, to.z), 2.0 * 3.14159265358979);
    };
    const double aside = NpcWaitState::TALK_TURN * 3.14159265358979 / 180.0;
    EXPECT_NEAR(std::abs(yaw_to_other(a, b)), aside, 1e-3);
    EXPECT_NEAR(yaw_to_other(a, b), -yaw_to_other(b, a), 1e-3);
    until([&] { return !a.is_in_state("Wait") || !b.is_in_state("Wait"); }, 50.0);
    run(TICK);
    EXPECT_TRUE(a.is_in_state("Stroll"));
    EXPECT_TRUE(b.is_in_state("Stroll"));
    run(4.0);
    EXPECT_NEAR(ground_distance(a.global_position(), b.global_position()), 0.8f, 0.05f);
    EXPECT_DOUBLE_EQ(a.stroll_speed, b.stroll_speed);
    EXPECT_NEAR(a.ground_speed(), 1.2, 0.01);
    EXPECT_NEAR(b.ground_speed(), 1.2, 0.01);
}

TEST_F(WalkingTest, AnEscapeRunsItsPointsThenWalksOnFromTheNearestSegment) {
    const Polyline walk = {{0, 0, 10}, {10, 0, 10}, {20, 0, 10}, {30, 0, 10}};
    NPCBase& npc = stand(0, 0);
    npc.body_scale = 0.5;  // a child runs at half speed
    EscapeContinuation then;
    then.pts = walk;
    then.index = 0;
    then.dir = 1;
    npc.run_away({{4, 0, 0}, {12, 0.3f, 8}}, then, std::nullopt);
    ASSERT_TRUE(npc.is_in_state("Escape"));
    run(1.0);
    EXPECT_NEAR(ground_distance(npc.global_position(), {0, 0, 0}), 2.0f, 0.05f);
    EXPECT_EQ(npc.ground_speed(), 0.0f);
    until([&] { return !npc.is_in_state("Escape"); }, 10.0);
    EXPECT_TRUE(npc.escape.empty());
    ASSERT_TRUE(npc.is_in_state("Stroll"));
    EXPECT_EQ(npc.route.pts, walk);
    EXPECT_EQ(npc.route.i, 2);  // from segment 1, the nearest to (12, 8)
    // Without a walk to resume it idles.
    NPCBase& lone = stand(0, 5);
    lone.run_away({{1, 0, 5}}, std::nullopt, std::nullopt);
    run(1.0);
    EXPECT_TRUE(lone.is_in_state("Idle"));
    EXPECT_FALSE(lone.on_route);
    EXPECT_TRUE(lone.escape.empty());
}

TEST_F(WalkingTest, AStrollOrEscapeWithNothingToWalkIdles) {
    for (const char* state : {"Stroll", "Escape"}) {
        NPCBase& npc = stand(0, 0);
        npc.change_state(state);
        run(TICK);
        EXPECT_TRUE(npc.is_in_state("Idle")) << state;
        EXPECT_FALSE(npc.on_route) << state;
    }
}

TEST_F(WalkingTest, AFlightWithNoPlayerRunsFiveSecondsOneWay) {
    NPCBase& npc = stand(0, 0);
    npc.change_state("Fleeing");
    const glm::vec3 target = npc.target_position();
    EXPECT_NEAR(ground_distance(target, {0, 0, 0}), 30.0f, 1e-3f);
    const double ran = until([&] { return !npc.is_in_state("Fleeing"); }, 10.0);
    EXPECT_NEAR(ran, 5.0, 2 * TICK);
    EXPECT_TRUE(npc.is_in_state("Idle"));
    const glm::vec3 p = npc.global_position();
    EXPECT_NEAR(ground_distance(p, {0, 0, 0}), 25.0f, 0.3f);
    EXPECT_NEAR(ground_distance(p, target), 5.0f, 0.3f);
}

TEST_F(WalkingTest, AWalkerBlockedByAWallGivesUp) {
    engine::physics::BodySettings wall;
    wall.pose.position = glm::vec3(3.0f, 1.0f, 0.0f);
    wall.shapes.push_back({engine::physics::Shape::box(glm::vec3(0.2f, 1.0f, 20.0f)), {}, "mur", false});
    const engine::physics::BodyHandle h = physics.create_body(wall);
    NPCBase& npc = stand(0, 0);
    npc.set_target_position({20, 0, 0});
    npc.change_state("Walking");
    run(3.0);
    EXPECT_TRUE(npc.is_in_state("Walking"));  // not before three seconds against the wall
    run(1.5);
    EXPECT_TRUE(npc.is_in_state("Idle"));
    EXPECT_LT(npc.global_position().x, 3.0f);
    // In the open it walks on to its target.
    physics.remove_body(h);
    NPCBase& free = stand(0, 10);
    free.set_target_position({20, 0, 10});
    free.change_state("Walking");
    run(6.0);
    EXPECT_TRUE(free.is_in_state("Walking"));
    EXPECT_GT(free.global_position().x, 14.0f);
}

}  // namespace
}  // namespace game
