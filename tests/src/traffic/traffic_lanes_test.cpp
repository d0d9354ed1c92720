#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

// A two-lane one-way road east from (0, 0) to a junction at (300, 0), where it goes on east,
// turns right (south, +z) or left (north).
RoadFile two_lane_road() {
    RoadFile f;
    const int a = f.node(0, 0), j = f.node(300, 0);
    f.row({.a = a, .b = j, .fwd = 2, .bwd = 0});
    f.row({.a = j, .b = f.node(400, 0)});
    f.row({.a = j, .b = f.node(300, 100)});
    f.row({.a = j, .b = f.node(300, -100)});
    return f;
}

class TrafficLanesTest : public TrafficTest {
protected:
    void start_road() {
        start(two_lane_road());
        road = edge({0, 0}, {300, 0});
        stop = graph->e_stop_at(road);
    }
    // A car on the two-lane road `to_stop` metres before its line, heading for `then`.
    TrafficSim::Car& on_road(float to_stop, int lane, float v, glm::vec2 then = {400, 0}) {
        TrafficSim::Car& c = sim->add_car(road, stop - to_stop, lane, v, 1);
        c.next_move = graph->move_between_id(road, edge({300, 0}, then));
        c.next_lane = 0;
        sim->update_pose(c);
        return c;
    }
    int road = -1;
    float stop = 0.0F;
};

TEST_F(TrafficLanesTest, LaneChangesTakeTheRoomTheyNeed) {
    struct Case {
        const char* what;
        int lane;
        float gap, lead_v, to_stop;
        glm::vec2 then;
        bool clear;
        float other_ahead;  // m from the car's front to the front of a car in the target lane; NAN: none
        float other_v;
        int lane_after;
    };
    const glm::vec2 straight{400, 0}, right{300, 100}, left{300, -100};
    const Case cases[] = {
        {"dépasse à gauche", 0, 20.0F, 2.0F, 100.0F, straight, false, NAN, 0.0F, 1},
        {"dépasse à droite depuis la gauche", 1, 20.0F, 2.0F, 100.0F, straight, false, NAN, 0.0F, 0},
        {"meneur rapide", 0, 20.0F, 8.0F, 100.0F, straight, false, NAN, 0.0F, 0},
        {"meneur loin", 0, 30.0F, 2.0F, 100.0F, straight, false, NAN, 0.0F, 0},
        {"trop près de la ligne", 0, 20.0F, 2.0F, 45.0F, straight, false, NAN, 0.0F, 0},
        {"place devant manquante", 0, 20.0F, 2.0F, 100.0F, straight, false, 11.0F + 4.25F, 0.0F, 0},
        {"place devant suffisante", 0, 20.0F, 2.0F, 100.0F, straight, false, 13.0F + 4.25F, 0.0F, 1},
        {"place derrière manquante", 0, 20.0F, 2.0F, 100.0F, straight, false, -4.25F - 7.0F, 0.0F, 0},
        {"place derrière suffisante", 0, 20.0F, 2.0F, 100.0F, straight, false, -4.25F - 9.0F, 0.0F, 1},
        // 5 m/s faster behind (the car drives at 6 m/s): 8 + 7.5 m of room.
        {"rapide derrière trop près", 0, 20.0F, 2.0F, 100.0F, straight, false, -4.25F - 15.0F, 11.0F, 0},
        {"rapide derrière assez loin", 0, 20.0F, 2.0F, 100.0F, straight, false, -4.25F - 16.0F, 11.0F, 1},
        {"vers la voie de droite pour tourner", 1, INFINITY, 0.0F, 60.0F, right, false, NAN, 0.0F, 0},
        {"tourner mais trop près", 1, INFINITY, 0.0F, 24.0F, right, false, NAN, 0.0F, 1},
        {"tourner mais trop loin", 1, INFINITY, 0.0F, 80.0F, right, false, NAN, 0.0F, 1},
        {"vers la gauche pour tourner", 0, INFINITY, 0.0F, 60.0F, left, false, NAN, 0.0F, 1},
        {"dégager même près de la ligne", 0, INFINITY, 0.0F, 10.0F, straight, true, NAN, 0.0F, 1},
        {"dégager vers la droite", 1, INFINITY, 0.0F, 10.0F, straight, true, NAN, 0.0F, 0},
    };
    for (const Case& k : cases) {
        start_road();
        TrafficSim::Car& c = on_road(k.to_stop, k.lane, 6.0F, k.then);
        const int target = k.lane == 0 ? 1 : 0;
        if (!std::isnan(k.other_ahead)) (void)on_road(k.to_stop - k.other_ahead, target, k.other_v);
        sim->_try_lane_change(c, road, k.gap, k.lead_v, k.to_stop, k.clear);
        EXPECT_EQ(c.lane, k.lane_after) << k.what;
        if (c.lane != k.lane) {
            EXPECT_EQ(c.lane_from, k.lane) << k.what;
            EXPECT_FLOAT_EQ(c.lane_t, 0.0F) << k.what;
            // A car going straight on follows its new lane across the junction.
            if (k.then == straight) {
                EXPECT_EQ(c.next_lane, 0) << k.what;  // the exit has one lane
            }
            // Once begun, a change runs to its end: no second change meanwhile.
            sim->_try_lane_change(c, road, k.gap, k.lead_v, k.to_stop, k.clear);
            EXPECT_EQ(c.lane_from, k.lane) << k.what;
        }
    }
}

