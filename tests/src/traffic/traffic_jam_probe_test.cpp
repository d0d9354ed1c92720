/*
 * Checks the text and counts that TrafficJamProbe reports about standing traffic: the car ahead,
 * the queue in front, the jam message, the limits line and the cars frozen around a point. Each
 * test places cars by hand and asks the probe straight away. No simulation tick runs, so speeds,
 * stuck times and positions are exactly the values set. The expected strings are in French and
 * compared as text, so rewording a message in the probe breaks these tests.
 */
#include "src/traffic/traffic_jam_probe.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "src/traffic/traffic_routed_sim.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

// Goes into the road row as its osm value and comes back in the jam message as the way of the
// oldest car.
constexpr int64_t STREET_WAY = 4242;

class TrafficJamProbeTest : public TrafficTest {
protected:
    // A one-way dead-end street of two lanes from (0, 0) to (200, 0), run by the routed
    // simulation.
    void start_street() {
        // Replaces start(), which would build a plain TrafficSim without the pin() and halt_at()
        // used here.
        RoadFile f;
        const int a = f.node(0, 0), b = f.node(200, 0);
        f.row({.a = a, .b = b, .fwd = 2, .bwd = 0, .osm = STREET_WAY});
        graph = build(f);
        auto r = std::make_unique<TrafficRoutedSim>(graph, nullptr, 1);
        // Taken before the move, since r is empty afterwards; sim then owns the object.
        routed = r.get();
        sim = std::move(r);
        street = edge({0, 0}, {200, 0});
    }
    // A standing posed car at s on the street (model 0: 3.9 m long).
    TrafficCar& standing(float s, float stuck, int lane = 0) {
        TrafficCar& c = sim->add_car(street, s, lane, 0.0F, 0);
        // Set directly, as no tick runs to build up the time.
        c.stuck = stuck;
        sim->update_pose(c);
        return c;
    }

    // Non-owning view of the object held by sim. It stays null in tests that call start() instead
    // of start_street().
    TrafficRoutedSim* routed = nullptr;
    int street = -1;
};

TEST_F(TrafficJamProbeTest, TwoCarsThatSeeEachOtherAheadAreListedOnce) {
    // A lone two-way street: each end is a dead end with a U-turn, so each car's next edge is
    // the other's.
    RoadFile f;
    const int a = f.node(0, 0), b = f.node(100, 0);
    f.row({.a = a, .b = b});
    start(f);
    TrafficCar& x = sim->add_car(edge({0, 0}, {100, 0}), 50.0F, 0, 0.0F, 1);
    TrafficCar& y = sim->add_car(edge({100, 0}, {0, 0}), 50.0F, 0, 0.0F, 1);
    ASSERT_EQ(TrafficJamProbe::car_ahead(*sim, x), &y);
    ASSERT_EQ(TrafficJamProbe::car_ahead(*sim, y), &x);
    // The chain x, y, x closes on itself, so the queue has to end at the first car already listed.
    EXPECT_EQ(TrafficJamProbe::queue(*sim, x), (std::vector<const TrafficCar*>{&x, &y}));
    EXPECT_EQ(TrafficJamProbe::queue(*sim, y), (std::vector<const TrafficCar*>{&y, &x}));
    const std::vector<std::string> lines = TrafficJamProbe::describe_queue(*sim, x);
    ASSERT_EQ(lines.size(), 2U);
    // rfind with position 0 matches only at the start of the line, so this is a prefix check.
    EXPECT_EQ(lines[0].rfind(engine::format("voiture %d way ", x.id), 0), 0U) << lines[0];
    EXPECT_EQ(lines[1].rfind(engine::format("voiture %d way ", y.id), 0), 0U) << lines[1];
    EXPECT_NE(lines[1].find(" ; meneur à "), std::string::npos);
}

