// Cars never close up into one another, whatever their update rate: near the camera a car moves
// in 1/30 s steps, far from it in steps of a quarter second, several metres at town speed. The
// footprints are judged as the traffic scenario judges them.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "src/traffic/scenarios/traffic_scenario.h"
#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

class TrafficClosingTest : public TrafficTest {
protected:
    // The first two posed cars whose footprints meet, as their two descriptions; "" when none.
    [[nodiscard]] std::string first_overlap() const {
        for (const int sa : sim->cars()) {
            for (const int sb : sim->cars()) {
                const TrafficSim::Car& a = sim->slot(sa);
                const TrafficSim::Car& b = sim->slot(sb);
                if (a.id >= b.id || !a.pose_valid || !b.pose_valid) continue;
                if (TrafficScenario::overlap(a, b, TrafficScenario::SHRINK)) return sim->describe(a) + " | " + sim->describe(b);
            }
        }
        return {};
    }
    // Where each camera distance puts the cars: updated 30, 10 and 4 times a second.
    struct Rate {
        const char* what;
        glm::vec3 cam;
    };
    // A junction where a street from the south turns north-west, and a two-way road (east-west)
    // passes 0.3 m past the junction's centre sharing no node with it: its crossing with the
    // street out lies in the junction itself.
    static constexpr glm::vec2 MOUTH_EXIT{-70.0F, -70.0F};
    static constexpr glm::vec2 MOUTH_SHORT_EXIT{-7.0F, -7.0F};  // a dead end 9.9 m long
    static constexpr glm::vec2 MOUTH_FROM{-80.0F, -0.3F};
    static constexpr glm::vec2 MOUTH_TO{80.0F, -0.3F};
    [[nodiscard]] static RoadFile mouth_file(glm::vec2 exit = MOUTH_EXIT) {
        RoadFile file;
        const int j = file.node(0, 0);
        file.row({.a = file.node(0, 100), .b = j, .bwd = 0});
        file.row({.a = j, .b = file.node(exit.x, exit.y), .bwd = 0});
        file.row({.a = file.node(MOUTH_FROM.x, MOUTH_FROM.y), .b = file.node(MOUTH_TO.x, MOUTH_TO.y), .kmh = 50.0});
        return file;
    }
    // The eastbound road's crossing with the street out; nullptr when it has none.
    [[nodiscard]] const CrossingEntry* mouth_crossing(glm::vec2 exit = MOUTH_EXIT) const {
        const CrossingEntry* met = nullptr;
        for (const CrossingEntry& cr : graph->e_crossings(edge(MOUTH_FROM, MOUTH_TO))) met = cr.road == edge({0, 0}, exit) ? &cr : met;
        return met;
    }
    static constexpr Rate RATES[] = {
        {"près", {0.0F, 0.0F, 0.0F}},
        {"à mi-distance", {100.0F, 0.0F, 0.0F}},
        {"loin", {2000.0F, 0.0F, 2000.0F}},
    };
};