TEST_F(TrafficLanesTest, ACarTurningRightReachesTheRightLaneOneLaneAtATime) {
    start_road();
    TrafficSim::Car& c = on_road(150.0F, 1, 8.0F, {300, 100});
    const int id = c.id;
    bool changed_early = false, changed_late = false;
    run(30.0, [&] {
        if (c.id != id || c.edge != road) return;
        const float to_stop = stop - c.s;
        if (c.lane == 0 && c.lane_t < 1.0F && c.lane_t > 0.0F) {
            changed_early |= to_stop > 70.0F + 10.0F;
            changed_late |= to_stop < 25.0F - 5.0F && c.lane_t < 0.05F;
        }
    });
    EXPECT_FALSE(changed_early);
    EXPECT_FALSE(changed_late);
    EXPECT_GT(sim->stats().commits, 0);
}

TEST_F(TrafficLanesTest, AStandingCarIsOvertakenThroughTheOtherLane) {
    start_road();
    // A car stopped for good in lane 0 by something in front of it (a delivery, a breakdown).
    TrafficSim::Car& parked = on_road(150.0F, 0, 0.0F);
    const glm::vec2 before = sim->front_point(parked) + glm::vec2(1.0F, 0.0F);
    TrafficSim::Car& comer = on_road(230.0F, 0, 9.0F);
    const int parked_id = parked.id, comer_id = comer.id;
    float closest = INFINITY;
    run(40.0, [&] {
        sim->clear_obstacles();
        sim->add_obstacle({before.x, 0.0F, before.y}, 0.5F);
        if (comer.id != comer_id || comer.edge != road || parked.id != parked_id) return;
        if (comer.lane == parked.lane && comer.lane_t >= 1.0F && comer.s < parked.s) {
            closest = std::min(closest, parked.s - parked.length - comer.s);
        }
    });
    ASSERT_EQ(parked.id, parked_id);
    EXPECT_LT(parked.s, stop - 149.0F);
    // The follower went round the standing car and on, without running into it.
    EXPECT_TRUE(comer.id != comer_id || comer.edge != road || comer.s > parked.s) << sim->describe(comer);
    EXPECT_GT(closest, 5.0F);
    EXPECT_GT(sim->stats().commits, 0);
}

