// The swim model, the quay-edge search over small hand-made water pieces, the exit plans and
// the rule of which edges a swimmer leaves by alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "src/player/swim_motion.h"
#include "src/player/water_exit_rule.h"

namespace {

using game::QuayAccess;
using game::QuayEdge;
using game::SwimExitPlan;
using game::SwimMotion;
using game::WaterExitRule;
using game::WaterPiece;
using game::WaterPieces;

// Water height that the pools, edges and model checks below share. Heights in the edge and plan
// tests are measured from it, so an edge at 3.8 stands 0.8 m above the water.
constexpr double LEVEL = 3.0;
constexpr float DEG = 3.14159265f / 180.0f;

// Two kinds of shore: ground at 7.5 is 4.5 m above the water, ground at 3.2 only 0.2 m. The wall
// functions take the higher of the ground and level + 0.3, so the quay's wall stays at 7.5 while
// the low one is raised from 3.2 to 3.3.
double quay_ground(glm::dvec2) { return 7.5; }
double low_ground(glm::dvec2) { return LEVEL + 0.2; }
double quay_wall(glm::dvec2 p, glm::dvec2, double level) { return std::max(quay_ground(p), level + 0.3); }
double low_wall(glm::dvec2 p, glm::dvec2, double level) { return std::max(low_ground(p), level + 0.3); }

// A rectangle of water (tile-local metres) that is a polygon of its own.
WaterPiece pool(glm::dvec2 lo, glm::dvec2 hi) {
    WaterPiece p;
    p.polygon = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    // The ring list and the bounds are both derived from the polygon, so it has to be filled
    // first.
    p.rings = std::make_shared<const game::RingList>(game::RingList{p.polygon});
    p.rect = engine::geom::bounds_of(p.polygon).grown(0.01);
    p.level = LEVEL;
    p.depth = 3.0;
    return p;
}

// Takes plain function pointers, so a test picks its shore by naming a ground and its matching
// wall; the pair must belong together for the expected tops to hold.
game::EdgeGround ground(double (*fn)(glm::dvec2), double (*wall)(glm::dvec2, glm::dvec2, double)) {
    game::EdgeGround g;
    g.wall_top = wall;
    g.base = fn;
    g.tile_size = 400.0;
    return g;
}

struct EdgeCase {
    const char* name;
    glm::dvec3 pos;
    glm::dvec3 dir;
    double reach;
    bool two_pools;  // a second pool meets the first along z = 100
    bool found;
    double distance;  // m
    double edge_z;    // world z of the point
};

// The shore is the first outline ahead that is not shared with another piece. From z = 150 heading
// north, one pool ends at z = 100, 50 m away: a reach of 80 finds it, a reach of 40 does not. With
// the second pool z = 100 is open water and the shore moves to z = 0, 150 m away. A direction that
// is almost vertical gives no edge, and a swimmer 0.2 m outside the water still gets the edge just
// behind him.
TEST(QuayEdgeSearch, FindsTheShoreAheadWithinReach) {
    const EdgeCase cases[] = {
        {"au nord", {150, LEVEL, 150}, {0, 0, -1}, 80.0, false, true, 50.0, 100.0},
        {"hors de portée", {150, LEVEL, 150}, {0, 0, -1}, 40.0, false, false, 0.0, 0.0},
        {"sans direction au sol", {150, LEVEL, 150}, {0, 1, 0.005}, 80.0, false, false, 0.0, 0.0},
        {"juste hors de l'eau", {150, LEVEL, 99.8}, {0, 0, -1}, 6.0, false, true, 0.2, 100.0},
        {"deux eaux qui se touchent", {150, LEVEL, 150}, {0, 0, -1}, 200.0, true, true, 150.0, 0.0},
        {"deux eaux, portée courte", {150, LEVEL, 150}, {0, 0, -1}, 80.0, true, false, 0.0, 0.0},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The tile origin passed below is zero, so the pool's local metres are world metres here.
        WaterPieces pieces{pool({100, 100}, {200, 200})};
        if (c.two_pools) pieces.push_back(pool({100, 0}, {200, 100}));
        const std::optional<QuayEdge> edge =
            SwimMotion::find_edge_in(pieces, {0.0, 0.0}, ground(&quay_ground, &quay_wall), c.pos, c.dir, c.reach);
        ASSERT_EQ(edge.has_value(), c.found);
        // Rows without an edge stop here, so their distance and edge_z are mere placeholders.
        if (!edge) continue;
        EXPECT_NEAR(edge->distance, c.distance, 1e-6);
        EXPECT_NEAR(edge->point.z, c.edge_z, 1e-6);
        // The normal points back into the water the swimmer is in.
        EXPECT_NEAR(glm::dot(edge->normal, glm::normalize(glm::dvec3(c.dir.x, 0, c.dir.z))), -1.0, 1e-9);
        // The ground at 7.5 is above the wall's least height of 3.3, so it sets the top, and the
        // point lies at that height rather than at the water.
        EXPECT_DOUBLE_EQ(edge->top, 7.5);
        EXPECT_DOUBLE_EQ(edge->point.y, edge->top);
        EXPECT_DOUBLE_EQ(edge->level, LEVEL);
    }
}

TEST(QuayEdgeSearch, WallTopKeepsTheLeastHeightOverTheWater) {
    const WaterPieces pieces{pool({100, 100}, {200, 200})};
    // A tile origin away from zero checks the conversion both ways: world (550, 950) is local
    // (150, 150), the edge is hit at local z = 100, and the result must come back as world z =
    // 900.
    const std::optional<QuayEdge> edge =
        SwimMotion::find_edge_in(pieces, {400.0, 800.0}, ground(&low_ground, &low_wall), {550, LEVEL, 950}, {0, 0, -1}, 80.0);
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->wall_top, LEVEL + 0.3, 1e-9);  // ground at +0.2 is raised to the wall's least height
    EXPECT_NEAR(edge->top, LEVEL + 0.3, 1e-9);
    EXPECT_NEAR(edge->point.x, 550.0, 1e-9);
    EXPECT_NEAR(edge->point.z, 900.0, 1e-9);
}