// Two junctions joined by a link a metre long, with a STOP at its end: a car coming through the
// first junction at town speed must stand on the link's stop line, not past it with its nose in
// the second junction (a far car moves 2.5 m a step, more than the link), and then go on.
TEST_F(TrafficClosingTest, ACarOutOfAJunctionOntoALinkShorterThanItsStepStopsOnTheLinksLine) {
    constexpr float LINK = 5.0F;  // m between the junctions, a metre of it usable
    constexpr int STOP = 2;
    for (const Rate& rate : RATES) {
        RoadFile file;
        const int j1 = file.node(0, 0), j2 = file.node(LINK, 0);
        file.row({.a = file.node(-100, 0), .b = j1, .bwd = 0});
        file.row({.a = j1, .b = j2, .bwd = 0, .ctl_b = STOP});
        file.row({.a = j2, .b = file.node(100, 0), .bwd = 0});
        file.row({.a = file.node(0, -100), .b = j1});
        file.row({.a = file.node(LINK, 100), .b = j2, .bwd = 0});
        file.row({.a = j2, .b = file.node(LINK, -100), .bwd = 0});
        start(file);
        cam = rate.cam;
        const int link = edge({0, 0}, {LINK, 0}), beyond = edge({LINK, 0}, {100, 0});
        ASSERT_LT(graph->e_stop_at(link) - graph->e_start_at(link), 1.5F) << "the link is shorter than a far car's step";
        const int slot = car_on({-100, 0}, {0, 0}, 20.0F, 10.0F, {LINK, 0}).slot;
        float past = -INFINITY;
        bool through = false;
        run(15.0, [&] {
            const TrafficSim::Car& c = sim->slot(slot);
            if (c.edge == link && !c.on_move && !c.committed) past = std::max(past, c.s - graph->e_stop_at(link));
            through = through || c.edge == beyond;
        });
        EXPECT_LE(past, 1e-3F) << rate.what << " : l'avant de la voiture dépasse la ligne du lien de " << past << " m";
        EXPECT_TRUE(through) << rate.what << " : elle marque le STOP puis passe le second carrefour";
    }
}

// A car drives through a junction at town speed onto a link a metre long; beyond the link, a car
// that has just turned out of the second junction stands with its rear still in it. Over so short
// a link the coming car must sight it from the first junction on, and neither its step (2.5 m for
// a far car) nor its nose may carry it into the standing car.
TEST_F(TrafficClosingTest, ACarThroughAJunctionSightsAndStopsClearOfACarStandingBeyondAShortLink) {
    constexpr float LINK = 5.0F;  // m between the junctions, a metre of it usable
    struct Case {
        const char* what;
        glm::vec2 exit;  // where the street out of the second junction leads
    };
    const Case cases[] = {
        {"à droite", {LINK, 13}},
        {"à gauche", {LINK, -13}},
        {"tout droit", {LINK + 13, 0}},
    };
    for (const Rate& rate : RATES) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + ", " + rate.what;
            RoadFile file;
            const glm::vec2 second(LINK, 0.0F);
            const int j1 = file.node(0, 0), j2 = file.node(second.x, second.y);
            file.row({.a = file.node(-100, 0), .b = j1, .bwd = 0, .cm = 250.0});
            file.row({.a = j1, .b = j2, .bwd = 0, .cm = 250.0});
            file.row({.a = j1, .b = file.node(0, 100), .bwd = 0, .cm = 250.0});
            file.row({.a = file.node(0, -100), .b = j1, .bwd = 0, .cm = 250.0});
            // The second junction's other arms only lead into it: from the link there is one way.
            for (const Case& arm : cases) {
                const glm::vec2 far = second + (arm.exit - second) * 8.0F;
                if (arm.exit == c.exit) file.row({.a = j2, .b = file.node(arm.exit.x, arm.exit.y), .bwd = 0, .cm = 250.0});
                else file.row({.a = file.node(far.x, far.y), .b = j2, .bwd = 0, .cm = 250.0});
            }
            start(file);
            cam = rate.cam;
            const int out = edge(second, c.exit);
            ASSERT_GE(out, 0) << what;
            // The leader goes through the second junction and stops behind a car standing at the
            // end of the short dead end beyond, its rear still in the junction.
            const int leader_slot = car_on({0, 0}, second, 0.0F, 2.0F, c.exit).slot;
            for (int i = 0; i < 600 && !sim->slot(leader_slot).on_move; ++i) run(TICK);
            ASSERT_TRUE(sim->slot(leader_slot).on_move) << what << " : le meneur entre dans le second carrefour";
            sim->update_pose(sim->add_car(out, graph->e_stop_at(out), 0, 0.0F, 4));
            run(20.0);
            const TrafficSim::Car& leader = sim->slot(leader_slot);
            ASSERT_LT(leader.v, 0.05F) << what;
            ASSERT_GE(leader.leaving, 0) << what << " : l'arrière du meneur est encore dans le carrefour";
            // The follower, let into the first junction, comes at 10 m/s from its stop line.
            TrafficSim::Car& follower = car_on({-100, 0}, {0, 0}, 0.3F, 10.0F, second);
            follower.committed = true;
            const int follower_slot = follower.slot;
            EXPECT_LT(sim->_leader_on_edge(follower, follower.edge).gap, 10.0F) << what << " : le meneur est vu dès le premier carrefour";
            std::string first;
            run(10.0, [&] {
                if (first.empty()) first = first_overlap();
            });
            EXPECT_EQ(first, "") << what;
            EXPECT_LT(sim->slot(follower_slot).v, 0.05F) << what << " : la voiture s'arrête derrière";
        }
    }
}

