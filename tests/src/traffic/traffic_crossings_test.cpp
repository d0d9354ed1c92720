#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "src/traffic/traffic_sim.h"
#include "tests/support/guided_vehicle_stand_in.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

class TrafficCrossingsTest : public TrafficTest {
protected:
    // The town with a tram line running north to south across the dead-end street at x = 130,
    // 50 m along the line.
    void start_with_tram() {
        Town town;
        graph = build(town.file);
        const std::vector<glm::vec3> pts = {{130.0F, 0.0F, -50.0F}, {130.0F, 0.0F, 50.0F}};
        const std::vector<float> dist = {0.0F, 100.0F};
        const GuidedPath line{pts, dist, true};
        ASSERT_GT(graph->attach_crossings({&line, 1}), 0);
        sim = std::make_unique<TrafficSim>(graph);
        tram = trams.add(0);
        sim->set_priority_vehicles({{&trams, 0, 1}});
    }
    PriorityVehiclesStandIn trams;
    std::shared_ptr<GuidedVehicleStandIn> tram;
};

TEST_F(TrafficCrossingsTest, ACarYieldsToATramNearTheCrossing) {
    start_with_tram();
    tram->head = 10.0;  // 40 m before the crossing point
    tram->speed_now = 8.0;
    TrafficSim::Car& c = car_on({100, 0}, {200, 0}, 90.0F, 8.0F);
    const int e = c.edge;
    float crossing_at = -1.0F;
    for (const CrossingEntry& cr : graph->e_crossings(e)) {
        if (cr.kind == CrossingKind::LINE) crossing_at = cr.at;
    }
    ASSERT_GT(crossing_at, 0.0F);
    run(15.0, [&] { ASSERT_LE(c.s, crossing_at - TrafficSim::CROSSING_SETBACK + 0.01F); });
    EXPECT_LT(c.v, TrafficSim::STOPPED);
    // Past the crossing, the tram no longer holds the road.
    tram->head = 90.0;
    run(10.0);
    EXPECT_GT(c.s, crossing_at + 5.0F);
}

TEST_F(TrafficCrossingsTest, ACarStopsAtAClosedLevelCrossingUntilItOpensAndACarPastItsLineDrivesOn) {
    Town town;
    graph = build(town.file);
    auto gate = std::make_shared<LevelCrossingEntry>();
    gate->pos = {130.0, 0.0};
    gate->closed = true;
    const std::vector<std::shared_ptr<const LevelCrossingEntry>> gates = {gate};
    ASSERT_GT(graph->attach_level_crossings(gates), 0);
    sim = std::make_unique<TrafficSim>(graph);
    const int e = edge({100, 0}, {200, 0});
    float at = -1.0F;
    for (const CrossingEntry& cr : graph->e_crossings(e)) {
        if (cr.kind == CrossingKind::GATE) at = cr.at;
    }
    ASSERT_GT(at, 10.0F);
    TrafficSim::Car& c = sim->add_car(e, 2.0F, 0, 8.0F, 1);
    sim->update_pose(c);
    run(12.0, [&] { ASSERT_LE(c.s, at - RoadGraph::GATE_SETBACK + 0.01F); });
    EXPECT_LT(c.v, TrafficSim::STOPPED);
    // The entry is shared: opening it lets the car go at once.
    gate->closed = false;
    run(8.0);
    EXPECT_TRUE(c.edge != e || c.s > at + 2.0F);

    // Closed as a car has passed its stop line: that car is not held.
    TrafficSim::Car& d = sim->add_car(e, at - RoadGraph::GATE_SETBACK + 2.0F, 0, 6.0F, 1);
    sim->update_pose(d);
    gate->closed = true;
    run(3.0);
    EXPECT_TRUE(d.edge != e || d.s > at + 2.0F);
}