struct PlanCase {
    double height;  // m of the edge above the water
    SwimExitPlan::Kind kind;
    double stand_in;  // m inland of the edge
};

// The limit of 0.35 m belongs to wading. In doubles, 3.35 - 3.0 comes out a hair above 0.35, so
// the second row also demands that the plan tolerates rounding when it compares top and level.
TEST(SwimExitPlan, WadesLowEdgesAndHoistsOverHigherOnes) {
    const PlanCase cases[] = {
        {0.2, SwimExitPlan::Kind::WADE, 0.8},
        {0.35, SwimExitPlan::Kind::WADE, 0.8},
        {0.36, SwimExitPlan::Kind::HOIST, 0.45},
        {0.8, SwimExitPlan::Kind::HOIST, 0.45},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.height);
        QuayEdge edge;
        edge.level = LEVEL;
        edge.top = LEVEL + c.height;
        edge.point = {10.0, edge.top, 20.0};
        // The normal points to the water, so inland is -z: wading stands at z = 20 - 0.8 = 19.2,
        // hoisting at 20 - 0.45 = 19.55.
        edge.normal = {0.0, 0.0, 1.0};  // the water lies to the south
        const SwimExitPlan plan = SwimMotion::plan_exit(game::SwimPoses{}, edge);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_NEAR(plan.stand.z, 20.0 - c.stand_in, 1e-6);
        EXPECT_NEAR(plan.stand.y, edge.top, 1e-6);
        // Facing north, onto the land.
        EXPECT_NEAR(plan.yaw, 0.0, 1e-9);
    }
}