TEST_F(TrafficJamProbeTest, TheCarAheadIsTheNearestOnItsEdgeInAnyLaneAndTheQueueStopsAtHops) {
    start_street();
    TrafficCar& rear = standing(20.0F, 0.0F);
    TrafficCar& far = standing(120.0F, 0.0F);
    TrafficCar& near = standing(60.0F, 0.0F, 1);
    TrafficCar& level = standing(20.0F, 0.0F, 1);  // beside it, not ahead
    EXPECT_EQ(TrafficJamProbe::car_ahead(*sim, rear), &near);
    EXPECT_EQ(TrafficJamProbe::car_ahead(*sim, near), &far);
    EXPECT_EQ(TrafficJamProbe::car_ahead(*sim, far), nullptr);  // a dead end: no next edge
    EXPECT_EQ(TrafficJamProbe::queue(*sim, rear), (std::vector<const TrafficCar*>{&rear, &near, &far}));
    // The limit counts the asking car too: 2 gives rear and near, leaving out far.
    EXPECT_EQ(TrafficJamProbe::queue(*sim, rear, 2), (std::vector<const TrafficCar*>{&rear, &near}));
    EXPECT_EQ(TrafficJamProbe::queue(*sim, level).size(), 3U);
}

TEST_F(TrafficJamProbeTest, OnlyOrdinaryCarsStandingTenSecondsMakeAJam) {
    start_street();
    struct Case {
        const char* what;
        float stuck_near, stuck_far;
        bool pin_near, pin_far;
        std::string expect;
    };
    const std::string way = std::to_string(STREET_WAY);
    const Case cases[] = {
        {"ordinary", 25.0F, 40.0F, false, false,
         "bouchon de la circulation ordinaire : 2 voiture(s) immobile(s) devant elle, la plus ancienne (way " + way + ") depuis 40 s"},
        {"oldest routed", 25.0F, 40.0F, false, true,
         "bouchon de la circulation ordinaire : 1 voiture(s) immobile(s) devant elle, la plus ancienne (way " + way + ") depuis 25 s"},
        {"only routed", 25.0F, 40.0F, true, true, ""},
        {"too recent", 4.0F, 9.5F, false, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Stuck longer than both others, yet the messages count at most 2 cars and name 40 s, so
        // the asking car is left out of its own jam.
        TrafficCar& rear = standing(20.0F, 60.0F);
        TrafficCar& near = standing(60.0F, k.stuck_near);
        TrafficCar& far = standing(120.0F, k.stuck_far);
        if (k.pin_near) routed->pin(near);
        if (k.pin_far) routed->pin(far);
        EXPECT_EQ(TrafficJamProbe::jam_ahead(*sim, rear), k.expect);
        // Empties the street, or cars left from one case would be counted in the next.
        for (TrafficCar* c : {&rear, &near, &far}) sim->remove_car(*c);
    }
    // A moving car ahead is no part of the jam.
    TrafficCar& rear = standing(20.0F, 0.0F);
    TrafficCar& near = standing(60.0F, 30.0F);
    TrafficCar& far = standing(120.0F, 50.0F);
    // Its 50 s of stuck time are kept, so speed alone must exclude it and leave only near.
    far.v = 3.0F;
    EXPECT_NE(TrafficJamProbe::jam_ahead(*sim, rear).find("1 voiture(s) immobile(s) devant elle"), std::string::npos);
    (void)near;
}

TEST_F(TrafficJamProbeTest, TheLimitsLineNamesLeaderObstacleAndHalt) {
    start_street();
    TrafficCar& c = standing(100.0F, 12.4F);
    // s marks the front of a car: 150 - 100 - 3.9 m of length gives the 46.1 m gap.
    standing(150.0F, 0.0F);  // its rear 46.1 m ahead
    EXPECT_EQ(TrafficJamProbe::limits(*sim, c),
              "meneur à 46.1 m (v 0.0), couloir inf m, obstacle inf m, immobile 12 s, en travers 0 s, arrêt imposé -");
    EXPECT_EQ(TrafficJamProbe::nearest_obstacle(*sim, c), "aucun obstacle connu");

    // The player 5 m ahead on its lane, and a bus stop far off the road.
    const glm::vec2 front = sim->front_point(c);
    // The road's second coordinate is the world z. The limit reads 5.0 - 0.5 = 4.5 m, to the
    // obstacle's edge, while the nearest-obstacle part reads 5.0 m, to its centre.
    sim->add_obstacle({front.x + 5.0F, 0.0F, front.y}, 0.5F, true);
    sim->add_obstacle({front.x + 60.0F, 0.0F, front.y + 40.0F}, 1.3F, false, false, true);
    routed->halt_at(c, street, 180.0F);
    c.in_way = 3.0F;
    EXPECT_EQ(TrafficJamProbe::limits(*sim, c),
              engine::format("meneur à 46.1 m (v 0.0), couloir inf m, obstacle 4.5 m (joueur), immobile 12 s, en travers 3 s, "
                             "arrêt imposé %d à 180.0 ; obstacle le plus proche à 5.0 m de l'avant, en (%.1f, %.1f), "
                             "demi-largeur 0.50 m, le joueur",
                             street, static_cast<double>(front.x + 5.0F), static_cast<double>(front.y)));
    // pin() is not called here; the halt set above is enough for the car to be described this way.
    EXPECT_NE(TrafficJamProbe::describe_queue(*sim, c)[0].find(" ; à destination imposée"), std::string::npos);
}

TEST_F(TrafficJamProbeTest, CrossingsOfTheEdgeAreListedWithTheirHolder) {
    Town town;
    start(town.file);
    // A car on the street being crossed; its limits line is the one examined.
    TrafficCar& a = car_on({-100, 0}, {0, 0}, 80.0F, 0.0F);
    // The street crossing at x = -50, its car within its decision distance: it takes the hold.
    TrafficCar& b = car_on({-50, 40}, {-50, -50}, graph->e_stop_at(edge({-50, 40}, {-50, -50})) - 32.0F, 0.0F);
    // Must come before road_holder(): this query is what makes b take the hold, and INF means
    // nothing stops b at the crossing.
    ASSERT_EQ(sim->_crossing_gap(b, b.edge), TrafficSim::INF);
    const int holder = sim->road_holder(TrafficSim::_cross_key(a.edge, b.edge));
    ASSERT_GE(holder, 0);
    // The holder is a slot index, not a car id, so it goes through slot() before the comparison.
    ASSERT_EQ(sim->slot(holder).id, b.id);
    const std::string line = TrafficJamProbe::limits(*sim, a);
    int listed = 0;
    for (const CrossingEntry& cr : graph->e_crossings(a.edge)) {
        ASSERT_EQ(cr.kind, CrossingKind::ROAD);
        // Only the crossing with b's street names a holder; the others must end right after the
        // road number.
        const std::string held = cr.road == b.edge ? engine::format(", tenu par %d", b.id) : "";
        EXPECT_NE(line.find(engine::format(" ; croisement à %.1f (%d%s)", static_cast<double>(cr.at), cr.road, held.c_str())),
                  std::string::npos)
            << line;
        ++listed;
    }
    // Keeps the test from passing on an edge without crossings, where the loop checks nothing.
    EXPECT_GE(listed, 1);
}

TEST_F(TrafficJamProbeTest, FrozenAroundCountsOrdinaryPosedCarsWithinTheRadius) {
    start_street();
    standing(50.0F, 45.0F);
    standing(80.0F, 10.0F);
    TrafficCar& pinned = standing(110.0F, 45.0F);
    routed->pin(pinned);
    standing(195.0F, 45.0F);  // beyond the radius
    // Within the radius and stuck for 45 s, but update_pose() is not called, so it must not count.
    TrafficCar& unposed = sim->add_car(street, 30.0F, 0, 0.0F, 0);
    unposed.stuck = 45.0F;
    const TrafficJamProbe::Frozen f = TrafficJamProbe::frozen_around(*sim, {60.0F, 0.0F}, 100.0F);
    // The cars at 50 and 80 m count. The pinned one at 110 m is in range but not ordinary, and the
    // one at 195 m is 135 m away.
    EXPECT_EQ(f.near, 2);
    // Of those two, 45 s of standing counts as frozen and 10 s does not.
    EXPECT_EQ(f.frozen, 1);
}

}  // namespace
}  // namespace game