TEST_F(TrafficCrossingsTest, TramReachGrowsWithSpeedAndPlatformsKeepTheClaim) {
    start_with_tram();
    struct Case {
        double head, speed;
        bool platform, claims;
        bool bus;
    };
    for (const Case k : {Case{-10.0, 0.5, false, true, false},   // 60 m before
                         Case{-46.0, 12.0, false, true, false},  // 96 m at 12 m/s
                         Case{-50.0, 12.0, false, false, false},
                         Case{30.0, 0.0, true, true, false},     // dwelling 20 m before
                         Case{30.0, 0.0, false, false, false},   // held up elsewhere
                         Case{10.0, 5.0, false, false, true},    // a bus claims only 30 m
                         Case{25.0, 5.0, false, true, true}}) {
        tram->head = k.head;
        tram->speed_now = k.speed;
        tram->at_platform = k.platform;
        sim->step(TrafficSim::CELLS_PERIOD, cam);
        EXPECT_EQ(sim->_priority_near(0, 50.0F, !k.bus), k.claims) << k.head << " " << k.speed;
    }
}

TEST_F(TrafficCrossingsTest, ACarOnABridgeDoesNotStopForTheRoadBelow) {
    Town town;
    start(town.file);
    // The dead-end street below is full of standing cars under the bridge.
    const int below = edge({100, 0}, {200, 0});
    for (float s : {44.0F, 50.0F, 56.0F}) sim->update_pose(sim->add_car(below, s, 0, 0.0F, 2));
    TrafficSim::Car& c = car_on({150, -50}, {150, 50}, 85.0F, 10.0F);
    const int e = c.edge;
    float slowest = 100.0F;
    run(6.0, [&] {
        if (c.edge == e && c.s < 60.0F) slowest = std::min(slowest, c.v);
    });
    EXPECT_GT(c.s, 60.0F);
    EXPECT_GT(slowest, 5.0F);
}

TEST_F(TrafficCrossingsTest, RoadsCrossingWithoutAJunctionTakeTurns) {
    Town town;
    start(town.file);
    // West to east along W-C, and south to north on the street crossing it at x = -50.
    TrafficSim::Car& a = car_on({-100, 0}, {0, 0}, graph->e_stop_at(edge({-100, 0}, {0, 0})) - 30.0F, 8.0F);
    TrafficSim::Car& b = car_on({-50, 40}, {-50, -50}, graph->e_stop_at(edge({-50, 40}, {-50, -50})) - 20.0F, 8.0F);
    const uint64_t key = TrafficSim::_cross_key(a.edge, b.edge);
    const int ea = a.edge, eb = b.edge;
    bool both_inside = false, a_passed = false, b_passed = false;
    int first = -1;
    run(12.0, [&] {
        const int h = sim->road_holder(key);
        if (first < 0 && h >= 0) first = sim->slot(h).id;
        const bool a_in = a.s > 50.0F - 5.0F && a.s - a.length < 50.0F + 4.0F;
        const bool b_in = b.s > 40.0F - 5.0F && b.s - b.length < 40.0F + 4.0F;
        if (a_in && b_in && a.edge == ea && b.edge == eb) both_inside = true;
        a_passed = a_passed || (a.edge == ea && a.s > 60.0F);
        b_passed = b_passed || (b.edge == eb && b.s > 50.0F);
    });
    EXPECT_GE(first, 0);
    EXPECT_FALSE(both_inside);
    EXPECT_TRUE(a_passed);
    EXPECT_TRUE(b_passed);
}

TEST_F(TrafficCrossingsTest, ATurnOntoAStreetWhereATramLineJoinsWaitsForTheTram) {
    Town town;
    graph = build(town.file);
    // A tram line that starts beside the crossroads and runs east along C-E.
    const std::vector<glm::vec3> pts = {{2.0F, 0.0F, 1.5F}, {100.0F, 0.0F, 1.5F}};
    const std::vector<float> dist = {0.0F, 98.0F};
    const GuidedPath line{pts, dist, true};
    (void)graph->attach_crossings({&line, 1});
    const int out = edge({0, 0}, {100, 0});
    ASSERT_FALSE(graph->e_joins(out).empty());
    const float join_s = graph->e_joins(out)[0].s;
    sim = std::make_unique<TrafficSim>(graph);
    PriorityVehiclesStandIn trams;
    auto tram = trams.add(0);
    tram->speed_now = 6.0;
    tram->head = join_s - 20.0;
    sim->set_priority_vehicles({{&trams, 0, 1}});
    const int e = edge({0, -100}, {0, 0});
    sim->step(TICK, cam);  // the vehicles are grouped by line at the first step
    for (int i = 0; i < 10000 && sim->signals().light(e, sim->time()) != TrafficSignals::Light::GREEN; ++i) sim->step(TICK, cam);
    TrafficSim::Car& c = car_on({0, -100}, {0, 0}, 5.0F, 0.0F, {100, 0});
    EXPECT_FALSE(sim->_try_commit(c, e, 5.0F));
    tram->head = join_s + 60.0;  // its rear is well past the join
    sim->step(TrafficSim::CELLS_PERIOD, cam);
    EXPECT_TRUE(sim->_try_commit(c, e, 5.0F));
}