// A road that crosses another without a junction can pass right over the mouth of a junction: its
// crossing with the street out of the junction lies in the junction itself. A car turning into
// that street while the crossing is held must wait the crossing's whole setback back from it, not
// at its own stop line with its nose on the crossing road, where the car holding the crossing
// drives into it.
TEST_F(TrafficClosingTest, ACarWaitingForARoadAcrossTheJunctionsMouthKeepsItsNoseOffThatRoad) {
    for (const Rate& rate : RATES) {
        start(mouth_file());
        cam = rate.cam;
        const int out = edge({0, 0}, MOUTH_EXIT);
        const CrossingEntry* crossing = mouth_crossing();
        ASSERT_NE(crossing, nullptr) << "la route croise la rue de sortie";
        ASSERT_LT(crossing->oat, graph->e_start_at(out)) << "dans le carrefour même";
        const CrossingEntry& met = *crossing;
        // The crossing road's car, coming fast, takes the crossing from afar; the turning car
        // comes 5 m before its stop line at 8 m/s, too fast to stop short of that line.
        const int holder = sim->add_car(edge(MOUTH_FROM, MOUTH_TO), met.at - met.setback - 28.0F, 0, 12.0F, 1).slot;
        sim->update_pose(sim->slot(holder));
        for (int i = 0; i < 60 && sim->slot(holder).hold_count == 0; ++i) run(TICK);
        ASSERT_GT(sim->slot(holder).hold_count, 0) << rate.what;
        const int turning = car_on({0, 100}, {0, 0}, 5.0F, 8.0F, MOUTH_EXIT).slot;
        std::string first;
        run(15.0, [&] {
            if (first.empty()) first = first_overlap();
        });
        EXPECT_EQ(first, "") << rate.what;
        EXPECT_EQ(sim->slot(turning).edge, out) << rate.what << " : puis elle tourne";
    }
}

// A car that holds that crossing and stands across it, waiting at its stop line for room in a
// full street out, keeps it however long it stands there: only a car still short of a crossing
// gives it up after a long wait (two cars each waiting for the other), never one whose nose is
// on the crossing road.
TEST_F(TrafficClosingTest, ACarStandingAcrossARoadCrossingKeepsItWhileItWaits) {
    for (const Rate& rate : RATES) {
        start(mouth_file(MOUTH_SHORT_EXIT));
        cam = rate.cam;
        const int out = edge({0, 0}, MOUTH_SHORT_EXIT);
        const CrossingEntry* crossing = mouth_crossing(MOUTH_SHORT_EXIT);
        ASSERT_NE(crossing, nullptr) << "la route croise la rue de sortie";
        ASSERT_LT(crossing->oat, graph->e_start_at(out)) << "dans le carrefour même";
        const CrossingEntry& met = *crossing;
        // The short dead end out holds one car, standing at its end: no room for another.
        const int blocker = sim->add_car(out, graph->e_stop_at(out), 0, 0.0F, 1).slot;
        sim->update_pose(sim->slot(blocker));
        const int turning = car_on({0, 100}, {0, 0}, 10.0F, 4.0F, MOUTH_SHORT_EXIT).slot;
        run(30.0);
        ASSERT_LT(sim->slot(turning).v, 0.05F) << rate.what;
        ASSERT_GT(sim->slot(turning).hold_count, 0) << rate.what << " : elle tient le croisement";
        ASSERT_GT(sim->slot(turning).stuck, TrafficSim::HOLD_TIMEOUT) << rate.what;
        const int coming = sim->add_car(edge(MOUTH_FROM, MOUTH_TO), met.at - met.setback - 28.0F, 0, 12.0F, 1).slot;
        sim->update_pose(sim->slot(coming));
        std::string first;
        run(10.0, [&] {
            if (first.empty()) first = first_overlap();
        });
        EXPECT_EQ(first, "") << rate.what;
        EXPECT_LT(sim->slot(coming).s, met.at - met.setback) << rate.what << " : l'autre attend avant le croisement";
        // The street out clears: the turning car goes on into it.
        sim->remove_car(sim->slot(blocker));
        run(10.0, [&] {
            if (first.empty()) first = first_overlap();
        });
        EXPECT_EQ(first, "") << rate.what;
        EXPECT_EQ(sim->slot(turning).edge, out) << rate.what << " : elle tourne";
    }
}

