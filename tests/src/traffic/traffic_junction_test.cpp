#include <cmath>

#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

using Light = TrafficSignals::Light;

class TrafficJunctionTest : public TrafficTest {
protected:
    // A crossroads at the origin with four 100 m arms of equal class; `ctl` at the end of each
    // arm's inbound edge, in the order north, south, west, east.
    static RoadFile crossroads(std::array<int, 4> ctl = {0, 0, 0, 0}) {
        RoadFile f;
        const int c = f.node(0, 0);
        f.row({.a = f.node(0, -100), .b = c, .ctl_b = ctl[0]});
        f.row({.a = f.node(0, 100), .b = c, .ctl_b = ctl[1]});
        f.row({.a = f.node(-100, 0), .b = c, .ctl_b = ctl[2]});
        f.row({.a = f.node(100, 0), .b = c, .ctl_b = ctl[3]});
        return f;
    }
    // Steps the empty simulation until the edge shows the light.
    void wait_for(int e, Light light) {
        for (int i = 0; i < 10000 && sim->signals().light(e, sim->time()) != light; ++i) sim->step(TICK, cam);
        ASSERT_EQ(sim->signals().light(e, sim->time()), light);
    }
};

TEST_F(TrafficJunctionTest, ACarStopsAtRedAndGoesOnGreen) {
    Town town;
    start(town.file);
    const int e = edge({0, -100}, {0, 0});
    wait_for(e, Light::RED);
    TrafficSim::Car& c = car_on({0, -100}, {0, 0}, 40.0F, 10.0F, {0, 100});
    bool stood = false;
    Light at_commit = Light::RED;
    bool seen_commit = false;
    run(70.0, [&] {
        const Light l = sim->signals().light(e, sim->time());
        if (!seen_commit && c.committed) {
            seen_commit = true;
            at_commit = l;
        }
        if (c.edge == e && !c.on_move && !c.committed) {
            ASSERT_LE(c.s, graph->e_stop_at(e) + 1e-4F);
        }
        if (l == Light::RED && c.edge == e && c.v < TrafficSim::STOPPED && graph->e_stop_at(e) - c.s < 4.0F) stood = true;
    });
    EXPECT_TRUE(stood);
    ASSERT_TRUE(seen_commit);
    EXPECT_EQ(at_commit, Light::GREEN);
    EXPECT_NE(c.edge, e);
}

TEST_F(TrafficJunctionTest, AmberStopsOnlyTheCarsThatCanStopGently) {
    Town town;
    start(town.file);
    const int e = edge({0, -100}, {0, 0});
    wait_for(e, Light::AMBER);
    struct Case {
        float v;
        bool goes;
    };
    for (const Case k : {Case{10.0F, false}, Case{15.0F, true}}) {
        TrafficSim::Car& c = car_on({0, -100}, {0, 0}, 20.0F, k.v, {0, 100});
        EXPECT_EQ(sim->_try_commit(c, e, 20.0F), k.goes) << k.v;
        sim->remove_car(c);
    }
}

TEST_F(TrafficJunctionTest, ACarMakesItsStopBeforeCommitting) {
    start(crossroads({2, 0, 0, 0}));
    TrafficSim::Car& c = car_on({0, -100}, {0, 0}, 40.0F, 9.0F, {0, 100});
    const int e = c.edge;
    float slowest_near_line = 100.0F;
    bool stopped_first = false;
    bool seen = false;
    run(30.0, [&] {
        if (!seen && c.committed) {
            seen = true;
            stopped_first = c.stopped_at_sign && slowest_near_line < TrafficSim::STOPPED;
        }
        if (!seen && c.edge == e && graph->e_stop_at(e) - c.s <= TrafficSim::STOP_LINE_REACH) {
            slowest_near_line = std::min(slowest_near_line, c.v);
        }
    });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(stopped_first);
    EXPECT_NE(c.edge, e);
}

TEST_F(TrafficJunctionTest, PriorityToTheRightResolvesAFourWayJunction) {
    start(crossroads());
    // Arriving together: the car from the south has the one from the west on its left.
    TrafficSim::Car& south = car_on({0, 100}, {0, 0}, 25.0F, 7.0F, {0, -100});
    TrafficSim::Car& west = car_on({-100, 0}, {0, 0}, 25.0F, 7.0F, {100, 0});
    ASSERT_TRUE(graph->conflict(south.next_move, west.next_move));
    EXPECT_TRUE(sim->_has_priority(south, west, at(0, 0)));
    EXPECT_FALSE(sim->_has_priority(west, south, at(0, 0)));
    double south_at = -1.0, west_at = -1.0;
    run(30.0, [&] {
        if (south_at < 0.0 && south.committed) south_at = sim->time();
        if (west_at < 0.0 && west.committed) west_at = sim->time();
    });
    ASSERT_GE(south_at, 0.0);
    ASSERT_GE(west_at, 0.0);
    EXPECT_LT(south_at, west_at);
    EXPECT_GT(sim->stats().commits, 1);
}