// A tram line crossing the dead-end street E-D 4 m past the junction at E, and a car coming along
// C-E to turn into it: while a queue stands on E-D with no room for the car beyond the rails, the
// car stops before the junction rather than stand on the track.
TEST_F(TrafficCrossingsTest, ACarKeepsOffTracksJustPastAJunctionUntilThereIsRoomBeyondThem) {
    Town town;
    graph = build(town.file);
    const std::vector<glm::vec3> pts = {{104.0F, 0.0F, -50.0F}, {104.0F, 0.0F, 50.0F}};
    const std::vector<float> dist = {0.0F, 100.0F};
    const GuidedPath line{pts, dist, true};
    ASSERT_GT(graph->attach_crossings({&line, 1}), 0);
    sim = std::make_unique<TrafficSim>(graph);
    PriorityVehiclesStandIn trams;
    trams.add(0)->head = -1000.0;  // no tram anywhere near
    sim->set_priority_vehicles({{&trams, 0, 1}});
    const int out = edge({100, 0}, {200, 0});
    float rails = -1.0F;
    for (const CrossingEntry& cr : graph->e_crossings(out)) {
        if (cr.kind == CrossingKind::LINE) rails = cr.at;
    }
    ASSERT_GT(rails, 0.0F);
    sim->step(TICK, cam);  // the vehicles are grouped by line at the first step
    struct Case {
        const char* what;
        float queue_rear;  // m past the rails where the standing car's rear is
        bool stops;
    };
    for (const Case c : {Case{"queue just past the rails", 2.0F, true}, Case{"room for a car beyond", 12.0F, false}}) {
        TrafficSim::Car& queued = sim->add_car(out, rails + c.queue_rear + 4.5F, 0, 0.0F, 1);
        queued.length = 4.5F;
        sim->update_pose(queued);
        TrafficSim::Car& car = car_on({0, 0}, {100, 0}, 10.0F, 8.0F, {200, 0});
        car.length = 4.5F;
        EXPECT_EQ(std::isfinite(sim->_crossing_gap(car, car.edge)), c.stops) << c.what;
        sim->remove_car(car);
        sim->remove_car(queued);
    }
}

// A one-way street of one 4 m lane running east over a tram track at 7°, against the trams,
// which run west along z = 0 (as one street of the city does beside tram line 3): from x = 11 to
// x = 54 a car there and a tram's body are in each other's way, from x = 18 to x = 47 the car
// stands on the track. The tram stands for a car on its track 40 m ahead of it; the car stands
// for the tram's body, registered as the traffic node does.
class SharedTrackTest : public TrafficTest {
protected:
    static constexpr float SLOPE = 0.1228F;  // tan 7°