// Two lanes of a one-way street go on as one lane that bends a little to the left, through a
// node that is no junction, and a road crosses the lane out at the node's mouth. A car of the
// left lane coming up from behind takes that crossing first; the car of the right lane, already
// standing a metre short of its line, waits for it. Swinging its rear out of the bend, the left
// car must not sweep the standing car's nose: it goes in after it, and both go on.
TEST_F(TrafficClosingTest, ACarMergingFromTheOtherLaneGoesInAfterTheCarStandingAtItsLine) {
    struct Case {
        float back;  // m from the coming car's front to its line
        float v;     // m/s
    };
    const Case cases[] = {{20.0F, 8.0F}, {12.0F, 4.0F}, {8.0F, 8.0F}};
    for (const Rate& rate : RATES) {
        for (const Case& c : cases) {
            const std::string what = std::string(rate.what) + ", à " + std::to_string(static_cast<int>(c.back)) + " m";
            RoadFile file;
            const int j = file.node(0, 0);
            file.row({.a = file.node(0, 100), .b = j, .fwd = 2, .bwd = 0, .cm = 325});
            file.row({.a = j, .b = file.node(-20, -100), .fwd = 1, .bwd = 0, .cm = 400});
            file.row({.a = file.node(-80, -0.3F), .b = file.node(80, -0.3F), .cm = 350});
            start(file);
            cam = rate.cam;
            const int in = edge({0, 100}, {0, 0}), out = edge({0, 0}, {-20, -100});
            ASSERT_TRUE(graph->node_pass_through(graph->e_to(in))) << what;
            ASSERT_FALSE(graph->e_crossings(out).empty()) << what << " : la route croise la voie de sortie";
            const int standing = sim->add_car(in, graph->e_stop_at(in) - 1.0F, 0, 0.0F, 1).slot;
            const int coming = sim->add_car(in, graph->e_stop_at(in) - c.back, 1, c.v, 3).slot;
            sim->update_pose(sim->slot(standing));
            sim->update_pose(sim->slot(coming));
            std::string first;
            run(15.0, [&] {
                if (first.empty()) first = first_overlap();
            });
            EXPECT_EQ(first, "") << what;
            EXPECT_EQ(sim->slot(standing).edge, out) << what << " : la voiture arrêtée passe";
            EXPECT_EQ(sim->slot(coming).edge, out) << what << " : l'autre passe après elle";
        }
    }
}

