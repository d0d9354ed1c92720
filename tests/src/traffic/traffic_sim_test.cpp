#include "src/traffic/traffic_sim.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

class TrafficSimTest : public TrafficTest {
protected:
    // Two cars in lane 0 of every edge with room for them, from the edge's start on.
    void fill_town() {
        for (int e = 0; e < graph->edge_count(); ++e) {
            const float start = graph->e_start_at(e), stop = graph->e_stop_at(e);
            for (int k = 0; k < 2; ++k) {
                const float s = start + 6.0F + 20.0F * static_cast<float>(k);
                if (s < stop - 5.0F) sim->update_pose(sim->add_car(e, s));
            }
        }
    }
    [[nodiscard]] std::string state(const TrafficSim::Car& c) const {
        return std::to_string(c.id) + " arête " + std::to_string(c.edge) + " s " + std::to_string(c.s) + " carrefour " +
               std::to_string(c.on_move) + " u " + std::to_string(c.u) + " vers " +
               std::to_string(c.next_move < 0 ? -1 : graph->m_to(c.next_move)) + " engagée " + std::to_string(c.committed) +
               " v " + std::to_string(c.v) + " à " + std::to_string(sim->time());
    }
    // Cars on one edge in one lane overlap when a follower's front passes its leader's rear; any
    // two cars whose middles come within 1.5 m on the same level have crossed each other.
    [[nodiscard]] std::string overlap() const {
        const auto cars = sim->cars();
        for (size_t i = 0; i < cars.size(); ++i) {
            const TrafficSim::Car& a = sim->slot(cars[i]);
            for (size_t j = i + 1; j < cars.size(); ++j) {
                const TrafficSim::Car& b = sim->slot(cars[j]);
                if (!a.on_move && !b.on_move && a.edge == b.edge && a.lane == b.lane) {
                    const TrafficSim::Car& lead = a.s > b.s ? a : b;
                    const TrafficSim::Car& back = a.s > b.s ? b : a;
                    if (back.s > lead.s - lead.length + 0.05F) return "file " + state(a) + " / " + state(b);
                }
                const glm::vec3 d = a.pos - b.pos;
                if (std::fabs(d.y) < 2.0F && d.x * d.x + d.z * d.z < 1.5F * 1.5F) return "croisement " + state(a) + " / " + state(b);
            }
        }
        return {};
    }
};

TEST_F(TrafficSimTest, TenMinutesOfTownTrafficWithoutOverlapsAndWithCommits) {
    Town town;
    start(town.file, 7);
    sim->set_height_source([](glm::vec2, bool bridge) { return bridge ? 6.0F : 0.0F; });
    fill_town();
    ASSERT_GT(sim->cars().size(), 20U);
    std::string first;
    run(600.0, [&] {
        if (first.empty()) first = overlap();
    });
    EXPECT_EQ(first, "") << "at " << sim->time() << " s";
    EXPECT_GT(sim->stats().commits, 50);
    EXPECT_GT(sim->stats().updates, 0);
}