    // With `split_x`, the street is two edges meeting there (one way running on into the other);
    // with `exit_across`, it ends at x = 60, just past the stretch, and turns north there over the
    // track.
    void start_shared(double split_x = NAN, bool exit_across = false) {
        RoadFile f;
        const auto z = [](double x) { return 8.91 - (x + 40.0) * SLOPE; };
        const double far_x = exit_across ? 60.0 : 100.0;
        const int a = f.node(-40.0, z(-40.0)), b = f.node(far_x, z(far_x));
        const int c = exit_across ? f.node(65.0, 30.0) : f.node(180.0, z(100.0));
        if (std::isnan(split_x)) {
            f.row({.a = a, .b = b, .bwd = 0, .cm = 400});
        } else {
            const int m = f.node(split_x, z(split_x));
            f.row({.a = a, .b = m, .bwd = 0, .cm = 400});
            f.row({.a = m, .b = b, .bwd = 0, .cm = 400});
        }
        f.row({.a = b, .b = c, .bwd = 0, .cm = 400});
        graph = build(f);
        const double end_x = std::isnan(split_x) ? far_x : split_x;
        street = edge({-40.0F, 8.91F}, {static_cast<float>(end_x), static_cast<float>(z(end_x))});
        pts = {{300.0F, 0.0F, 0.0F}, {-200.0F, 0.0F, 0.0F}};
        dist = {0.0F, 500.0F};
        const GuidedPath line{pts, dist, true};
        (void)graph->attach_crossings({&line, 1});
        sim = std::make_unique<TrafficSim>(graph);
        trams.vehicles.clear();
        tram = trams.add(0);
        tram->body_length = 42.5;
        stood = false;
        tram_speed = 8.0;
        sim->set_priority_vehicles({{&trams, 0, 1}});
    }
    [[nodiscard]] double head_x() const { return 300.0 - tram->head; }
    // A car `s` m along the street at 6 m/s, heading on east.
    TrafficSim::Car& add_on_street(float s) {
        TrafficSim::Car& c = sim->add_car(street, s, 0, 6.0F, 1);
        c.next_move = graph->e_moves(street).empty() ? -1 : graph->e_moves(street)[0];
        sim->update_pose(c);
        return c;
    }
    // One tick of the tram: it runs on unless held, up to 4 m short of a car on its track within
    // 40 m ahead, or of where it waits for the cars on the stretch; its body stands in the cars'
    // way.
    void tram_tick(bool held) {
        double free = 40.0;
        for (const int slot : sim->cars()) {
            const TrafficSim::Car& o = sim->slot(slot);
            const double ahead = head_x() - (o.pos.x + o.length / 2.0);
            if (std::fabs(o.pos.z) < 1.8F && ahead > -o.length && ahead < free) free = std::max(ahead, 0.0);
        }
        // Before a stretch with a car on it, it brakes to stand where it waits.
        const double wait = sim->stretch_wait(*tram).distance;
        const double speed = std::min(tram_speed, std::sqrt(2.0 * TrafficSim::TRAM_BRAKE * std::max(wait, 0.0)));
        const double step = held ? 0.0 : std::clamp(std::min(free - 4.0, wait), 0.0, speed * TICK);
        stood = stood || (!held && step < tram_speed * TICK);
        tram->speed_now = step / TICK;
        tram->head += step;
        sim->clear_obstacles();
        for (int i = 0; i <= 10; ++i) {
            const float x = static_cast<float>(head_x()) + 4.25F * static_cast<float>(i);
            sim->add_obstacle({x, 0.0F, 0.0F}, 1.3F, false, false, true);
        }
    }

    int street = -1;
    std::vector<glm::vec3> pts;
    std::vector<float> dist;
    PriorityVehiclesStandIn trams;
    std::shared_ptr<GuidedVehicleStandIn> tram;
    bool stood = false;  // the tram stood for a car on its track
    double tram_speed = 8.0;  // m/s
};

TEST_F(SharedTrackTest, ACarWaitsForTheTramBeforeAStreetRunningOnItsTrackAgainstIt) {
    start_shared();
    tram->head = 300.0 - 110.0;
    TrafficSim::Car& c = add_on_street(5.0F);
    const int id = c.id;
    bool on_track_ahead = false;
    run(45.0, [&] {
        tram_tick(false);
        if (c.id == id && std::fabs(c.pos.z) < 1.8F && c.pos.x < head_x()) on_track_ahead = true;
    });
    // The tram went by without standing for the car, which never stood on its track before it.
    EXPECT_FALSE(stood);
    EXPECT_FALSE(on_track_ahead);
    EXPECT_LT(head_x(), -60.0);
    // Then the car drove on over the stretch.
    EXPECT_TRUE(c.id == id && c.pos.x > 60.0F) << sim->describe(c);
}