TEST_F(TrafficLanesTest, ObstaclesOnTheWay) {
    struct Case {
        const char* what;
        glm::vec3 at;  // relative to the car's front: along, up, to the right
        float half;
        bool zone, priority, clearing;
        float gap;  // NAN: passed over
    };
    const Case cases[] = {
        {"devant", {10.0F, 0.0F, 0.0F}, 0.5F, false, false, false, 9.5F},
        {"sur le côté mais touché", {10.0F, 0.0F, 1.8F}, 0.5F, false, false, false, 9.5F},
        {"à côté", {10.0F, 0.0F, 1.9F}, 0.5F, false, false, false, NAN},
        {"derrière", {-1.0F, 0.0F, 0.0F}, 0.5F, false, false, false, NAN},
        {"au-delà de la portée", {21.0F, 0.0F, 0.0F}, 0.5F, false, false, false, NAN},  // 8 + 2.5 × 5 m/s
        {"sur le pont au-dessus", {10.0F, 3.5F, 0.0F}, 0.5F, false, false, false, NAN},
        {"un peu plus haut", {10.0F, 2.5F, 0.0F}, 0.5F, false, false, false, 9.5F},
        {"zone dont on est sorti", {6.0F, 0.0F, 0.0F}, 4.0F, true, false, false, 2.0F},
        {"zone où l'on est déjà", {3.0F, 0.0F, 0.0F}, 4.0F, true, false, false, NAN},
        {"bus, sans dégager", {5.0F, 0.0F, 0.0F}, 1.2F, false, true, false, 3.8F},
        {"bus, en dégageant", {5.0F, 0.0F, 0.0F}, 1.2F, false, true, true, NAN},
    };
    for (const Case& k : cases) {
        start_road();
        TrafficSim::Car& c = on_road(150.0F, 0, 5.0F);
        const glm::vec2 f = sim->front_point(c), dir = sim->heading(c), right{-dir.y, dir.x};
        const glm::vec2 p = f + dir * k.at.x + right * k.at.z;
        sim->add_obstacle({p.x, c.pos.y + k.at.y, p.y}, k.half, true, k.zone, k.priority);
        const TrafficSim::ObstacleGap og = sim->_obstacle_gap(c, k.clearing);
        if (std::isnan(k.gap)) {
            EXPECT_TRUE(std::isinf(og.gap)) << k.what << ": " << og.gap;
        } else {
            EXPECT_NEAR(og.gap, k.gap, 1e-3F) << k.what;
            EXPECT_TRUE(og.is_player) << k.what;
        }
    }
}

TEST_F(TrafficLanesTest, TheProbeNamesTheObstacleItMetAmongOthersOfEveryCell) {
    start_road();
    TrafficSim::Car& c = on_road(150.0F, 0, 5.0F);
    const glm::vec2 f = sim->front_point(c), dir = sim->heading(c), right{-dir.y, dir.x};
    // Registered far to near, some in cells of their own, one beside the way: the nearest in the
    // way is the one named, whatever order the store keeps them in.
    const std::pair<glm::vec2, uint64_t> bodies[] = {{f + dir * 18.0F, 31}, {f + dir * 7.0F + right * 3.5F, 32},
                                                     {f + dir * 12.0F, 33}, {f + dir * 9.0F + right * 0.5F, 34},
                                                     {f + dir * 40.0F, 35}};
    for (const auto& [p, owner] : bodies) sim->add_obstacle({p.x, c.pos.y, p.y}, 0.5F, false, false, false, owner);
    const TrafficSim::ObstacleGap og = sim->_obstacle_gap(c);
    ASSERT_GE(og.index, 0);
    ASSERT_LT(og.index, sim->obstacle_count());
    EXPECT_EQ(sim->obstacle(og.index).owner, 34U);
    EXPECT_NEAR(og.gap, 8.5F, 1e-3F);
    sim->clear_obstacles();
    EXPECT_EQ(sim->_obstacle_gap(c).index, -1);
}

TEST_F(TrafficLanesTest, ThePlayerInTheWayStopsTheCarWhichHonksThenHonksAgain) {
    start_road();
    TrafficSim::Car& c = on_road(200.0F, 0, 8.0F);
    const glm::vec2 f = sim->front_point(c) + sim->heading(c) * 30.0F;
    std::vector<double> honks;
    double stood = -1.0;
    run(20.0, [&] {
        sim->clear_obstacles();
        sim->add_obstacle({f.x, 0.0F, f.y}, 0.4F, true);
        if (c.v < 1.0F && stood < 0.0) stood = sim->time();
        if (c.honk) {
            honks.push_back(sim->time());
            c.honk = false;
        }
    });
    EXPECT_LT(c.v, TrafficSim::STOPPED);
    EXPECT_LT(glm::length(sim->front_point(c) - f), 4.0F);
    ASSERT_GE(honks.size(), 2U);
    EXPECT_NEAR(honks[0] - stood, 1.5, 0.2);
    EXPECT_NEAR(honks[1] - honks[0], 7.5, 0.6);
    // Someone else in the way does not make it honk.
    start_road();
    TrafficSim::Car& d = on_road(200.0F, 0, 8.0F);
    bool honked = false;
    run(10.0, [&] {
        sim->clear_obstacles();
        sim->add_obstacle({f.x, 0.0F, f.y}, 0.4F, false);
        honked |= d.honk;
    });
    EXPECT_LT(d.v, TrafficSim::STOPPED);
    EXPECT_FALSE(honked);
}

