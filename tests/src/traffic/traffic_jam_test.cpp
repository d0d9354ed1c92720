#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "src/traffic/traffic_jam.h"
#include "src/traffic/traffic_sim.h"
#include "tests/support/guided_vehicle_stand_in.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

constexpr float SIDE = 9.0F;  // m, side of a block: a car on a stop line leaves less than a car's room

// A one-way loop of four short streets around a block with its corner at (x, 0), driven
// clockwise seen from above; a car standing on each stop line fills the next street so that
// nobody has room to go on.
void add_block(RoadFile& f, double x) {
    const int a = f.node(x, 0), b = f.node(x + SIDE, 0), c = f.node(x + SIDE, SIDE), d = f.node(x, SIDE);
    f.row({.a = a, .b = b, .bwd = 0});
    f.row({.a = b, .b = c, .bwd = 0});
    f.row({.a = c, .b = d, .bwd = 0});
    f.row({.a = d, .b = a, .bwd = 0});
}

class TrafficJamTest : public TrafficTest {
protected:
    // Four cars, one on each stop line of the block at x; their slots, in creation order.
    std::vector<int> jam_block(double x) {
        const std::vector<glm::vec2> corners = {{x, 0}, {x + SIDE, 0}, {x + SIDE, SIDE}, {x, SIDE}};
        std::vector<int> slots;
        for (int i = 0; i < 4; ++i) {
            const int e = edge(corners[i], corners[(i + 1) % 4]);
            TrafficSim::Car& c = sim->add_car(e, graph->e_stop_at(e), 0, 0.0F, 1);
            sim->update_pose(c);
            slots.push_back(c.slot);
        }
        return slots;
    }
    // Runs with the despawning pass every 0.5 s, as the traffic node does.
    void run_despawning(double seconds, const TrafficSim::HiddenTest& hidden = {}) {
        int tick = 0;
        run(seconds, [&] {
            if (++tick % 30 == 0) removed += sim->despawn_far(cam, hidden);
        });
    }
    [[nodiscard]] std::vector<int> live_ids() const {
        std::vector<int> ids;
        for (int slot : sim->cars()) ids.push_back(sim->slot(slot).id);
        return ids;
    }
    int removed = 0;
};

TEST_F(TrafficJamTest, FourCarsBlockingEachOtherAreUntangledAfterAMinute) {
    RoadFile f;
    add_block(f, 0.0);
    start(f);
    cam = {SIDE / 2.0F, 0.0F, SIDE / 2.0F};
    const std::vector<int> slots = jam_block(0.0);
    // Each waits for the car on its exit: a cycle, headed by the lowest id.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TrafficJam::waits_for(*sim, sim->slot(slots[i])), slots[(i + 1) % 4]);
    const TrafficJam::Head h = TrafficJam::head_of(*sim, sim->slot(slots[2]));
    EXPECT_TRUE(h.cycle);
    EXPECT_EQ(h.head, slots[0]);
    EXPECT_EQ(h.chain, (std::vector<int>{slots[2], slots[3], slots[0], slots[1]}));
    const int first = sim->slot(slots[0]).id;
    run_despawning(59.0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(sim->stats().commits, 0);
    run_despawning(3.0);
    EXPECT_EQ(removed, 1);
    const std::vector<int> ids = live_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), first), 0);
    // The room it leaves lets the others go round.
    run_despawning(20.0);
    EXPECT_GT(sim->stats().commits, 0);
    EXPECT_EQ(removed, 1);
}