TEST_F(SharedTrackTest, ATramStandingBeforeTheStretchLetsTheCarsBy) {
    // The tram stands 16 m past the stretch's far end, held at a junction it shares with the
    // second car (a bus, say) until that one is past: waiting for the tram, the first car would
    // keep the second, and so the tram, standing for good.
    start_shared();
    tram->head = 300.0 - 70.0;
    TrafficSim::Car& first = add_on_street(25.0F);
    TrafficSim::Car& second = add_on_street(5.0F);
    const int first_id = first.id, second_id = second.id;
    const auto past = [&](const TrafficSim::Car& c, int id) { return c.id == id && c.pos.x > 60.0F; };
    bool second_past = false;
    run(45.0, [&] {
        second_past = second_past || past(second, second_id);
        tram_tick(!second_past);
    });
    EXPECT_TRUE(past(first, first_id)) << sim->describe(first);
    EXPECT_TRUE(second_past) << sim->describe(second);
    EXPECT_LT(head_x(), -60.0);
}

TEST_F(SharedTrackTest, ACarWaitsBeforeTheStretchWhileATramStandsOnIt) {
    // The tram stands with its front on the stretch, held by something further on: a car let onto
    // the track would drive up to its front and keep it there once it may go.
    start_shared();
    tram->head = 300.0 - 30.0;
    TrafficSim::Car& c = add_on_street(5.0F);
    const int id = c.id;
    bool on_track_ahead = false;
    run(20.0, [&] {
        tram_tick(true);
        if (c.id == id && std::fabs(c.pos.z) < 1.8F && c.pos.x < head_x()) on_track_ahead = true;
    });
    EXPECT_FALSE(on_track_ahead) << sim->describe(c);
    run(40.0, [&] { tram_tick(false); });
    EXPECT_LT(head_x(), -60.0);
    EXPECT_TRUE(c.id == id && c.pos.x > 60.0F) << sim->describe(c);
}

TEST_F(SharedTrackTest, ACarWaitsBeforeAStretchGoingOnOverTheNextEdge) {
    // The street is cut at x = 30, in the middle of the stretch. Coming as the car nears its line,
    // the tram is beyond the first edge's part of the stretch but not beyond the whole of it, or
    // it comes within reach of the second edge's part only once the car is on the first.
    for (double head_x0 = 170.0; head_x0 <= 260.0; head_x0 += 5.0) {
        SCOPED_TRACE(head_x0);
        start_shared(30.0);
        tram_speed = 12.0;
        tram->head = 300.0 - head_x0;
        TrafficSim::Car& c = add_on_street(5.0F);
        const int id = c.id;
        bool on_track_ahead = false;
        run(50.0, [&] {
            tram_tick(false);
            const bool before_tram = c.pos.x < head_x() && c.pos.x > head_x() - 60.0;
            if (c.id == id && std::fabs(c.pos.z) < 1.8F && before_tram) on_track_ahead = true;
        });
        EXPECT_FALSE(stood);
        EXPECT_FALSE(on_track_ahead);
        EXPECT_LT(head_x(), -60.0);
        EXPECT_TRUE(c.id == id && c.pos.x > 60.0F) << sim->describe(c);
    }
}

class TrafficSimStretchWaitTest : public SharedTrackTest {};

TEST_F(TrafficSimStretchWaitTest, ATramReleasedBeforeTheStretchWaitsForTheCarOnIt) {
    // The tram stands 10 m short of the stretch, held for something else (a bus on its track
    // further on), as the car comes: the car drives onto the stretch, and the tram is let go as
    // soon as the car is on its track. Driven on up to the car, it kept the car standing for its
    // body and the car kept it.
    start_shared();
    tram->head = 300.0 - 64.0;
    TrafficSim::Car& c = add_on_street(5.0F);
    const int id = c.id;
    bool held = true, met = false;
    run(60.0, [&] {
        if (held && c.id == id && std::fabs(c.pos.z) < 1.8F) held = false;
        tram_tick(held);
        if (c.id == id && head_x() < 54.0 && c.pos.x < head_x() && std::fabs(c.pos.z) < 1.8F) met = true;
    });
    EXPECT_FALSE(held) << "the car never came onto the track";
    EXPECT_FALSE(met) << "the tram drove onto the stretch before the car had left it";
    EXPECT_TRUE(c.id == id && c.pos.x > 60.0F) << sim->describe(c);
    EXPECT_LT(head_x(), -60.0);
}