TEST_F(TrafficLanesTest, ACarInTheWayOfABusClearsItAfterEightSeconds) {
    start_road();
    TrafficSim::Car& c = on_road(150.0F, 0, 0.0F);
    const glm::vec2 bus = sim->front_point(c) + sim->heading(c) * 4.0F;
    double moved_at = -1.0;
    run(12.0, [&] {
        // The bus's body, and the blockage guard finding the car in front of it until it moves aside.
        sim->clear_obstacles();
        sim->add_obstacle({bus.x, 0.0F, bus.y}, 1.2F, false, false, true);
        if (c.lane == 0) sim->flag_in_way(c);
        if (moved_at < 0.0 && c.v > 0.5F) moved_at = sim->time();
    });
    EXPECT_GT(moved_at, 8.0);
    EXPECT_LT(moved_at, 9.5);
    EXPECT_EQ(c.lane, 1);  // one lane to the left, out of the way
    EXPECT_EQ(c.lane_from, 0);
    // Flagged for good on a one-lane street, it is removed once out of sight after 20 s standing
    // in the way.
    RoadFile one;
    const int j = one.node(300, 0);
    one.row({.a = one.node(0, 0), .b = j, .bwd = 0});
    one.row({.a = j, .b = one.node(400, 0), .bwd = 0});
    start(one);
    const int street = edge({0, 0}, {300, 0});
    TrafficSim::Car& d = sim->add_car(street, 150.0F, 0, 0.0F, 1);
    sim->update_pose(d);
    const int id = d.id;
    const glm::vec2 wall = sim->front_point(d) + sim->heading(d) * 2.0F;
    int removed = 0, tick = 0;
    run(25.0, [&] {
        sim->clear_obstacles();
        sim->add_obstacle({wall.x, 0.0F, wall.y}, 1.0F);  // not a bus body: never cleared
        if (sim->is_live(d.slot) && d.id == id) sim->flag_in_way(d);
        if (++tick % 30 == 0) removed += sim->despawn_far(cam, {});
        if (tick == 60 * 19) {
            EXPECT_EQ(removed, 0);
        }
    });
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(!sim->is_live(d.slot) || sim->slot(d.slot).id != id);
}

TEST_F(TrafficLanesTest, TheCorridorHoldsCarsRunningAlongThePathOnly) {
    Town town;
    start(town.file);
    // Just before the crossroads from the west, heading east; in another edge list, a car whose
    // rear is just past the start of the exit. The first step indexes both.
    TrafficSim::Car& a = car_on({-100, 0}, {0, 0}, 1.0F, 0.0F, {100, 0});
    const int exit = edge({0, 0}, {100, 0});
    TrafficSim::Car& b = sim->add_car(exit, graph->e_start_at(exit) + 4.25F + 0.5F, 0, 0.0F, 1);
    sim->update_pose(b);
    sim->step(TICK, cam);
    const float gap = sim->_corridor_gap(a);
    EXPECT_LT(gap, 12.0F);
    EXPECT_GT(gap, 1.0F);
    const TrafficSim::PathAhead path = sim->_path_ahead(a);
    ASSERT_GT(path.count, 3);
    EXPECT_FLOAT_EQ(path.at[0].d, 0.0F);
    EXPECT_LE(path.at[path.count - 1].d, TrafficSim::CORRIDOR_REACH);
    // A car standing across the approach at right angles, its front on the path, is left to
    // the crossing rules.
    start(town.file);
    const int west = edge({-100, 0}, {0, 0}), cross = edge({-50, -50}, {-50, 40});
    const CrossingEntry* cr = nullptr;
    for (const CrossingEntry& c : graph->e_crossings(west)) {
        if (c.road == cross) cr = &c;
    }
    ASSERT_NE(cr, nullptr);
    TrafficSim::Car& back = sim->add_car(west, cr->at - 6.0F, 0, 0.0F, 1);
    TrafficSim::Car& x = sim->add_car(cross, cr->oat, 0, 0.0F, 1);
    sim->update_pose(back);
    sim->update_pose(x);
    sim->step(TICK, cam);
    EXPECT_TRUE(std::isinf(sim->_corridor_gap(back))) << sim->_corridor_gap(back);
}