TEST_F(TrafficJamTest, AHeadInViewGivesWayToTheNearestCarBehindItAfterItsTime) {
    RoadFile f;
    add_block(f, 0.0);
    start(f);
    const std::vector<int> slots = jam_block(0.0);
    const glm::vec3 seen = sim->slot(slots[0]).pos;
    const TrafficSim::HiddenTest hidden = [seen](glm::vec3 p) { return std::fabs(p.x - seen.x) + std::fabs(p.z - seen.z) > 0.1F; };
    // On a cycle every other car is one car from the head along some chain.
    const auto heads = TrafficJam::blocked_heads(*sim, 0.0F);
    ASSERT_EQ(heads.size(), 1U);
    EXPECT_TRUE(heads[0].cycle);
    std::vector<int> queue = heads[0].queue;
    std::sort(queue.begin(), queue.end());
    EXPECT_EQ(queue, (std::vector<int>{slots[1], slots[2], slots[3]}));
    const int behind = sim->slot(heads[0].queue[0]).id;
    run_despawning(140.0, hidden);
    EXPECT_EQ(removed, 0);
    run_despawning(12.0, hidden);
    EXPECT_EQ(removed, 1);
    const std::vector<int> ids = live_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), behind), 0);
}

TEST_F(TrafficJamTest, AtMostTwoARemovedEachSecondAndNeverAProtectedCar) {
    RoadFile f;
    for (int k = 0; k < 4; ++k) add_block(f, 100.0 * k);
    start(f);
    std::vector<std::vector<int>> blocks;
    for (int k = 0; k < 4; ++k) blocks.push_back(jam_block(100.0 * k));
    // The head of the last block is protected, and so is every other car of it.
    for (int slot : blocks[3]) sim->untangle().protect(sim->slot(slot));
    EXPECT_TRUE(sim->untangle().is_protected(sim->slot(blocks[3][0])));
    run(61.0);
    EXPECT_EQ(sim->untangle().step(*sim, {}), 2);
    EXPECT_EQ(sim->untangle().step(*sim, {}), 0);  // once a second
    run(1.1);
    EXPECT_EQ(sim->untangle().step(*sim, {}), 1);
    run(200.0);
    EXPECT_EQ(sim->untangle().step(*sim, {}), 0);
    for (int slot : blocks[3]) EXPECT_TRUE(sim->is_live(slot));
    // Released, they go like any other.
    for (int slot : blocks[3]) sim->untangle().release(sim->slot(slot));
    run(1.1);
    EXPECT_EQ(sim->untangle().step(*sim, {}), 1);
}

// A straight street of `n` cars 6 m apart, the first with its front on the stop line of an
// edge that goes on into another.
class TrafficQueueTest : public TrafficJamTest {
protected:
    void start_street() {
        RoadFile f;
        const int j = f.node(300, 0);
        f.row({.a = f.node(0, 0), .b = j, .bwd = 0});
        f.row({.a = j, .b = f.node(400, 0), .bwd = 0});
        start(f);
        street = edge({0, 0}, {300, 0});
    }
    std::vector<int> queue(int n) {
        std::vector<int> slots;
        for (int i = 0; i < n; ++i) {
            TrafficSim::Car& c = sim->add_car(street, graph->e_stop_at(street) - 6.0F * static_cast<float>(i), 0, 0.0F, 1);
            c.stuck = 70.0F;
            sim->update_pose(c);
            slots.push_back(c.slot);
        }
        return slots;
    }
    int street = -1;
};

TEST_F(TrafficQueueTest, ChainsEndAtTheFrontAtAMovingCarOrAfterTwentyFourHops) {
    start_street();
    const std::vector<int> q = queue(26);
    const TrafficJam::Head whole = TrafficJam::head_of(*sim, sim->slot(q[5]));
    EXPECT_FALSE(whole.cycle);
    EXPECT_EQ(whole.head, q[0]);
    EXPECT_EQ(whole.chain.size(), 6U);
    // From the last car, the 24th car followed waits for the head.
    const TrafficJam::Head cut = TrafficJam::head_of(*sim, sim->slot(q[25]));
    EXPECT_EQ(cut.chain.size(), 24U);
    EXPECT_EQ(cut.head, q[1]);
    // A moving car ends the chain at the car behind it.
    sim->slot(q[2]).v = 5.0F;
    EXPECT_EQ(TrafficJam::head_of(*sim, sim->slot(q[5])).head, q[3]);
    // Cars farther than 15 m apart do not wait for each other.
    EXPECT_EQ(TrafficJam::waits_for(*sim, sim->slot(q[0])), -1);
}