// A two-lane street runs through a junction into a link 2.7 m long (shorter than a car) to a
// second junction, where a one-lane street turns off, as south of the Pont de Pirmil. Two cars
// stand side by side at the link's line, rears still in the first junction, both to turn off,
// and a bus waits behind them in the street, the car of its lane flagged in its way: one goes,
// then the other, neither sweeping the other, the flagged one well before it would be removed.
// (Sent first, the outer car's curve crossed the inner one's nose, so it waited for a car that
// waited for it, for good; and so did the inner one when the outer stood a few centimetres
// ahead, the bus behind them too.)
TEST_F(TrafficClosingTest, TwoCarsSideBySideOnAShortLinkIntoOneLaneGoInOneAfterTheOther) {
    const glm::vec2 north{0.0F, -200.0F}, j1{0.0F, 0.0F}, j2{0.0F, 2.7F}, south{0.0F, 100.0F};
    struct Turn {
        const char* what;
        glm::vec2 to;
    };
    // m each lane's car stands short of the line.
    struct Abreast {
        const char* what;
        std::array<float, 2> back;
    };
    const Abreast abreast[] = {{"côte à côte", {0.0F, 0.0F}},
                               {"voie 1 devant de 5 cm", {0.05F, 0.0F}},
                               {"voie 1 devant de 30 cm", {0.3F, 0.0F}},
                               {"voie 0 devant de 5 cm", {0.0F, 0.05F}},
                               {"voie 0 devant de 30 cm", {0.0F, 0.3F}}};
    for (const Turn turn : {Turn{"à droite", {-30.0F, 2.7F}}, Turn{"à gauche", {30.0F, 2.7F}}}) {
        for (const Abreast& at : abreast) {
            for (const Rate& rate : RATES) {
                const std::string what = std::string(turn.what) + ", " + at.what + ", " + rate.what;
                RoadFile file;
                const int a = file.node(j1.x, j1.y), b = file.node(j2.x, j2.y);
                file.row({.a = file.node(north.x, north.y), .b = a, .fwd = 2, .bwd = 0, .cm = 325});
                file.row({.a = a, .b = b, .fwd = 2, .bwd = 0, .cm = 325});
                file.row({.a = b, .b = file.node(south.x, south.y), .fwd = 2, .bwd = 0, .cm = 325});
                file.row({.a = b, .b = file.node(turn.to.x, turn.to.y), .cm = 300});
                file.row({.a = file.node(60.0F, 0.0F), .b = a, .fwd = 1, .bwd = 0, .cm = 300});
                start(file);
                cam = rate.cam;
                const int in = edge(north, j1), link = edge(j1, j2), out = edge(j2, turn.to);
                ASSERT_FALSE(graph->node_pass_through(b)) << what;
                std::vector<int> cars;
                for (int lane = 0; lane < 2; ++lane) {
                    TrafficSim::Car& c = sim->add_car(link, graph->e_stop_at(link) - at.back[lane], lane, 0.0F, 1);
                    c.next_move = graph->move_between_id(link, out);
                    c.next_lane = 0;
                    c.leaving = graph->move_between_id(in, link);
                    sim->update_pose(c);
                    cars.push_back(c.slot);
                }
                // The bus's body, 12 m long, its front 6 m behind the lane 0 car's rear.
                const glm::vec2 bus_dir = graph->e_direction(in, graph->e_stop_at(in));
                const glm::vec2 bus_at = sim->front_point(sim->slot(cars[0])) - bus_dir * (sim->slot(cars[0]).length + 12.0F);
                for (const float along : {-6.0F, 0.0F, 6.0F}) {
                    const glm::vec2 p = bus_at + bus_dir * along;
                    sim->add_obstacle({p.x, 0.0F, p.y}, 1.4F, false, false, true);
                }
                std::string first;
                bool through[2] = {false, false};
                float flagged_for = 0.0F;
                run(20.0, [&] {
                    if (first.empty()) first = first_overlap();
                    if (sim->is_live(cars[0]) && sim->slot(cars[0]).edge == link) {
                        sim->flag_in_way(sim->slot(cars[0]));
                        flagged_for = std::max(flagged_for, sim->slot(cars[0]).in_way);
                    }
                    for (int k = 0; k < 2; ++k) through[k] = through[k] || sim->slot(cars[k]).edge == out;
                });
                EXPECT_EQ(first, "") << what;
                for (int k = 0; k < 2; ++k) EXPECT_TRUE(through[k]) << what << " : " << sim->why(sim->slot(cars[k]));
                EXPECT_LT(flagged_for, TrafficSim::IN_WAY_CLEAR) << what << " : la voiture devant le bus s'en va d'elle-même";
            }
        }
    }
}