TEST_F(TrafficSimStretchWaitTest, ATramWaitsShortOfAStreetLeavingTheStretchOverItsTrack) {
    // The street turns north over the track at x = 60.5, 6 m past the stretch, where the tram's
    // body stood waiting 3 m short of the stretch: the first car stood at that crossing for the
    // body, the second behind it on the stretch, and the tram waited for the second.
    start_shared(NAN, true);
    tram->head = 300.0 - 100.0;
    TrafficSim::Car& first = add_on_street(25.0F);
    TrafficSim::Car& second = add_on_street(5.0F);
    const int first_id = first.id, second_id = second.id;
    bool held = true;
    run(60.0, [&] {
        if (held && second.id == second_id && std::fabs(second.pos.z) < 1.8F) held = false;
        tram_tick(held);
    });
    EXPECT_FALSE(held) << "the second car never came onto the track";
    const auto gone_north = [](const TrafficSim::Car& c, int id) { return c.id != id || c.pos.z > 5.0F; };
    EXPECT_TRUE(gone_north(first, first_id)) << sim->describe(first);
    EXPECT_TRUE(gone_north(second, second_id)) << sim->describe(second);
    EXPECT_LT(head_x(), -60.0);
}

TEST_F(TrafficSimStretchWaitTest, ATramWaitsOnlyForCarsThatCanNoLongerKeepOffTheStretchAndOnlyWhereItCanStop) {
    start_shared();
    float enter = NAN, wait_at = NAN;
    for (const CrossingEntry& cr : graph->e_crossings(street)) {
        if (!cr.against) continue;
        enter = cr.at - TrafficSim::CROSSING_SETBACK;
        wait_at = cr.stretch_wait;
    }
    ASSERT_TRUE(std::isfinite(enter));
    ASSERT_NEAR(wait_at, 246.0F, 3.0F);  // x = 54
    struct Case {
        const char* what;
        double tram_x;    // the tram's front
        double tram_v;    // m/s
        float car_s;      // m along the street, from the stop line before the stretch
        float car_v;      // m/s
        bool waits;
    };
    const Case cases[] = {
        {"car on the stretch, tram standing short of it", 64.0, 0.0, 20.0F, 6.0F, true},
        {"car on the stretch, tram coming up to its braking point", 90.0, 8.0, 20.0F, 6.0F, true},
        {"car on the stretch, tram well before its braking point", 150.0, 8.0, 20.0F, 6.0F, false},
        {"car at its line too fast to stop", 64.0, 0.0, -1.0F, 10.0F, true},
        {"car standing before its line", 64.0, 0.0, -1.0F, 0.0F, false},
        {"car far before its line", 64.0, 0.0, -30.0F, 10.0F, false},
        {"car past the stretch", 64.0, 0.0, 70.0F, 6.0F, false},
        {"tram too fast to stop short of it", 64.0, 10.0, 20.0F, 6.0F, false},
        {"tram already on the stretch", 40.0, 0.0, 20.0F, 6.0F, false},
        {"tram beyond reach", 220.0, 0.0, 20.0F, 6.0F, false},
    };
    for (const Case& k : cases) {
        tram->head = 300.0 - k.tram_x;
        tram->speed_now = k.tram_v;
        TrafficSim::Car& c = sim->add_car(street, enter + k.car_s, 0, k.car_v, 1);
        c.length = 4.5F;
        sim->update_pose(c);
        sim->set_priority_vehicles({{&trams, 0, 1}});
        sim->step(TICK, cam);  // the vehicles are grouped by line at a step
        const TrafficSim::StretchWait wait = sim->stretch_wait(*tram);
        EXPECT_EQ(wait.slot >= 0, k.waits) << k.what;
        if (k.waits) {
            EXPECT_NEAR(wait.distance, wait_at - TrafficSim::STRETCH_SETBACK - tram->head, 0.01) << k.what;
        }
        sim->remove_car(c);
    }
}

TEST_F(SharedTrackTest, NoCarAppearsOnTheStretch) {
    start_shared();
    // The stretch runs from x = 11 to x = 54, about 51 m to 95 m along the street.
    for (const float s : {60.0F, 80.0F, 96.0F}) EXPECT_FALSE(sim->_free_for_spawn(street, s, 0)) << s;
    for (const float s : {30.0F, 105.0F}) EXPECT_TRUE(sim->_free_for_spawn(street, s, 0)) << s;
}

}  // namespace
}  // namespace game