TEST_F(TrafficQueueTest, BlockedHeadsListTheirQueueNearestFirst) {
    start_street();
    const std::vector<int> q = queue(4);
    const auto heads = TrafficJam::blocked_heads(*sim, 60.0F);
    ASSERT_EQ(heads.size(), 1U);
    EXPECT_EQ(heads[0].head, q[0]);
    EXPECT_FALSE(heads[0].cycle);
    EXPECT_FALSE(heads[0].starved);
    EXPECT_EQ(heads[0].queue, (std::vector<int>{q[1], q[2], q[3]}));
    // A head stopped for less than the time asked is not one.
    sim->slot(q[0]).stuck = 30.0F;
    EXPECT_TRUE(TrafficJam::blocked_heads(*sim, 60.0F).empty());
}

TEST_F(TrafficJamTest, LegitimateCauses) {
    // A dead end.
    RoadFile dead;
    dead.row({.a = dead.node(0, 0), .b = dead.node(100, 0), .bwd = 0});
    start(dead);
    TrafficSim::Car& d = car_on({0, 0}, {100, 0}, 1.0F, 0.0F);
    EXPECT_STREQ(TrafficJam::legitimate_cause(*sim, d), "impasse");
    // An obstacle under 10 m ahead, not beyond.
    RoadFile street;
    const int j = street.node(100, 0);
    street.row({.a = street.node(0, 0), .b = j, .bwd = 0});
    street.row({.a = j, .b = street.node(200, 0), .bwd = 0});
    start(street);
    TrafficSim::Car& o = car_on({0, 0}, {100, 0}, 50.0F, 2.0F, {200, 0});  // sees 13 m ahead
    EXPECT_STREQ(TrafficJam::legitimate_cause(*sim, o), "");
    const glm::vec2 f = sim->front_point(o);
    sim->add_obstacle({f.x + 9.0F, 0.0F, f.y}, 0.3F);
    EXPECT_STREQ(TrafficJam::legitimate_cause(*sim, o), "obstacle");
    sim->clear_obstacles();
    sim->add_obstacle({f.x + 11.0F, 0.0F, f.y}, 0.3F);
    EXPECT_STREQ(TrafficJam::legitimate_cause(*sim, o), "");
    // A light that is not green, for two minutes.
    Town town;
    start(town.file);
    TrafficSim::Car& r = car_on({-100, 0}, {0, 0}, 1.0F, 0.0F, {100, 0});
    while (sim->signals().light(r.edge, sim->time()) == TrafficSignals::Light::GREEN) sim->step(1.0, cam);
    r.v = 0.0F;
    r.stuck = 100.0F;
    EXPECT_STREQ(TrafficJam::legitimate_cause(*sim, r), "feu");
    r.stuck = 121.0F;
    EXPECT_STREQ(TrafficJam::legitimate_cause(*sim, r), "");
}