// Where two narrow two-way streets meet end to end at a sharp angle, two cars meeting in the
// bend, one each way, cut the corner into one another. They take it one at a time, whatever
// their update rate; over two bends joined by a short link, one at a time through both.
TEST_F(TrafficClosingTest, CarsMeetingInASharpBendBetweenTwoStreetsTakeItOneAtATime) {
    // A jog of four streets of the demo city, 5.8 m wide: north, west-north-west over 9.7 m, then
    // north again (bends of 69° and 67°).
    const std::vector<glm::vec2> jog = {{0.4F, -28.6F}, {6.9F, 17.9F}, {-1.6F, 22.6F}, {-0.7F, 30.5F}, {4.5F, 43.0F}};
    for (const Rate& rate : RATES) {
        for (float behind = 6.0F; behind < 45.0F; behind += 0.5F) {
            const std::string what = "l'autre à " + std::to_string(behind) + " m, " + std::string(rate.what);
            RoadFile file;
            std::vector<int> nodes;
            for (const glm::vec2 p : jog) nodes.push_back(file.node(p.x, p.y));
            for (size_t i = 0; i + 1 < nodes.size(); ++i) file.row({.a = nodes[i], .b = nodes[i + 1], .cm = 290.0});
            start(file);
            cam = rate.cam;
            const int north = car_on(jog[0], jog[1], 20.0F, 8.0F, jog[2]).slot;
            const int south = car_on(jog[4], jog[3], behind, 8.0F, jog[2]).slot;
            const int north_done = edge(jog[3], jog[4]), south_done = edge(jog[1], jog[0]);
            std::string first;
            bool north_through = false, south_through = false;
            run(25.0, [&] {
                if (first.empty()) first = first_overlap();
                north_through = north_through || sim->slot(north).edge == north_done;
                south_through = south_through || sim->slot(south).edge == south_done;
            });
            EXPECT_EQ(first, "") << what;
            EXPECT_TRUE(north_through && south_through) << what << " : l'une après l'autre, les deux passent";
        }
    }
}

// A car sighting late a car standing at the end of a sharp turn (a car out of a short link sees
// the one beyond only once on the link) closes up on it at speed until they are 0.2 m apart along
// the curve. Turned so far from one another, their straight bodies meet before their path does:
// the follower must stop clear of the leader's body, whatever its update rate.
TEST_F(TrafficClosingTest, ACarClosingLateOnACarStandingInASharpTurnStopsClearOfItsBody) {
    struct Case {
        float degrees;  // the turn, to the right
        double cm;      // lane width
        float behind;   // m from the follower's front to the leader's rear, along the path
    };
    const Case cases[] = {
        {90.0F, 300.0, 3.0F}, {110.0F, 400.0, 3.0F}, {115.0F, 400.0, 1.0F}, {135.0F, 400.0, 3.0F},
        {140.0F, 350.0, 1.0F}, {150.0F, 400.0, 3.0F}, {155.0F, 400.0, 3.0F},
    };
    for (const Rate& rate : RATES) {
        for (const Case& c : cases) {
            const std::string what = std::to_string(static_cast<int>(c.degrees)) + "°, voies de " +
                                     std::to_string(static_cast<int>(c.cm)) + " cm, " + rate.what;
            const float turn = c.degrees * std::numbers::pi_v<float> / 180.0F;
            const glm::vec2 exit(14.0F * std::cos(turn), 14.0F * std::sin(turn));
            RoadFile file;
            const int a = file.node(0, 0);
            file.row({.a = file.node(-100, 0), .b = a, .bwd = 0, .cm = c.cm});
            file.row({.a = a, .b = file.node(exit.x, exit.y), .bwd = 0, .cm = c.cm});
            file.row({.a = a, .b = file.node(0, -100), .cm = c.cm});
            file.row({.a = a, .b = file.node(70, -70), .cm = c.cm});
            start(file);
            cam = rate.cam;
            const int out = edge({0, 0}, exit);
            ASSERT_GE(out, 0) << what;
            // The leader drives into the turn; once it is on its curve a car stands at the end of
            // the short dead end beyond, and the leader stops behind it, its rear in the curve.
            const int leader_slot = car_on({-100, 0}, {0, 0}, 6.0F, 2.0F, exit).slot;
            for (int i = 0; i < 600 && !sim->slot(leader_slot).on_move; ++i) run(TICK);
            ASSERT_TRUE(sim->slot(leader_slot).on_move) << what << " : le meneur entre dans le virage";
            sim->update_pose(sim->add_car(out, graph->e_stop_at(out), 0, 0.0F, 4));
            run(20.0);
            const TrafficSim::Car& leader = sim->slot(leader_slot);
            ASSERT_LT(leader.v, 0.05F) << what;
            const float rear = leader.on_move ? leader.u - leader.length
                                              : leader.s - graph->e_start_at(out) + leader.curve_len - leader.length;
            // The follower, already let into the junction, sights it `behind` metres ahead at 10 m/s.
            TrafficSim::Car& follower = car_on({-100, 0}, {0, 0}, c.behind - rear, 10.0F, exit);
            follower.committed = true;
            ASSERT_EQ(first_overlap(), "") << what;
            std::string first;
            run(10.0, [&] {
                if (first.empty()) first = first_overlap();
            });
            EXPECT_EQ(first, "") << what;
        }
    }
}

