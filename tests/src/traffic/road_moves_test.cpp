#include <cmath>

#include "src/traffic/road_graph.h"
#include "tests/src/traffic/road_fixture.h"

namespace game {
namespace {

class RoadMovesTest : public RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        graph = build(Town().file);  // after the fixture has set the world's reference
    }
    // The move from the edge a->b to the edge b->c, by junction positions; -1 when none.
    int move(glm::vec2 a, glm::vec2 b, glm::vec2 c) const {
        const int in = edge(a, b), out = edge(b, c);
        return in < 0 || out < 0 ? -1 : graph->move_between_id(in, out);
    }
};

constexpr glm::vec2 C{0, 0}, N{0, -100}, S{0, 100}, W{-100, 0}, E{100, 0}, D{200, 0};

TEST_F(RoadMovesTest, OnlyADeadEndHasAUTurn) {
    const int n = at(D.x, D.y);
    ASSERT_EQ(graph->node_moves(n).size(), 1U);
    const int m = graph->node_moves(n)[0];
    EXPECT_EQ(graph->m_turn(m), 2);
    EXPECT_EQ(graph->m_to(m), graph->e_reverse(graph->m_from(m)));
    // The control point stands 6 m beyond the middle of the curve's ends, along the way in.
    const glm::vec2 mid = (graph->m_p0(m) + graph->m_p2(m)) * 0.5F;
    EXPECT_NEAR(graph->m_p1(m).x - mid.x, 6.0F, 1e-3F);
    EXPECT_NEAR(graph->m_p1(m).y - mid.y, 0.0F, 1e-3F);

    for (int c : graph->node_moves(at(0, 0))) {
        EXPECT_NE(graph->m_turn(c), 2);
        EXPECT_NE(graph->m_to(c), graph->e_reverse(graph->m_from(c)));
    }
    EXPECT_EQ(graph->node_moves(at(0, 0)).size(), 12U);  // four ways in, three ways out each
}

TEST_F(RoadMovesTest, TurnsAtTheCrossroads) {
    // Heading south from N, west is on the right.
    EXPECT_EQ(graph->m_turn(move(N, C, W)), 1);
    EXPECT_EQ(graph->m_turn(move(N, C, E)), -1);
    EXPECT_EQ(graph->m_turn(move(N, C, S)), 0);
    EXPECT_EQ(graph->m_turn(move(E, C, N)), 1);
}

TEST_F(RoadMovesTest, TurnThresholdsAtHalfARadian) {
    struct Case {
        float angle;  // rad toward the right
        int turn;
    };
    for (const Case c : {Case{0.4F, 0}, Case{0.6F, 1}, Case{-0.6F, -1}}) {
        SCOPED_TRACE(c.angle);
        RoadFile f;
        const int a = f.node(-50, 0), b = f.node(0, 0);
        const int o = f.node(50.0 * std::cos(c.angle), 50.0 * std::sin(c.angle));
        f.row({.a = a, .b = b, .fwd = 1, .bwd = 0});
        f.row({.a = b, .b = o, .fwd = 1, .bwd = 0});
        const auto g = build(f);
        ASSERT_EQ(g->move_count(), 1);
        EXPECT_EQ(g->m_turn(0), c.turn);
        EXPECT_TRUE(g->m_conflicts(0).empty());  // a pass-through junction
    }
}

TEST_F(RoadMovesTest, ConflictsInsideTheCrossroads) {
    // Straight across each other.
    EXPECT_TRUE(graph->conflict(move(N, C, S), move(W, C, E)));
    EXPECT_TRUE(graph->conflict(move(W, C, E), move(N, C, S)));
    // Out of one single-lane edge: never.
    EXPECT_FALSE(graph->conflict(move(N, C, S), move(N, C, W)));
    EXPECT_FALSE(graph->conflict(move(N, C, E), move(N, C, W)));
    // Into the same edge: always.
    EXPECT_TRUE(graph->conflict(move(N, C, E), move(S, C, E)));
    // Two right turns from opposite corners keep apart.
    EXPECT_FALSE(graph->conflict(move(N, C, W), move(S, C, E)));
}