TEST_F(TrafficJunctionTest, ACarFarFromItsLineIsNotWaitedFor) {
    start(crossroads());
    TrafficSim::Car& west = car_on({-100, 0}, {0, 0}, 5.0F, 0.0F, {100, 0});
    // 7 m/s: reach 4 s × 7 + 6 = 34 m.
    TrafficSim::Car& south = car_on({0, 100}, {0, 0}, 40.0F, 7.0F, {0, -100});
    EXPECT_TRUE(sim->_try_commit(west, west.edge, 5.0F));
    south.s += 10.0F;  // now 30 m from its line
    EXPECT_FALSE(sim->_try_commit(west, west.edge, 5.0F));
}

TEST_F(TrafficJunctionTest, RoundaboutEntriesYieldToTheRing) {
    Town town;
    start(town.file);
    const int n = at(0, -140);
    TrafficSim::Car& entering = car_on({0, -100}, {0, -140}, 5.0F, 0.0F, {20, -160});
    TrafficSim::Car& ring = car_on({-20, -160}, {0, -140}, 8.0F, 6.0F, {20, -160});
    EXPECT_TRUE(sim->_has_priority(ring, entering, n));
    EXPECT_FALSE(sim->_has_priority(entering, ring, n));
}

TEST_F(TrafficJunctionTest, OnGreenALeftTurnYieldsToOncomingTraffic) {
    Town town;
    start(town.file);
    const int e = edge({0, -100}, {0, 0});
    wait_for(e, Light::GREEN);
    // Southbound turning left goes east; northbound comes straight on.
    TrafficSim::Car& left = car_on({0, -100}, {0, 0}, 5.0F, 0.0F, {100, 0});
    TrafficSim::Car& right = car_on({0, -100}, {0, 0}, 5.0F, 0.0F, {-100, 0});
    TrafficSim::Car& oncoming = car_on({0, 100}, {0, 0}, 20.0F, 8.0F, {0, -100});
    const int n = at(0, 0);
    ASSERT_EQ(graph->m_turn(left.next_move), -1);
    ASSERT_EQ(graph->m_turn(right.next_move), 1);
    EXPECT_TRUE(sim->_has_priority(oncoming, left, n));
    EXPECT_FALSE(sim->_has_priority(oncoming, right, n));
}

TEST_F(TrafficJunctionTest, ExitRoomForTheWholeCar) {
    // One way north through a bend at the origin, to a dead end.
    RoadFile f;
    const int c0 = f.node(0, 0);
    f.row({.a = f.node(0, 100), .b = c0, .bwd = 0});
    f.row({.a = c0, .b = f.node(0, -100), .bwd = 0});
    f.row({.a = c0, .b = f.node(100, 0), .bwd = 0});
    start(f);
    const int out = edge({0, 0}, {0, -100});
    TrafficSim::Car& c = car_on({0, 100}, {0, 0}, 5.0F, 0.0F, {0, -100});
    c.length = 4.5F;
    // Its rear 5 m past the exit's start: 6 m are needed.
    TrafficSim::Car& last = sim->add_car(out, graph->e_start_at(out) + 5.0F + 4.25F, 0, 0.0F, 1);
    EXPECT_FALSE(sim->_exit_room(c, c.next_move));
    last.v = 5.0F;
    EXPECT_TRUE(sim->_exit_room(c, c.next_move));
    // An empty exit followed only by dead ends offers its own usable length.
    sim->remove_car(last);
    EXPECT_FLOAT_EQ(sim->exit_beyond(out), 0.0F);
}