// Two lanes narrowing into one: the car already turning into the exit goes first and the one
// beside it, still before the line, follows it. Each used to wait for the other for good (the
// one behind for the car ahead in the junction, the one ahead for the nose beside it in its
// path), a circular jam only the untangler's removal ended; also once the first car was out of
// its curve with its rear still in the junction.
TEST_F(TrafficLanesTest, TwoLanesMergingIntoOneLetTheCarAheadGoFirst) {
    struct Case {
        const char* name;
        float ahead_before_line;   // m, the car in the right lane
        float beside_before_line;  // m, the car in the left lane
        float v;
        glm::vec2 exit;  // where the street out leads
        int exit_lanes;
    };
    const Case cases[] = {{"côte à côte à l'arrêt, tout droit", 0.1F, 0.7F, 0.0F, {100, 0}, 1},
                          {"côte à côte en roulant, tout droit", 0.5F, 1.0F, 2.0F, {100, 0}, 1},
                          {"décalées, tout droit", 0.2F, 3.0F, 1.0F, {100, 0}, 1},
                          {"côte à côte, à gauche", 0.1F, 0.7F, 0.0F, {70, -70}, 1},
                          {"côte à côte, à droite", 0.1F, 0.7F, 0.0F, {70, 70}, 1},
                          {"en roulant, à gauche", 0.5F, 1.0F, 2.0F, {70, -70}, 1},
                          {"en roulant, à droite", 0.5F, 1.0F, 2.0F, {70, 70}, 1},
                          {"deux voies en coude à gauche", 0.1F, 0.7F, 0.0F, {80, -58}, 2},
                          {"deux voies en coude à droite", 0.1F, 0.7F, 0.0F, {80, 58}, 2},
                          {"deux voies en coude à gauche, décalées", 0.4F, 1.1F, 0.0F, {80, -58}, 2},
                          {"deux voies en coude à droite, décalées", 0.4F, 1.1F, 0.0F, {80, 58}, 2},
                          // The car from the left lane is out of its curve first, its rear still in
                          // the junction, the other one's nose at its line just ahead of its middle.
                          {"deux voies en coude à droite, côte à côte à 1 m", 1.0F, 1.0F, 0.0F, {80, 58}, 2},
                          {"deux voies en coude à droite, côte à côte à 2 m en roulant", 2.0F, 2.0F, 3.0F, {80, 58}, 2},
                          {"deux voies en coude à droite, la droite un peu derrière", 0.1F, 0.5F, 3.0F, {80, 58}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFile file;
        const int a = file.node(-100, 0), b = file.node(0, 0), d = file.node(c.exit.x, c.exit.y);
        file.row({.a = a, .b = b, .fwd = 2, .bwd = 0});
        file.row({.a = b, .b = d, .fwd = c.exit_lanes, .bwd = 0});
        start(file);
        const int in = edge({-100, 0}, {0, 0}), out = edge({0, 0}, c.exit);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        TrafficSim::Car& right = sim->add_car(in, graph->e_stop_at(in) - c.ahead_before_line, 1, c.v, 1);
        TrafficSim::Car& left = sim->add_car(in, graph->e_stop_at(in) - c.beside_before_line, 0, c.v, 1);
        for (TrafficSim::Car* car : {&right, &left}) {
            car->next_move = graph->move_between_id(in, out);
            car->next_lane = 0;
            sim->update_pose(*car);
        }
        const int first = right.slot, second = left.slot;
        run(20.0);
        for (const int slot : {first, second}) {
            ASSERT_TRUE(sim->is_live(slot));
            const TrafficSim::Car& car = sim->slot(slot);
            EXPECT_EQ(car.edge, out) << sim->describe(car);
            EXPECT_FALSE(car.on_move) << sim->describe(car);
        }
    }
}

}  // namespace
}  // namespace game
