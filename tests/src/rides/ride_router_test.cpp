/*
 * Checks route finding over a small town graph: snapping a point to an edge, the cheapest path in
 * seconds, its polyline and its length. Ends can be given as points, which are snapped, or as an
 * edge with a distance along it. Later tests cover delivery of routes from worker threads, the
 * weights behind the search and finding the graph in a scene. Streets in the town are driven at 10
 * m/s, so a cost is a tenth of the metres driven.
 */
#include "src/rides/ride_router.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/node.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "src/traffic/contracts/road_traffic.h"
#include "tests/src/traffic/road_fixture.h"

namespace game {
namespace {

class RideRouterTest : public RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        graph = build(Town().file);
        router = RideRouter::create(graph);
    }
    // Compares with the route's vertices only, to within 1 cm; a point in the middle of a segment
    // is not found.
    [[nodiscard]] static bool passes(const std::vector<glm::vec2>& pts, glm::vec2 p) {
        for (const glm::vec2& q : pts) {
            if (glm::length(q - p) < 0.01F) return true;
        }
        return false;
    }
    std::shared_ptr<RideRouter> router;
};

TEST_F(RideRouterTest, OnOneEdgeTheRouteIsTheStretchBetween) {
    const int nc = edge({0, -100}, {0, 0});
    // The two positions are left at zero because both ends are given as an edge and a distance
    // along it: from 20 m to 70 m is 50 m, so 5 s.
    const auto path = router->find_path({}, {}, nc, 20.0F, nc, 70.0F);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->edges, std::vector<int>{nc});
    EXPECT_NEAR(path->cost, 5.0, 1e-4);
    ASSERT_EQ(path->points.size(), 2U);
    EXPECT_NEAR(path->points[0].y, -80.0F, 1e-3F);
    EXPECT_NEAR(path->points[1].y, -30.0F, 1e-3F);
    EXPECT_NEAR(path->length, 50.0, 1e-3);
}

TEST_F(RideRouterTest, ARouteKeepsOffAOneWayStreetDrivenTheWrongWay) {
    const int one_way = edge({0, 100}, {-100, 0});
    // From beside W-C near W to beside S-C near S: the diagonal runs the other way.
    const auto there = router->find_path({-90, 2}, {2, 90});
    ASSERT_TRUE(there);
    EXPECT_EQ(std::count(there->edges.begin(), there->edges.end(), one_way), 0);
    EXPECT_TRUE(passes(there->points, {0, 0}));
    // The target at x = 2 lies on the side of S-C, which cannot be entered from C, so this route
    // ends on the opposite direction instead.
    EXPECT_NEAR(there->cost, 18.0, 1e-3);  // 90 m + 90 m at 10 m/s
    // Back again the diagonal is the short way.
    const auto back = router->find_path({2, 90}, {-90, 2});
    ASSERT_TRUE(back);
    EXPECT_EQ(std::count(back->edges.begin(), back->edges.end(), one_way), 1);
    // 10 m to S, 141.4 m of diagonal and 10 m from W come to 16.1 s, against 18 s through the
    // centre.
    EXPECT_NEAR(back->cost, (10.0 + 100.0 * std::sqrt(2.0) + 10.0) / 10.0, 1e-3);
    const auto route = router->find_route({2, 90}, {-90, 2});
    EXPECT_NEAR(RideRouter::polyline_length(route), back->length, 1e-3);
}

TEST_F(RideRouterTest, ATargetBehindOnAOneWayEdgeIsReachedAroundTheBlock) {
    const int sw = edge({0, 100}, {-100, 0});
    const float len = graph->e_length(sw);
    // The target lies 20 m behind the start on the same edge. Simply subtracting the distances
    // would give a negative stretch, so the route has to leave the edge and enter it again from
    // its beginning.
    const auto path = router->find_path({}, {}, sw, 80.0F, sw, 60.0F);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->edges.size(), 4U);
    EXPECT_EQ(path->edges.front(), sw);
    EXPECT_EQ(path->edges.back(), sw);
    // The rest of the start edge, W-C, C-S, then the first 60 m.
    EXPECT_NEAR(path->cost, (len - 80.0) / 10.0 + 10.0 + 10.0 + 6.0, 1e-3);
}