// A car let into a junction, and a car ahead of it in its lane that is not (it changed lanes or
// appeared there since): the first cannot go before the second, so it gives its place back
// rather than hold the junction's crossing stream while it waits behind. A two-lane street from
// the south into a crossroads, on into a one-lane street north that fills up just after the first
// car was let in; a car from the east to the west waits for nobody then.
TEST_F(TrafficJunctionTest, ACarLetInBehindACarThatIsNotGivesItsPlaceBack) {
    RoadFile f;
    const int c = f.node(0, 0);
    f.row({.a = f.node(0, 100), .b = c, .fwd = 2, .bwd = 0});
    f.row({.a = c, .b = f.node(0, -100), .bwd = 0});
    f.row({.a = f.node(100, 0), .b = c, .bwd = 0});
    f.row({.a = c, .b = f.node(-100, 0), .bwd = 0});
    start(f);
    const int south = edge({0, 100}, {0, 0}), north = edge({0, 0}, {0, -100}), west = edge({0, 0}, {-100, 0});
    const int behind = car_on({0, 100}, {0, 0}, 40.0F, 8.0F, {0, -100}).slot;
    sim->slot(behind).lane = sim->slot(behind).lane_from = 1;
    for (int i = 0; i < 300 && !sim->slot(behind).committed; ++i) sim->step(TICK, cam);
    ASSERT_TRUE(sim->slot(behind).committed);
    ASSERT_EQ(sim->slot(behind).edge, south);
    // The street north fills: a car stands at its start for 20 s.
    TrafficSim::Car& full = sim->add_car(north, graph->e_start_at(north) + 4.25F + 0.5F, 0, 0.0F, 1);
    full.next_move = -1;
    sim->update_pose(full);
    const int full_slot = full.slot;
    const glm::vec2 wall = sim->front_point(full) + sim->heading(full);
    const float ahead_s = std::min(graph->e_stop_at(south) - 1.0F, sim->slot(behind).s + 12.0F);
    const int ahead = sim->add_car(south, ahead_s, 1, 0.0F, 1).slot;
    sim->slot(ahead).next_move = sim->slot(behind).next_move;
    sim->update_pose(sim->slot(ahead));
    const int cross = car_on({100, 0}, {0, 0}, 30.0F, 8.0F, {-100, 0}).slot;
    double crossed_at = -1.0, t = 0.0;
    bool held_behind = false, removed = false;
    run(40.0, [&] {
        t += TICK;
        sim->clear_obstacles();
        if (t < 20.0) sim->add_obstacle({wall.x, 0.0F, wall.y}, 0.5F);
        if (t >= 20.0 && !removed) {
            sim->remove_car(sim->slot(full_slot));
            removed = true;
        }
        const TrafficSim::Car& b = sim->slot(behind);
        const TrafficSim::Car& a = sim->slot(ahead);
        if (t > 0.5 && b.committed && b.edge == south && !b.on_move && a.edge == south && !a.committed) held_behind = true;
        if (crossed_at < 0.0 && sim->slot(cross).edge == west) crossed_at = t;
    });
    EXPECT_FALSE(held_behind) << "let in behind a car that is not";
    EXPECT_GE(crossed_at, 0.0);
    EXPECT_LT(crossed_at, 20.0) << "the car from the east waited for the street north to empty";
    EXPECT_EQ(sim->slot(ahead).edge, north);
    EXPECT_EQ(sim->slot(behind).edge, north);
}

// Two junctions 2.2 m apart on a narrow two-way street, each with a side street. A car through
// the first one stands at the second's line, its rear still in the first, held by a full exit;
// the car coming the other way waits at the second junction for it to clear the first, and has
// waited longer. Once the exit frees, the first car must go: it used to give way to that
// "starving" rival, which waited for it in turn, for good.
TEST_F(TrafficJunctionTest, ACarStillInTheJunctionBehindItGoesBeforeTheRivalWaitingForIt) {
    RoadFile f;
    const int w = f.node(-100, 0), a = f.node(0, 0), b = f.node(2.2, 0), e = f.node(60, 0);
    f.row({.a = w, .b = a, .cm = 290.0});
    f.row({.a = a, .b = b, .cm = 290.0});
    f.row({.a = b, .b = e, .cm = 290.0});
    f.row({.a = a, .b = f.node(0, -60), .cm = 290.0});
    f.row({.a = b, .b = f.node(2.2, 60), .cm = 290.0});
    start(f);
    const int link = edge({0, 0}, {2.2, 0}), east = edge({2.2, 0}, {60, 0});
    ASSERT_EQ(graph->node_near(graph->e_from(link)).size(), 1U);
    // The exit east is full for a while: a car standing at its start.
    TrafficSim::Car& full = sim->add_car(east, graph->e_start_at(east) + 4.25F + 0.5F, 0, 0.0F, 1);
    full.next_move = -1;
    sim->update_pose(full);
    const glm::vec2 wall = sim->front_point(full) + sim->heading(full);
    TrafficSim::Car& through = car_on({-100, 0}, {0, 0}, 10.0F, 5.0F, {2.2, 0});
    TrafficSim::Car& other = car_on({60, 0}, {2.2, 0}, 20.0F, 0.0F, {0, 0});
    const int through_slot = through.slot, other_slot = other.slot;
    run(20.0, [&] {
        sim->clear_obstacles();
        sim->add_obstacle({wall.x, 0.0F, wall.y}, 0.5F);
        TrafficSim::Car& t = sim->slot(through_slot);
        // Heading east at the second junction, not into its side street.
        if (t.edge == link && !t.on_move) t.next_move = graph->move_between_id(link, east);
    });
    TrafficSim::Car& t = sim->slot(through_slot);
    TrafficSim::Car& o = sim->slot(other_slot);
    ASSERT_EQ(t.edge, link) << sim->describe(t);
    ASSERT_GE(t.leaving, 0) << "its rear is still in the first junction";
    ASSERT_FALSE(t.committed);
    ASSERT_FALSE(o.committed) << sim->describe(o);
    ASSERT_LT(graph->e_stop_at(o.edge) - o.s, 4.0F) << "at its line: " << sim->describe(o);
    // The other car came first and has waited the longer.
    o.wait = std::max(t.wait, TrafficSim::STARVE_WAIT) + 5.0F;
    sim->clear_obstacles();
    sim->remove_car(full);
    run(30.0);
    EXPECT_NE(t.edge, link) << sim->describe(t) << " | " << sim->why(t);
    EXPECT_NE(o.edge, graph->e_reverse(east)) << sim->describe(o) << " | " << sim->why(o);
}

}  // namespace
}  // namespace game