TEST_F(TrafficJamTest, ACarBeforeAClaimedTramCrossingHasAReason) {
    Town town;
    graph = build(town.file);
    const std::vector<glm::vec3> pts = {{130.0F, 0.0F, -50.0F}, {130.0F, 0.0F, 50.0F}};
    const std::vector<float> dist = {0.0F, 100.0F};
    const GuidedPath line{pts, dist, true};
    ASSERT_GT(graph->attach_crossings({&line, 1}), 0);
    sim = std::make_unique<TrafficSim>(graph);
    PriorityVehiclesStandIn trams;
    auto tram = trams.add(0);
    tram->head = 10.0;  // 40 m before the crossing
    tram->speed_now = 8.0;
    sim->set_priority_vehicles({{&trams, 0, 1}});
    const int e = edge({100, 0}, {200, 0});
    float at = -1.0F;
    for (const CrossingEntry& cr : graph->e_crossings(e)) {
        if (cr.kind == CrossingKind::LINE) at = cr.at;
    }
    ASSERT_GT(at, 0.0F);
    TrafficSim::Car& c = sim->add_car(e, at - 4.0F, 0, 0.0F, 1);
    sim->update_pose(c);
    sim->step(TICK, cam);  // indexes the running tram
    c.stuck = 200.0F;
    EXPECT_STREQ(TrafficJam::legitimate_cause(*sim, c), "priorité");
    tram->head = 90.0;  // gone past
    sim->step(0.2, cam);
    EXPECT_STRNE(TrafficJam::legitimate_cause(*sim, c), "priorité");
}

// A car standing on a street behind another: the untangler's clock is driven by hand, each car
// put back where the case wants it after every second of simulation.
class TrafficStarvedTest : public TrafficQueueTest {
protected:
    struct Pose {
        float s, v, stuck;
    };
    void set(TrafficSim::Car& c, Pose p) {
        c.s = p.s;
        c.v = p.v;
        c.stuck = p.stuck;
        c.acc = 0.0F;
    }
    // One second on; then the head and the car ahead as given; the untangler's removals.
    int second(TrafficSim::Car& head, Pose h, TrafficSim::Car& ahead, Pose a) {
        sim->step(1.0, cam);
        set(head, h);
        set(ahead, a);
        return sim->untangle().step(*sim, {});
    }
};

TEST_F(TrafficStarvedTest, AHeadWaitingForAMovingCarGetsAGrace) {
    start_street();
    TrafficSim::Car& head = sim->add_car(street, 50.0F, 0, 0.0F, 1);
    TrafficSim::Car& ahead = sim->add_car(street, 60.0F, 0, 0.0F, 1);  // 5.75 m ahead
    sim->update_pose(head);
    sim->update_pose(ahead);
    const Pose moving{60.0F, 2.0F, 0.0F}, gone{150.0F, 8.0F, 0.0F};
    EXPECT_EQ(second(head, {50.0F, 0.0F, 65.0F}, ahead, moving), 0);
    const auto heads = TrafficJam::blocked_heads(*sim, 60.0F);
    ASSERT_EQ(heads.size(), 1U);
    EXPECT_EQ(heads[0].head, head.slot);
    EXPECT_TRUE(heads[0].starved);
    // The stream has gone by: it waits for nobody, and is left alone 20 s after it was last
    // found starved.
    for (int k = 1; k < 20; ++k) EXPECT_EQ(second(head, {50.0F, 0.0F, 65.0F + k}, ahead, gone), 0) << k;
    EXPECT_FALSE(TrafficJam::blocked_heads(*sim, 60.0F)[0].starved);
    EXPECT_EQ(second(head, {50.0F, 0.0F, 85.0F}, ahead, gone), 1);
    EXPECT_FALSE(sim->is_live(head.slot));
}

TEST_F(TrafficStarvedTest, AStarvedHeadGoesAfterAHundredSeconds) {
    start_street();
    TrafficSim::Car& head = sim->add_car(street, 50.0F, 0, 0.0F, 1);
    TrafficSim::Car& ahead = sim->add_car(street, 60.0F, 0, 0.0F, 1);
    sim->update_pose(head);
    sim->update_pose(ahead);
    const Pose moving{60.0F, 2.0F, 0.0F};
    for (float stuck : {60.0F, 80.0F, 99.0F}) EXPECT_EQ(second(head, {50.0F, 0.0F, stuck}, ahead, moving), 0) << stuck;
    EXPECT_EQ(second(head, {50.0F, 0.0F, 100.5F}, ahead, moving), 1);
}

}  // namespace
}  // namespace game