TEST_F(RoadMovesTest, AMoveAndItsWayBackConflictOnlyWhereTheyTurn) {
    // A crossroads of two-way streets with lanes of 2.9 m, 2.0 m or 3.5 m: the two lanes of a
    // street, and so a move and the same move back, may lie less than the conflict distance apart.
    for (const double cm : {290.0, 200.0, 350.0}) {
        SCOPED_TRACE(cm);
        RoadFile f;
        const int c = f.node(C.x, C.y);
        for (const glm::vec2 arm : {N, S, W, E}) f.row({.a = f.node(arm.x, arm.y), .b = c, .cm = cm});
        graph = build(f);
        // Straight on, each keeps to its side of the street.
        EXPECT_FALSE(graph->conflict(move(W, C, E), move(E, C, W)));
        // A right turn and the left turn back round the same corner: each body cuts its turn, the
        // left turn's nose into the rear of the right turn at the mouth of the street it left.
        EXPECT_TRUE(graph->conflict(move(S, C, E), move(E, C, S)));
        // The moves that cross conflict too.
        EXPECT_TRUE(graph->conflict(move(W, C, E), move(S, C, N)));
        EXPECT_TRUE(graph->conflict(move(E, C, S), move(W, C, E)));
    }
}

TEST_F(RoadMovesTest, MovesOutOfAWideEdgeAllConflict) {
    RoadFile f;
    const int a = f.node(-100, 0), b = f.node(0, 0);
    f.row({.a = a, .b = b, .fwd = 2, .bwd = 0});
    f.row({.a = b, .b = f.node(100, 0), .fwd = 1, .bwd = 0});
    f.row({.a = b, .b = f.node(0, 100), .fwd = 1, .bwd = 0});
    const auto g = build(f);
    ASSERT_EQ(g->move_count(), 2);
    EXPECT_TRUE(g->conflict(0, 1));
}

TEST_F(RoadMovesTest, MoveCurvesRunFromTheStopLineToTheNextEdgesStart) {
    const int m = move(N, C, W);
    const int in = graph->m_from(m), out = graph->m_to(m);
    // Lane 0 of N->C is 1.5 m to the right (west) of its centre line, stopping 4 m short of C.
    EXPECT_NEAR(graph->m_p0(m).x, -1.5F, 1e-3F);
    EXPECT_NEAR(graph->m_p0(m).y, -graph->e_trim1(in), 1e-3F);
    // The corner where the two lanes' lines meet.
    EXPECT_NEAR(graph->m_p1(m).x, -1.5F, 1e-3F);
    EXPECT_NEAR(graph->m_p1(m).y, -1.5F, 1e-3F);
    EXPECT_NEAR(graph->m_p2(m).x, -graph->e_trim0(out), 1e-3F);
    EXPECT_NEAR(graph->m_p2(m).y, -1.5F, 1e-3F);
    EXPECT_GT(graph->m_length(m), 2.5F * std::sqrt(2.0F));
    const auto next = graph->e_next_edges(in);
    EXPECT_EQ(next.size(), 3U);
}

TEST_F(RoadMovesTest, CurveHelpers) {
    const glm::vec2 p0{0, 0}, p1{10, 0}, p2{10, 10};
    const glm::vec2 mid = RoadGraph::bezier(p0, p1, p2, 0.5F);
    EXPECT_FLOAT_EQ(mid.x, 7.5F);
    EXPECT_FLOAT_EQ(mid.y, 2.5F);
    const glm::vec2 d = RoadGraph::bezier_dir(p0, p0, p0, 0.5F);
    EXPECT_FLOAT_EQ(d.x, 0.0F);
    EXPECT_FLOAT_EQ(RoadGraph::curve_length(p0, p0, p0), 0.1F);
    EXPECT_NEAR(RoadGraph::curve_length(p0, {5, 0}, {10, 0}), 10.0F, 1e-4F);
}

}  // namespace
}  // namespace game