// A corner of the demo city where two narrow two-way streets meet at about 100° (lanes of 2.9 m),
// with a third street going on east: a car turning right round the corner and a car coming the
// other way turning left round it, into the street the first one came from. Their curves keep to
// the two sides of the streets, but each body cuts its turn: the left turn's nose meets the
// rear of the right turn at the mouth of the street it came out of, and the tight right turn
// swings its tail across the mouth of the street beside. They take the corner one at a time,
// whatever their update rate and however late the second one comes; also when the left turn,
// first, stands just out of its curve behind something in the street, its rear still in the
// junction, until that goes.
TEST_F(TrafficClosingTest, ARightTurnAndTheLeftTurnBackRoundTheSameCornerTakeItOneAtATime) {
    const glm::vec2 corner{0.0F, 0.0F}, west{-120.2F, 29.0F}, north{-18.2F, -33.4F}, east{100.0F, 22.8F};
    for (const bool held : {false, true}) {
        for (const Rate& rate : RATES) {
            for (float behind = 4.0F; behind < 40.0F; behind += 1.0F) {
                const char* order = held ? "la gauche d'abord, arrêtée en sortie" : "la droite d'abord";
                const std::string what =
                    std::string(order) + ", la seconde à " + std::to_string(behind) + " m, " + rate.what;
                RoadFile file;
                const int c = file.node(corner.x, corner.y);
                for (const glm::vec2 arm : {west, north, east}) {
                    file.row({.a = file.node(arm.x, arm.y), .b = c, .cm = 290.0});
                }
                start(file);
                cam = rate.cam;
                const int right = car_on(north, corner, held ? behind : 12.0F, 6.0F, west).slot;
                const int left = car_on(west, corner, held ? 12.0F : behind, held ? 6.0F : 8.0F, north).slot;
                ASSERT_EQ(graph->m_turn(sim->slot(right).next_move), 1) << what;
                ASSERT_EQ(graph->m_turn(sim->slot(left).next_move), -1) << what;
                const int right_done = edge(corner, west), left_done = edge(corner, north);
                if (held) {
                    // Something standing 5.5 m into the street: the left turn stops with its front
                    // about a metre out of its curve.
                    const float at = graph->e_start_at(left_done) + 5.5F;
                    const glm::vec2 p = graph->e_lane_point(left_done, at, graph->e_lane_offset(left_done, 0.0F));
                    sim->add_obstacle({p.x, 0.0F, p.y}, 0.5F);
                }
                std::string first;
                bool right_through = false, left_through = false;
                double t = 0.0;
                run(30.0, [&] {
                    t += TICK;
                    if (held && t >= 12.0 && sim->has_obstacles()) {
                        EXPECT_GE(sim->slot(left).leaving, 0) << what << " : l'arrière encore dans le carrefour";
                        sim->clear_obstacles();
                    }
                    if (first.empty()) first = first_overlap();
                    const auto out = [&](int slot, int done) {
                        return sim->slot(slot).edge == done && sim->slot(slot).leaving < 0;
                    };
                    right_through = right_through || out(right, right_done);
                    left_through = left_through || out(left, left_done);
                });
                EXPECT_EQ(first, "") << what;
                EXPECT_TRUE(right_through && left_through) << what << " : l'une après l'autre, les deux passent";
            }
        }
    }
}