// Pins the body heights of a hoist in numbers: with the edge at 3.8 the hang is at 3.8 - 1.73 =
// 2.07, while the water and reach heights, 1.35 and 1.5, depend on the level alone.
TEST(SwimExitPlan, HangsOffTheWallWithTheDefaultPoses) {
    QuayEdge edge;
    edge.level = LEVEL;
    edge.top = LEVEL + 0.8;
    edge.point = {0.0, edge.top, 0.0};
    edge.normal = {1.0, 0.0, 0.0};
    const SwimExitPlan plan = SwimMotion::plan_exit(game::SwimPoses{}, edge);
    ASSERT_EQ(plan.kind, SwimExitPlan::Kind::HOIST);
    EXPECT_NEAR(plan.hang.x, 0.5, 1e-6);          // 0.5 m off the wall, over the water
    EXPECT_NEAR(plan.hang.y, edge.top - 1.73, 1e-6);
    EXPECT_NEAR(plan.water_y, LEVEL - 1.65, 1e-6);
    EXPECT_NEAR(plan.reach_y, LEVEL - 1.5, 1e-6);
    // From the reach to the hang is 2.07 - 1.5 = 0.57 m; the figure grows with the edge's height,
    // since only the hang follows the top.
    EXPECT_NEAR(plan.hang.y - plan.reach_y, 0.57, 1e-6);
    EXPECT_NEAR(plan.yaw, std::atan2(1.0, 0.0), 1e-9);  // facing -x
}

// Both limits are inclusive, 0.35 for wading and 0.8 for hoisting. The second check ties
// can_leave_alone() to the kind, so the two cannot drift apart.
TEST(WaterExitRule, KindsByEdgeHeight) {
    const struct {
        double h;
        std::string_view kind;
    } cases[] = {{0.0, "wade"}, {0.35, "wade"}, {0.36, "hoist"}, {0.8, "hoist"}, {0.81, "too_high"}, {4.5, "too_high"}};
    for (const auto& c : cases) {
        EXPECT_EQ(WaterExitRule::kind(c.h), c.kind) << c.h;
        EXPECT_EQ(WaterExitRule::can_leave_alone(c.h), c.kind != "too_high") << c.h;
    }
}

TEST(WaterExitRule, NearestAccessKeepsTheFirstOfEquals) {
    std::vector<QuayAccess> accesses(3);
    accesses[0].point = {10, 0, 0};
    // Counting its height it would be about 11.2 m away; in the ground plane it ties at 10 with
    // the first.
    accesses[1].point = {0, 5, -10};  // as near in the ground plane, later
    accesses[1].kind = QuayAccess::Kind::BANK;
    accesses[2].point = {30, 0, 0};
    const auto near = WaterExitRule::nearest_access(accesses, {0, 0, 0});
    ASSERT_TRUE(near);
    EXPECT_DOUBLE_EQ(near->distance, 10.0);
    // The first access keeps its default kind, so LADDER here tells which of the two equals came
    // back.
    EXPECT_EQ(near->access.kind, QuayAccess::Kind::LADDER);
    EXPECT_FALSE(WaterExitRule::nearest_access({}, {0, 0, 0}));
}

// Starts 1 m under the rest height and runs 15 s, with the peak taken from the last 5 s only, once
// the rise has died down. Command 1 is "jump", 0 nothing and -1 diving.
TEST(SwimModel, SettlesAtTheRestHeightAndHoldsThereWithJump) {
    for (int command : {0, 1}) {
        SCOPED_TRACE(command);
        float offset = -1.0f;
        float vy = 0.0f;
        float highest = -1.0f;  // over the last five seconds
        for (int i = 0; i < 900; ++i) {
            // The velocity is updated before the offset that uses it; the model reads both back on
            // the next step, so the order is part of what is tested.
            vy = SwimMotion::vertical_velocity(offset, vy, command, 1.0f / 60.0f);
            offset += vy / 60.0f;
            if (i >= 600) highest = std::max(highest, offset);
        }
        EXPECT_NEAR(offset, 0.0f, 0.02f);
        // "jump" at the surface never lifts the swimmer out.
        EXPECT_LT(highest, 0.05f);
        if (command == 0) {
            EXPECT_NEAR(vy, 0.0f, 0.01f);
        }
    }
    // Diving, with or without "jump" held too ("crouch" wins).
    EXPECT_LT(SwimMotion::vertical_velocity(0.0f, 0.0f, -1, 0.1f), -1.0f);
}