TEST_F(RideRouterTest, NothingBeyondTheSnappingReach) {
    EXPECT_FALSE(router->nearest_edge({-300, 300}));
    // Each call has its own way to say nothing was found: no value, an empty route, or a speed
    // limit of zero.
    EXPECT_TRUE(router->find_route({-90, 2}, {-300, 300}).empty());
    EXPECT_FALSE(router->find_path({}, {-300, 300}, edge({-100, 0}, {0, 0}), 10.0F));
    EXPECT_FLOAT_EQ(router->speed_limit_at({-300, 300}), 0.0F);
    EXPECT_NEAR(router->speed_limit_at({-50, 10}), 36.0F, 1e-3F);
}

// Both directions of a street run along the same line and are equally far from the point, 2 m, so
// only the side it lies on can choose between them.
TEST_F(RideRouterTest, APointBesideATwoWayStreetSnapsToTheDirectionOnItsRight) {
    struct Case {
        glm::vec2 p;
        glm::vec2 from, to;
    };
    // Eastbound, the right-hand side is south (+z).
    for (const Case& c : {Case{{50, 2}, {0, 0}, {100, 0}}, Case{{50, -2}, {100, 0}, {0, 0}}, Case{{2, -50}, {0, 0}, {0, -100}},
                          Case{{-2, -50}, {0, -100}, {0, 0}}}) {
        const auto hit = router->nearest_edge(c.p);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->edge, edge(c.from, c.to)) << c.p.x << ", " << c.p.y;
        EXPECT_NEAR(hit->distance, 2.0F, 1e-3F);
    }
}

TEST_F(RideRouterTest, AGivenEndUnreachableInItsDirectionFallsBackOnItsReverse) {
    // Nothing enters S->C: the only way into S is C->S, and S is no dead end.
    const int sc = edge({0, 100}, {0, 0});
    const int cs = graph->e_reverse(sc);
    const auto path = router->find_path({}, {}, edge({-100, 0}, {0, 0}), 10.0F, sc, 30.0F);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->edges.back(), cs);
    // The same spot counted from the other end of a 100 m street: 30 m from S is 70 m from C.
    EXPECT_NEAR(path->s1, 70.0F, 0.01F);
    // The bridge is joined to nothing, either way.
    EXPECT_FALSE(router->find_path({}, {}, edge({-100, 0}, {0, 0}), 10.0F, edge({150, -50}, {150, 50}), 10.0F));
}

TEST_F(RideRouterTest, RemainingLength) {
    const std::vector<glm::vec2> none, one = {{3, 4}}, line = {{0, 0}, {100, 0}}, bent = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_DOUBLE_EQ(RideRouter::remaining_m(none, {1, 1}), 0.0);
    // A single point has no segment to follow, so the straight distance to it counts: 3 and 4 give
    // 5.
    EXPECT_DOUBLE_EQ(RideRouter::remaining_m(one, {0, 0}), 5.0);
    EXPECT_DOUBLE_EQ(RideRouter::remaining_m(line, {0, 0}), 100.0);
    // The position is projected on the line, and the 7 m aside are not added.
    EXPECT_DOUBLE_EQ(RideRouter::remaining_m(line, {40, 7}), 60.0);
    // The second leg is nearest, 2 m away, and the projection at (10, 5) leaves 5 m.
    EXPECT_DOUBLE_EQ(RideRouter::remaining_m(bent, {12, 5}), 5.0);
    EXPECT_DOUBLE_EQ(RideRouter::polyline_length(bent), 20.0);
}