TEST_F(TrafficSimTest, TheSameSeedGivesTheSameTraffic) {
    Town town;
    auto positions = [&](uint64_t seed) {
        start(town.file, seed);
        fill_town();
        run(60.0);
        std::vector<float> out;
        for (int slot : sim->cars()) {
            const TrafficSim::Car& c = sim->slot(slot);
            out.insert(out.end(), {static_cast<float>(c.edge), c.s, c.v, c.u, c.temper});
        }
        return out;
    };
    const auto a = positions(11), b = positions(11), c = positions(12);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// Two posed cars' bodies, 10 cm in from each side, share ground (separating axes of two boxes).
bool bodies_meet(const TrafficSim::Car& a, const TrafficSim::Car& b) {
    const auto axes = [](const TrafficSim::Car& c) {
        const glm::vec2 f{std::sin(c.yaw), std::cos(c.yaw)};
        return std::array<glm::vec2, 2>{f, glm::vec2(-f.y, f.x)};
    };
    const auto spread = [](const TrafficSim::Car& c, glm::vec2 axis) {
        const glm::vec2 f{std::sin(c.yaw), std::cos(c.yaw)};
        const float hl = c.length / 2.0F - 0.1F, hw = TrafficSim::WIDTH / 2.0F - 0.1F;
        return hl * std::fabs(glm::dot(f, axis)) + hw * std::fabs(glm::dot(glm::vec2(-f.y, f.x), axis));
    };
    const glm::vec2 d{b.pos.x - a.pos.x, b.pos.z - a.pos.z};
    for (const auto& list : {axes(a), axes(b)}) {
        for (const glm::vec2 axis : list) {
            if (std::fabs(glm::dot(d, axis)) > spread(a, axis) + spread(b, axis)) return false;
        }
    }
    return true;
}

TEST_F(TrafficSimTest, CarsOnTwoStreetsLeavingAJunctionAtASharpAngleDoNotDriveThroughEachOther) {
    // Cars come in from the west bound back east up the two-way street, others come down the
    // one-way street bound west: both streams run over the same ground beside the junction.
    const SharpFork fork;
    start(fork.file, 5);
    const int wc = edge(fork.w, fork.c), cq = edge(fork.c, fork.q), pc = edge(fork.p, fork.c), cw = edge(fork.c, fork.w);
    ASSERT_GE(wc, 0);
    ASSERT_GE(cq, 0);
    ASSERT_GE(pc, 0);
    ASSERT_GE(cw, 0);
    const auto feed = [&](int e, int out) {
        const float s = graph->e_start_at(e) + 5.0F;
        for (int slot : sim->on_edge(e)) {
            if (sim->slot(slot).s - sim->slot(slot).length < s + 8.0F) return;
        }
        TrafficSim::Car& car = sim->add_car(e, s, 0, 5.0F, 1);
        car.next_move = graph->move_between_id(e, out);
        car.next_lane = 0;
        sim->update_pose(car);
    };
    std::array<int, 2> arrived{};  // up the two-way street, to the west
    std::string met;
    double next_feed = 0.0;
    run(180.0, [&] {
        if (sim->time() >= next_feed) {
            feed(wc, cq);
            feed(pc, cw);
            next_feed += 3.0;
        }
        for (size_t k = 0; k < 2; ++k) {
            const int out = k == 0 ? cq : cw;
            const std::vector<int> on(sim->on_edge(out).begin(), sim->on_edge(out).end());
            for (int slot : on) {
                if (sim->slot(slot).s > graph->e_stop_at(out) - 8.0F) {
                    sim->remove_car(sim->slot(slot));
                    ++arrived[k];
                }
            }
        }
        if (!met.empty()) return;
        const auto cars = sim->cars();
        for (size_t i = 0; i < cars.size() && met.empty(); ++i) {
            for (size_t j = i + 1; j < cars.size() && met.empty(); ++j) {
                const TrafficSim::Car& a = sim->slot(cars[i]);
                const TrafficSim::Car& b = sim->slot(cars[j]);
                if (a.pose_valid && b.pose_valid && bodies_meet(a, b)) met = state(a) + " / " + state(b);
            }
        }
    });
    EXPECT_EQ(met, "");
    // Both streams still go through the junction (the one from the west gives way to the right).
    EXPECT_GT(arrived[0], 3);
    EXPECT_GT(arrived[1], 20);
}

// A one-way street from (0, 0) east to a dead end at (100, 0).
RoadFile dead_end_street() {
    RoadFile f;
    f.row({.a = f.node(0, 0), .b = f.node(100, 0), .bwd = 0});
    return f;
}

TEST_F(TrafficSimTest, ADeadEndCarStopsOnItsLineAndNeverCommits) {
    start(dead_end_street());
    TrafficSim::Car& c = car_on({0, 0}, {100, 0}, 40.0F, 8.0F);
    EXPECT_TRUE(c.dead_end);
    EXPECT_EQ(c.next_move, -1);
    const int e = c.edge;
    run(30.0, [&] { ASSERT_LE(c.s, graph->e_stop_at(e) + 1e-4F); });
    EXPECT_LT(c.v, TrafficSim::STOPPED);
    EXPECT_GT(c.s, graph->e_stop_at(e) - 3.5F);
    EXPECT_FALSE(c.committed);
    EXPECT_EQ(sim->stats().commits, 0);
}

// At the dead end of a two-way street a car turns back into the lane beside the one it came
// along. The last car of that lane stands beside the coming car, running the other way: the
// coming car must drive round behind it, not take the road's width for the gap to close. Held by
// it, it stood for good, and the queue behind it backed up to the junction that the lane back
// waited for, each waiting for the other.
TEST_F(TrafficSimTest, AtADeadEndACarTurnsBackBehindTheCarStandingInTheLaneBack) {
    struct Case {
        const char* what;
        double lane_cm;
    };
    for (const Case& k : {Case{"voies de 3 m", 300.0}, Case{"voies de 2 m", 200.0}}) {
        SCOPED_TRACE(k.what);
        RoadFile f;
        f.row({.a = f.node(0, 0), .b = f.node(40, 0), .cm = k.lane_cm});
        start(f);
        const int east = edge({0, 0}, {40, 0}), west = edge({40, 0}, {0, 0});
        TrafficSim::Car& coming = sim->add_car(east, graph->e_stop_at(east) - 12.0F, 0, 0.0F, 1);
        ASSERT_GE(coming.next_move, 0);
        ASSERT_EQ(graph->m_to(coming.next_move), west);
        // Its rear 1.5 m past the coming car's front, standing for good (something in front of it).
        const float length = TrafficSim::LENGTHS[1];
        TrafficSim::Car& back = sim->add_car(west, 40.0F + length - coming.s - 1.5F, 0, 0.0F, 1);
        sim->update_pose(coming);
        sim->update_pose(back);
        const glm::vec2 wall = sim->front_point(back) + sim->heading(back);
        const int slot = coming.slot;
        run(30.0, [&] {
            sim->clear_obstacles();
            sim->add_obstacle({wall.x, 0.0F, wall.y}, 0.5F);
        });
        ASSERT_TRUE(sim->is_live(slot));
        const TrafficSim::Car& c = sim->slot(slot);
        EXPECT_EQ(c.edge, west) << sim->describe(c);
        EXPECT_FALSE(c.on_move) << sim->describe(c);
        EXPECT_LT(c.s, back.s - back.length) << sim->describe(c);
        EXPECT_LT(back.s - back.length - c.s, 5.0F) << "queued up behind it: " << sim->describe(c);
    }
    // Round a right-angle corner the straight line to the exit's last car is still the gap.
    Town town;
    start(town.file);
    TrafficSim::Car& turning = car_on({-100, 0}, {0, 0}, 2.0F, 0.0F, {0, 100});
    const int south = edge({0, 0}, {0, 100});
    TrafficSim::Car& last = sim->add_car(south, graph->e_start_at(south) + 6.0F, 0, 0.0F, 1);
    sim->update_pose(last);
    const TrafficSim::Gap g = sim->_leader_on_edge(turning, turning.edge);
    EXPECT_EQ(g.slot, last.slot);
    const glm::vec2 rear = glm::vec2(last.pos.x, last.pos.z) - sim->heading(last) * (last.length / 2.0F);
    EXPECT_NEAR(g.gap, glm::length(sim->front_point(turning) - rear), 0.05F);
    EXPECT_LT(g.gap, 2.0F + graph->m_length(turning.next_move) + 6.0F - last.length);
}

TEST_F(TrafficSimTest, LeadersOnTheEdgeAndAcrossTheJunction) {
    Town town;
    start(town.file);
    // Two cars at the same place do not follow each other.
    TrafficSim::Car& a = car_on({-100, 0}, {0, 0}, 50.0F, 0.0F, {100, 0});
    TrafficSim::Car& b = car_on({-100, 0}, {0, 0}, 50.0F, 0.0F, {100, 0});
    EXPECT_TRUE(std::isinf(sim->_leader_on_edge(a, a.edge).gap) || sim->_leader_on_edge(a, a.edge).gap > 50.0F);
    // A car 20 m ahead is followed at its rear.
    TrafficSim::Car& lead = car_on({-100, 0}, {0, 0}, 30.0F, 3.0F);
    const TrafficSim::Gap g = sim->_leader_on_edge(b, b.edge);
    EXPECT_NEAR(g.gap, 20.0F - lead.length, 1e-4F);
    EXPECT_FLOAT_EQ(g.speed, 3.0F);
    // A car changing lanes leads the cars behind it in both lanes.
    lead.lane = 1;
    lead.lane_from = 0;
    lead.lane_t = 0.5F;
    EXPECT_NEAR(sim->_leader_on_edge(b, b.edge).gap, 20.0F - lead.length, 1e-4F);
    // With nobody ahead on the edge, the last car of the exit lane leads, past the junction.
    sim->remove_car(lead);
    TrafficSim::Car& beyond = car_on({0, 0}, {100, 0}, graph->e_stop_at(edge({0, 0}, {100, 0})) - graph->e_start_at(edge({0, 0}, {100, 0})) - 10.0F, 0.0F);
    const TrafficSim::Gap across = sim->_leader_on_edge(a, a.edge);
    EXPECT_LT(across.gap, 50.0F + graph->m_length(a.next_move) + 10.0F - beyond.length + 0.01F);
    EXPECT_GT(across.gap, 40.0F);
}

TEST_F(TrafficSimTest, ACarThatHasJustLeftAShortEdgeStillEndsItsLane) {
    // Two junctions 10 m apart: a car driving out of the short edge between them reaches back
    // over it for a while, and the cars coming after it must see it there.
    RoadFile f;
    const int w = f.node(-100, 0), b = f.node(0, 0), c = f.node(10, 0), e = f.node(100, 0);
    f.row({.a = w, .b = b});
    f.row({.a = b, .b = c});
    f.row({.a = c, .b = e});
    f.row({.a = f.node(0, -100), .b = b});
    f.row({.a = f.node(10, 100), .b = c});
    start(f);
    const int shorty = edge({0, 0}, {10, 0});
    TrafficSim::Car& a = car_on({0, 0}, {10, 0}, 1.0F, 3.0F, {100, 0});
    const int slot = a.slot;
    run(1.0, [] {});
    const TrafficSim::Car& moved = sim->slot(slot);
    ASSERT_TRUE(moved.on_move) << "the car is on its curve out of the short edge";
    ASSERT_LT(moved.u, moved.length) << "its rear is still over the short edge";
    const TrafficSim::LaneEnd last = sim->exit_leader(shorty, 0);
    EXPECT_EQ(last.slot, slot);
    EXPECT_NEAR(last.gap, graph->e_stop_at(shorty) - graph->e_start_at(shorty) + moved.u - moved.length, 1e-3F);
    EXPECT_EQ(sim->exit_leader(shorty, 1).slot, -1) << "only in its own lane";
    // A car coming into the short edge behind it follows it.
    TrafficSim::Car& b2 = car_on({-100, 0}, {0, 0}, 0.5F, 3.0F, {10, 0});
    const TrafficSim::Gap lead = sim->_leader_on_edge(b2, b2.edge);
    EXPECT_LT(lead.gap, 20.0F) << "the car ahead is seen across the junction";
}

TEST_F(TrafficSimTest, AfterItsCurveACarHoldsTheJunctionUntilItsRearIsClear) {
    Town town;
    start(town.file);
    // Main road north to south, on green at the start of the cycle or not: wait for green.
    TrafficSim::Car& c = car_on({0, -100}, {0, 0}, 30.0F, 8.0F, {0, 100});
    const int n = graph->m_node(c.next_move);
    const int out = graph->m_to(c.next_move);
    bool checked = false;
    run(90.0, [&] {
        if (c.edge != out || checked) return;
        const bool listed = std::find(sim->in_node(n).begin(), sim->in_node(n).end(), c.slot) != sim->in_node(n).end();
        EXPECT_EQ(listed, c.s - c.length <= graph->e_start_at(out) + 0.3F) << c.s;
        const bool on_out = std::find(sim->on_edge(out).begin(), sim->on_edge(out).end(), c.slot) != sim->on_edge(out).end();
        EXPECT_TRUE(on_out);
        if (!listed) checked = true;
    });
    EXPECT_TRUE(checked);
}

TEST_F(TrafficSimTest, AStandingCarFarFromTheCameraIsUpdatedTwiceASecond) {
    start(dead_end_street());
    TrafficSim::Car& far = car_on({0, 0}, {100, 0}, 0.0F, 0.0F);  // standing, about 100 m beyond the camera
    far.acc = 0.0F;
    cam = {-100.0F, 0.0F, 0.0F};
    sim->step(TICK, cam);
    const long before = sim->stats().updates;
    run(5.0);
    const long updates = sim->stats().updates - before;
    EXPECT_FLOAT_EQ(far.v, 0.0F);
    EXPECT_GE(updates, 9);
    EXPECT_LE(updates, 11);
}

TEST_F(TrafficSimTest, QueuesAndDiagnostics) {
    start(dead_end_street());
    const int e = edge({0, 0}, {100, 0});
    TrafficSim::Car& first = sim->add_car(e, 80.0F, 0, 0.0F, 1);
    TrafficSim::Car& second = sim->add_car(e, 70.0F, 0, 0.5F, 1);
    sim->add_car(e, 70.0F, 0, 0.0F, 1);  // level with the second
    sim->add_car(e, 40.0F, 0, 6.0F, 1);  // moving: ends the queue
    sim->add_car(e, 20.0F, 0, 0.0F, 1);
    EXPECT_EQ(sim->queue_on(e), 3);
    EXPECT_EQ(sim->queue_on(e, 1), 0);
    first.v = 1.0F;
    EXPECT_EQ(sim->queue_on(e), 0);
    EXPECT_EQ(sim->queued_count(), 2);
    // Without a planned move, only the first clause.
    const std::string why = sim->why(second);
    EXPECT_EQ(why.rfind("voiture 1 way ", 0), 0U) << why;
    EXPECT_NE(why.find("impasse true"), std::string::npos) << why;
    EXPECT_EQ(why.find(';'), std::string::npos) << why;
    EXPECT_NE(sim->describe(second).find("arête " + std::to_string(e)), std::string::npos);
    // A car asked on an unknown edge is left out of the traffic.
    const size_t before = sim->cars().size();
    (void)sim->add_car(graph->edge_count(), 5.0F);
    EXPECT_EQ(sim->cars().size(), before);
    run(1.0);
}

TEST_F(TrafficSimTest, MoveWeightsAtThePeak) {
    RoadFile f;
    const int c = f.node(0, 0);
    f.row({.a = f.node(0, 100), .b = c, .flags = road_flag::AXIS});
    f.row({.a = c, .b = f.node(0, -100), .flags = road_flag::AXIS});
    f.row({.a = c, .b = f.node(100, 0)});
    start(f);
    const int in = edge({0, 100}, {0, 0});
    const int straight = graph->move_between_id(in, edge({0, 0}, {0, -100}));
    const int turn = graph->move_between_id(in, edge({0, 0}, {100, 0}));
    ASSERT_GE(straight, 0);
    ASSERT_GE(turn, 0);
    EXPECT_TRUE(TrafficSim::is_peak(8.25F, 2));
    EXPECT_FALSE(TrafficSim::is_peak(8.25F, 5));
    // The out-edges are dead ends here: both weights carry the same 0.2.
    EXPECT_NEAR(sim->move_weight(in, straight, true) / sim->move_weight(in, turn, true), 9.0F, 1e-4F);
    EXPECT_NEAR(sim->move_weight(in, straight, false) / sim->move_weight(in, turn, false), 3.0F, 1e-4F);
}

}  // namespace
}  // namespace game