// The angle flattens from 62 to 28 and 22 degrees as the first argument grows. The third steepens
// it to 85 at -4, but -1 still leaves 62, so a slow sink does not tip the body.
TEST(SwimModel, BodyAngleTargets) {
    EXPECT_NEAR(SwimMotion::target_angle(0.0f, false, 0.0f), 62.0f * DEG, 1e-4f);
    EXPECT_NEAR(SwimMotion::target_angle(1.0f, false, 0.0f), 28.0f * DEG, 1e-4f);
    EXPECT_NEAR(SwimMotion::target_angle(2.0f, true, 0.0f), 22.0f * DEG, 1e-4f);
    EXPECT_NEAR(SwimMotion::target_angle(0.0f, false, -4.0f), 85.0f * DEG, 1e-4f);
    EXPECT_NEAR(SwimMotion::target_angle(0.0f, false, -1.0f), 62.0f * DEG, 1e-4f);
}

TEST(SwimModel, NeckSitsOverTheWaterAtEveryAngle) {
    const game::SwimPoses poses;
    for (float deg : {22.0f, 28.0f, 62.0f, 90.0f}) {
        const float angle = deg * DEG;
        const double origin = SwimMotion::swim_origin_y(LEVEL, poses, angle);
        // The poses are already tilted by their own angle, so the model turns only by the
        // difference. The origin height must make up for how far that turn moves the neck.
        const engine::Transform3D model = SwimMotion::model_transform({}, angle - poses.angle, 0.0f, 0.0f);
        EXPECT_NEAR(origin + model.xform(poses.neck).y, LEVEL + SwimMotion::NECK_ABOVE, 1e-4) << deg;
    }
}

TEST(SwimModel, ModelTurnsAboutThePivot) {
    engine::Transform3D base;
    base.origin = {0.0f, 0.1f, 0.0f};
    const engine::Transform3D same = SwimMotion::model_transform(base, 0.0f, 0.0f, 0.0f);
    // With no turn and no lift the base must come back exactly, hence the comparison without a
    // tolerance.
    EXPECT_EQ(same.origin, base.origin);
    const engine::Transform3D up = SwimMotion::model_transform({}, 0.5f, 0.0f, 0.2f);
    // The pivot stays (raised by the lift); a positive pitch raises the front.
    const glm::vec3 pivot = up.xform(SwimMotion::PIVOT);
    EXPECT_NEAR(pivot.y, SwimMotion::PIVOT.y + 0.2f, 1e-5f);
    EXPECT_GT(up.xform(SwimMotion::PIVOT + glm::vec3(0, 0, -1)).y, pivot.y);
}

// Strength is the fall speed divided by 8, held at 1.5 from 12 m/s up: 2.6 gives 0.325, and 30
// gives 1.5 rather than 3.75.
TEST(Splash, StrengthFollowsTheFallSpeed) {
    EXPECT_FLOAT_EQ(SwimMotion::splash_strength(2.4f), 0.3f);
    EXPECT_FLOAT_EQ(SwimMotion::splash_strength(2.6f), 0.325f);
    EXPECT_FLOAT_EQ(SwimMotion::splash_strength(12.0f), 1.5f);
    EXPECT_FLOAT_EQ(SwimMotion::splash_strength(30.0f), 1.5f);
}

}  // namespace