// Two corners joined by a short link of a two-way street: a car turns right into the link,
// another comes the other way round the far corner into it, and each reaches the line of the
// junction ahead, to turn into the street the other came from (the way back of the other's move),
// with its rear still in the junction behind. Waiting there, neither holds its move against the
// other's turn, which goes by where the body stands: over a 14 m link each body stands clear of
// the other's turn, and neither waits for the other for good. Over a 10.4 m link of the demo city,
// each rear sticks into the mouth the other turns into: they may stand, never drive into each
// other. Whatever their update rate and the order they come in.
TEST_F(TrafficClosingTest, TwoCarsMeetingOnAShortLinkTurnOffItIntoTheStreetsTheOtherLeft) {
    struct Case {
        float link;  // m between the two junctions
        bool through;
    };
    for (const Case k : {Case{14.0F, true}, Case{10.4F, false}}) {
        const glm::vec2 j1{0.0F, 0.0F}, j2{k.link, 0.0F}, south{0.0F, 100.0F}, north{k.link, -100.0F};
        for (const Rate& rate : RATES) {
            for (float behind = 8.0F; behind < 20.0F; behind += 1.0F) {
                const std::string what = "tronçon de " + std::to_string(k.link) + " m, la seconde à " +
                                         std::to_string(behind) + " m, " + std::string(rate.what);
                RoadFile file;
                const int a = file.node(j1.x, j1.y), b = file.node(j2.x, j2.y);
                file.row({.a = a, .b = b, .cm = 290.0});
                file.row({.a = file.node(south.x, south.y), .b = a, .cm = 290.0});
                file.row({.a = file.node(-100, 0), .b = a, .cm = 290.0});
                file.row({.a = file.node(north.x, north.y), .b = b, .cm = 290.0});
                file.row({.a = file.node(k.link + 100.0F, 0), .b = b, .cm = 290.0});
                start(file);
                cam = rate.cam;
                const int east = car_on(south, j1, 12.0F, 6.0F, j2).slot;
                const int west = car_on(north, j2, behind, 6.0F, j1).slot;
                const int link = edge(j1, j2), link_back = edge(j2, j1);
                const int east_done = edge(j2, north), west_done = edge(j1, south);
                std::string first;
                bool east_through = false, west_through = false;
                run(40.0, [&] {
                    TrafficSim::Car& e = sim->slot(east);
                    TrafficSim::Car& w = sim->slot(west);
                    // On the link, each plans the turn into the street the other came from.
                    if (e.edge == link && !e.committed) e.next_move = graph->move_between_id(link, east_done);
                    if (w.edge == link_back && !w.committed) w.next_move = graph->move_between_id(link_back, west_done);
                    if (first.empty()) first = first_overlap();
                    east_through = east_through || e.edge == east_done;
                    west_through = west_through || w.edge == west_done;
                });
                EXPECT_EQ(first, "") << what;
                EXPECT_TRUE(!k.through || (east_through && west_through)) << what << " : les deux sortent du tronçon";
            }
        }
    }
}

}  // namespace
}  // namespace game