TEST_F(RideRouterTest, AsyncRoutesReturnOnTheMainThreadUnlessTheirOwnerIsGone) {
    // The queue is shared by the whole process, so callbacks left by an earlier test must not run
    // here.
    engine::jobs::MainThreadQueue::shared().clear();
    auto kept = std::make_unique<engine::Node>();
    auto gone = std::make_unique<engine::Node>();
    std::vector<size_t> got;
    router->find_route_async({-90, 2}, {2, 90}, kept.get(), [&](std::vector<glm::vec2> r) { got.push_back(r.size()); });
    // Without an owner the callback is still delivered, and a target out of reach gives an empty
    // route instead of silence.
    router->find_route_async({-90, 2}, {-300, 300}, nullptr, [&](std::vector<glm::vec2> r) { got.push_back(r.size()); });
    router->find_route_async({-90, 2}, {2, 90}, gone.get(), [&](std::vector<glm::vec2>) { got.push_back(999); });
    // The owner goes after the request was made, so its callback has to be dropped although the
    // search was already asked for.
    gone.reset();
    engine::jobs::WorkerPool::shared().wait_idle();
    EXPECT_TRUE(got.empty());  // nothing before the main thread's turn
    engine::jobs::run_main_thread_queue();
    // Two of the three arrive. Workers may finish in either order, so the checks count values
    // instead of comparing positions.
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0U), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 999U), 0);
}

TEST_F(RideRouterTest, SearchWeightsScaleTimeToTopSpeedMetres) {
    RoadFile f;
    const int a = f.node(0, 0), b = f.node(100, 0);
    f.row({.a = a, .b = b, .fwd = 1, .bwd = 0, .kmh = 36.0});
    f.row({.a = b, .b = a, .fwd = 1, .bwd = 0, .kmh = 72.0, .inner = {{50, 50}}});
    f.row({.a = b, .b = b, .fwd = 1, .bwd = 0, .inner = {{120, 10}, {120, -10}}});  // a loop back to its start
    const auto g = build(f);
    RouteSearch search;
    search.build(*g);
    EXPECT_DOUBLE_EQ(search.vmax(), 20.0);
    EXPECT_NEAR(search.weight(0), 2.0, 1e-5);  // 10 s × 20 m/s over 100 m
    // The divisor is the 100 m between the end nodes, not the bent length of 141.4 m. As no edge
    // is shorter than that straight line or faster than the top speed, a weight does not fall
    // below 1.
    EXPECT_NEAR(search.weight(1), 100.0 * std::sqrt(2.0) / 20.0 * 20.0 / 100.0, 1e-5);
    // A loop has no distance between its ends, so it takes 1 instead of a division by zero.
    EXPECT_DOUBLE_EQ(search.weight(2), 1.0);
}

// A traffic node that the router can find.
class FakeTraffic : public engine::Node, public RoadTraffic {
public:
    bool ready = false;
    std::shared_ptr<const RoadGraph> graph;
    bool ready_all() const override { return ready; }
    void set_enabled(bool) override {}
    std::shared_ptr<const RoadGraph> road_graph() const override { return graph; }
};

TEST_F(RideRouterTest, TheTrafficGraphIsOffferedOnceReadyWithEdges) {
    engine::SceneTree tree;
    EXPECT_FALSE(RideRouter::graph_in(tree));
    auto* traffic = new FakeTraffic();
    traffic->add_to_group(RoadTraffic::GROUP);
    // From here the tree owns the node; the plain pointer is kept only to change its state during
    // the test.
    tree.root()->add_child(std::unique_ptr<engine::Node>(traffic));
    traffic->graph = graph;
    EXPECT_FALSE(RideRouter::graph_in(tree));  // not ready
    traffic->ready = true;
    EXPECT_EQ(RideRouter::graph_in(tree), graph);
    // Being ready is not enough: a graph without edges is held back too.
    traffic->graph = std::make_shared<RoadGraph>();
    EXPECT_FALSE(RideRouter::graph_in(tree));  // no edge
}

}  // namespace
}  // namespace game
