/*
 * Checks the points LanePath lays along a chain of graph edges, and its test for turns too tight
 * to drive. The fixture builds a small road graph, and lane() runs LanePath::along over chosen
 * edges with one width for all of them. The tight-turn test needs no graph: bend() draws its lines
 * directly.
 */
#include "src/traffic/lane_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/src/traffic/road_fixture.h"

namespace game {
namespace {

// An infinite width sets no limit, so the lane keeps its full offset.
constexpr double UNKNOWN = std::numeric_limits<double>::infinity();

// Two-way streets with one 3.5 m lane each way: lane 0 runs 1.75 m right of the centre line.
// A crossroads at (100, 0); a lone street from (300, 50) to (400, 50).
class LanePathTest : public RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        const int a = file.node(0, 0), b = file.node(100, 0), c = file.node(100, 100);
        const int d = file.node(300, 50), e = file.node(400, 50), f = file.node(100, -100), g = file.node(200, 0);
        file.row({.a = a, .b = b, .cm = 350});
        file.row({.a = b, .b = c, .cm = 350});
        // A crossroads at b, wide enough for a junction curve.
        file.row({.a = b, .b = f, .cm = 350});
        file.row({.a = b, .b = g, .cm = 350});
        file.row({.a = d, .b = e, .cm = 350});
        graph = build(file);
        ab = edge({0, 0}, {100, 0});
        bc = edge({100, 0}, {100, 100});
        de = edge({300, 50}, {400, 50});
    }
    // s0 is measured on the first edge and s1 on the last, so {ab, de} from 10 to 50 ends 50 m
    // into de.
    [[nodiscard]] std::vector<glm::vec2> lane(std::vector<int> edges, float s0, float s1, double width = UNKNOWN) const {
        return LanePath::along(*graph, edges, s0, s1, [width](int) { return width; });
    }

    RoadFile file;
    int ab = -1, bc = -1, de = -1;
};

TEST_F(LanePathTest, OneEdgeGivesLanePointsTwoMetresApart) {
    ASSERT_GE(ab, 0);
    const std::vector<glm::vec2> pts = lane({ab}, 10.0F, 30.0F);
    // 20 m in 2 m steps makes 10 gaps, hence 11 points with both ends included.
    ASSERT_EQ(pts.size(), 11U);
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].x, 10.0F + 2.0F * static_cast<float>(i), 1e-3F);
        EXPECT_NEAR(pts[i].y, 1.75F, 1e-3F);   // to the right of travel toward +x is +z
    }
}

TEST_F(LanePathTest, TheLaneKeepsACarInsideTheDrawnRoad) {
    struct Case {
        double width;
        float offset;
    };
    // The expected offsets fit half the width less 1.1 m, held between 0 and 1.75: 5.0 gives 2.5 -
    // 1.1 = 1.4, 8.0 gives 2.9 and so stays at 1.75, and 1.5 falls below zero and gives 0.
    for (const Case& c : {Case{UNKNOWN, 1.75F}, Case{8.0, 1.75F}, Case{5.0, 1.4F}, Case{1.5, 0.0F}}) {
        const std::vector<glm::vec2> pts = lane({ab}, 10.0F, 30.0F, c.width);
        ASSERT_FALSE(pts.empty());
        EXPECT_NEAR(pts.front().y, c.offset, 1e-3F) << c.width;
    }
}

TEST_F(LanePathTest, AnEmptySpanGivesOnePointAtItsMiddle) {
    // A reversed span counts as empty too: 30 to 20 gives its middle, 25.
    for (const auto [s0, s1, at] : {std::array<float, 3>{20.0F, 20.0F, 20.0F}, std::array<float, 3>{30.0F, 20.0F, 25.0F}}) {
        const std::vector<glm::vec2> pts = lane({ab}, s0, s1);
        ASSERT_EQ(pts.size(), 1U);
        EXPECT_NEAR(pts.front().x, at, 1e-3F);
    }
}

TEST_F(LanePathTest, EdgesWithoutAMoveJoinStraightAndAMoveAddsItsCurve) {
    const std::vector<glm::vec2> straight = lane({ab, de}, 10.0F, 50.0F);
    // The first point past the first edge is already on the second one.
    size_t k = 0;
    while (k < straight.size() && straight[k].x <= 100.0F) ++k;
    ASSERT_LT(k, straight.size());
    // de runs toward +x at z = 50, so its lane lies at 50 + 1.75.
    EXPECT_NEAR(straight[k].y, 51.75F, 1e-3F);
    EXPECT_GE(straight[k].x, 300.0F);

    const std::vector<glm::vec2> turn = lane({ab, bc}, 10.0F, 50.0F);
    const int move = graph->move_between_id(ab, bc);
    // Without a move between the two edges there would be no curve to look for.
    ASSERT_GE(move, 0);
    bool on_curve = false;
    for (size_t i = 1; i < turn.size(); ++i) {
        const float gap = glm::length(turn[i] - turn[i - 1]);
        // Bounds on both sides catch doubled points and jumps where lane and curve meet.
        EXPECT_GT(gap, 1.0F);
        EXPECT_LT(gap, 4.0F);
        // A point off both straight lanes lies on the junction curve.
        on_curve = on_curve || (std::abs(turn[i].y - 1.75F) > 0.05F && std::abs(turn[i].x - 98.25F) > 0.05F);
    }
    EXPECT_TRUE(on_curve);
}

// A straight run-in, an arc turning `angle` over `arc` metres, a straight run-out.
std::vector<glm::vec2> bend(double angle, double arc) {
    // The line starts toward +y and bends toward +x on a circle centred at (r, 0). The angle must
    // not be zero, since r divides by it.
    std::vector<glm::vec2> pts;
    for (int i = -5; i <= 0; ++i) pts.emplace_back(0.0F, static_cast<float>(i));
    const double r = arc / angle;
    // Rounding up keeps each arc step at 0.5 m or less: 5 m gives 10 steps.
    const int n = static_cast<int>(std::ceil(arc / 0.5));
    for (int i = 1; i <= n; ++i) {
        const double a = angle * i / n;
        pts.emplace_back(static_cast<float>(r - r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    const glm::vec2 end = pts.back();
    // The tangent at the arc's end, so the run-out adds no corner of its own.
    const glm::vec2 dir(static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle)));
    for (int i = 1; i <= 5; ++i) pts.push_back(end + dir * static_cast<float>(i));
    return pts;
}

TEST(LanePathTurns, OnlyATurnPackedIntoSixMetresIsTooTight) {
    const double deg = std::numbers::pi / 180.0;
    EXPECT_TRUE(LanePath::has_tight_turn(bend(125.0 * deg, 5.0)));
    // Spread over 12 m, any 6 m of the arc turns only about 62.5 degrees.
    EXPECT_FALSE(LanePath::has_tight_turn(bend(125.0 * deg, 12.0)));
    // All 90 degrees fit within 6 m and still pass, so the limit lies between 90 and 125.
    EXPECT_FALSE(LanePath::has_tight_turn(bend(90.0 * deg, 3.0)));
    // Two points make one segment, which has no turn to measure.
    EXPECT_FALSE(LanePath::has_tight_turn(std::vector<glm::vec2>{{0, 0}, {0, 1}}));
}

}  // namespace
}  // namespace game
