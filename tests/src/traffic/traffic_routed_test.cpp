#include "src/traffic/traffic_routed_sim.h"

#include <memory>
#include <vector>

#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

class TrafficRoutedTest : public TrafficTest {
protected:
    void start_routed(uint64_t seed = 1) {
        const Town town;  // made once the ground is set up: its points depend on it
        graph = build(town.file);
        auto r = std::make_unique<TrafficRoutedSim>(graph, nullptr, seed);
        routed = r.get();
        sim = std::move(r);
    }
    // Edges between the junctions at these points, in order.
    [[nodiscard]] std::vector<int> path(std::initializer_list<glm::vec2> points) const {
        std::vector<int> out;
        const glm::vec2* prev = nullptr;
        for (const glm::vec2& p : points) {
            if (prev) out.push_back(edge(*prev, p));
            prev = &p;
        }
        return out;
    }
    TrafficRoutedSim* routed = nullptr;
};

constexpr glm::vec2 W{-100, 0}, C{0, 0}, N{0, -100}, E{100, 0}, RING_S{0, -140}, RING_E{20, -160}, RING_N{0, -180},
    FAR_N{0, -260};

TEST_F(TrafficRoutedTest, ACarFollowsItsRouteAndStandsAtItsHaltPointUntilResumed) {
    start_routed(4);
    const std::vector<int> route = path({W, C, N, RING_S, RING_E, RING_N, FAR_N});
    for (int e : route) ASSERT_GE(e, 0);
    TrafficSim::Car& c = sim->add_car(route[0], 20.0F, 0, 8.0F, 1);
    sim->update_pose(c);
    routed->pin(c);
    routed->set_route(c, route);
    routed->halt_at(c, route.back(), 40.0F);
    EXPECT_TRUE(routed->is_routed(c));
    EXPECT_EQ(routed->halt_edge_of(c), route.back());
    EXPECT_FLOAT_EQ(routed->halt_s_of(c), 40.0F);
    std::vector<int> visited = {c.edge};
    double halted_at = -1.0;
    run(200.0, [&] {
        if (visited.back() != c.edge) visited.push_back(c.edge);
        if (halted_at < 0.0 && routed->halted(c)) halted_at = sim->time();
    });
    EXPECT_EQ(visited, route);
    ASSERT_GT(halted_at, 0.0);
    EXPECT_TRUE(routed->halted(c));
    EXPECT_LE(c.s, 40.0F + 1e-3F);
    EXPECT_GT(c.s, 40.0F - TrafficSim::MIN_GAP - 2.0F);
    EXPECT_FALSE(c.committed);
    // Resumed, it goes on with a random move from its last route edge.
    routed->resume(c);
    EXPECT_EQ(routed->halt_edge_of(c), -1);
    EXPECT_EQ(routed->route_of(c).size(), route.size());
    run(30.0);
    EXPECT_TRUE(c.edge != route.back() || c.s > 60.0F) << sim->describe(c);
    routed->release(c);
    EXPECT_FALSE(routed->is_routed(c));
    EXPECT_FALSE(routed->is_pinned(c));
    EXPECT_FALSE(sim->untangle().is_protected(c));
}

TEST_F(TrafficRoutedTest, ARouteThatDoesNotFitIsDropped) {
    start_routed();
    // Not starting on the car's edge: lost at once, the car drives at random.
    TrafficSim::Car& a = sim->add_car(edge(W, C), 20.0F, 0, 0.0F, 1);
    routed->set_route(a, path({C, N, RING_S}));
    EXPECT_TRUE(routed->route_of(a).empty());
    EXPECT_FALSE(routed->is_routed(a));
    EXPECT_GE(a.next_move, 0);
    // A move missing on the way: dropped at that junction.
    TrafficSim::Car& b = sim->add_car(edge(W, C), 60.0F, 0, 6.0F, 1);
    sim->update_pose(b);
    std::vector<int> broken = path({W, C, N});
    broken.push_back(edge(RING_E, RING_N));
    routed->set_route(b, broken);
    EXPECT_EQ(sim->graph().m_to(b.next_move), broken[1]);
    const int id = b.id;
    bool reached = false;
    run(90.0, [&] {
        if (b.id != id || b.edge != broken[1]) return;
        reached = true;
        ASSERT_TRUE(routed->route_of(b).empty());
    });
    EXPECT_TRUE(reached);
}

TEST_F(TrafficRoutedTest, PinnedCarsAreSparedByTheDespawningUnlessInTheWay) {
    start_routed();
    sim->set_preset("tres_bas");  // far beyond 190 m
    const int far = edge(FAR_N, RING_N);
    TrafficSim::Car& pinned = sim->add_car(far, 20.0F, 0, 0.0F, 1);
    TrafficSim::Car& plain = sim->add_car(far, 50.0F, 0, 0.0F, 1);
    TrafficSim::Car& across = sim->add_car(edge(W, C), 30.0F, 0, 0.0F, 1);
    for (TrafficSim::Car* c : {&pinned, &plain, &across}) sim->update_pose(*c);
    routed->pin(pinned);
    routed->pin(across);
    EXPECT_TRUE(sim->untangle().is_protected(pinned));
    across.in_way = 19.0F;
    EXPECT_EQ(sim->despawn_far(cam, {}), 1);
    EXPECT_TRUE(sim->is_live(pinned.slot));
    EXPECT_FALSE(sim->is_live(plain.slot));
    EXPECT_TRUE(sim->is_live(across.slot));
    // Stuck in the way of a tram or bus for more than 20 s, a pinned car goes like any other.
    across.in_way = 21.0F;
    EXPECT_EQ(sim->despawn_far(cam, {}), 1);
    EXPECT_FALSE(sim->is_live(across.slot));
    // Removal outside the despawning is not refused, and drops the order.
    sim->remove_car(pinned);
    EXPECT_FALSE(sim->is_live(pinned.slot));
}

TEST_F(TrafficRoutedTest, ANewRouteStartsWhereTheCarCanStillGo) {
    start_routed();
    TrafficSim::Car& c = sim->add_car(edge(W, C), 30.0F, 0, 0.0F, 1);
    const TrafficRoutedSim::Origin here = routed->route_origin(c);
    EXPECT_EQ(here.edge, c.edge);
    EXPECT_FLOAT_EQ(here.s, 30.0F);
    routed->set_route(c, path({W, C, E}));
    c.committed = true;  // granted the junction: it can no longer turn back
    const TrafficRoutedSim::Origin ahead = routed->route_origin(c);
    EXPECT_EQ(ahead.edge, edge(C, E));
    EXPECT_FLOAT_EQ(ahead.s, sim->graph().e_start_at(ahead.edge));
}

TEST_F(TrafficRoutedTest, ACarAlreadyPastItsHaltPointStopsWhereItIs) {
    start_routed();
    const int e = edge(N, C);
    TrafficSim::Car& c = sim->add_car(e, 60.0F, 0, 8.0F, 1);
    sim->update_pose(c);
    routed->halt_at(c, e, 40.0F);
    run(1.0);
    EXPECT_TRUE(routed->halted(c));
    EXPECT_FLOAT_EQ(c.s, 60.0F);
    // A halt point on another edge has no effect until the car is there.
    TrafficSim::Car& d = sim->add_car(edge(W, C), 20.0F, 0, 8.0F, 1);
    sim->update_pose(d);
    routed->halt_at(d, edge(C, E), 30.0F);
    run(3.0);
    EXPECT_GT(d.s, 35.0F);
    EXPECT_FALSE(routed->halted(d));
}

}  // namespace
}  // namespace game
