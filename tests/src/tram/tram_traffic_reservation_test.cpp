#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/tram/contracts/guided_vehicle.h"
#include "src/tram/tram_traffic.h"
#include "tests/src/tram/tram_traffic_test_lines.h"

using namespace game;
using game::test::line_through;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A vehicle the test moves by hand along its line; its sections are laid by the test.
class Vehicle final : public GuidedVehicle {
public:
    Vehicle(int line, double head, double length = 30.0) : line_(line), head_(head), length_(length) {}

    [[nodiscard]] int line() const override { return line_; }
    [[nodiscard]] bool parked() const override { return parked_; }
    [[nodiscard]] double head_distance() const override { return head_; }
    [[nodiscard]] double tail_distance() const override { return head_ - length_; }
    [[nodiscard]] double speed() const override { return speed_; }
    [[nodiscard]] bool is_stopped_at_platform() const override { return state_ == TramMotionState::DWELLING; }
    [[nodiscard]] TramMotionState motion_state() const override { return state_; }
    [[nodiscard]] double dwell_left() const override { return dwell_; }
    [[nodiscard]] double safety_gap() const override { return gap_; }
    [[nodiscard]] int part_count() const override { return static_cast<int>(parts_.size()); }
    [[nodiscard]] engine::Transform3D part_transform(int i) const override { return parts_[static_cast<size_t>(i)]; }
    [[nodiscard]] float part_length(int /*i*/) const override { return static_cast<float>(length_); }
    [[nodiscard]] float width() const override { return 2.4f; }
    [[nodiscard]] float body_height() const override { return 3.5f; }
    [[nodiscard]] engine::ObjectRef<engine::Node> blocker() const override { return blocker_; }
    [[nodiscard]] double signal_ahead() const override { return signal_; }
    [[nodiscard]] bool owns(const engine::Node* node) const override {
        for (; node != nullptr; node = node->parent()) {
            if (node == body_) return true;
        }
        return false;
    }

    int line_;
    double head_;
    double length_;
    bool parked_ = false;
    TramMotionState state_ = TramMotionState::RUNNING;
    double dwell_ = 0.0;
    double gap_ = 0.0;
    double speed_ = 0.0;
    double signal_ = INF;
    std::vector<engine::Transform3D> parts_;
    engine::ObjectRef<engine::Node> blocker_;
    const engine::Node* body_ = nullptr;
};

using Vehicles = std::vector<const GuidedVehicle*>;

bool holds(const TramTraffic& t, int c, const GuidedVehicle& v) {
    for (int k = 0; k < t.holder_count(c); ++k) {
        if (&t.holder(c, k) == &v) return true;
    }
    return false;
}

// Line 0 runs east along z = 0, line 1 north along x = 50: they cross at 50 m along both, and
// their cluster spans 46 to 54 m on each.
TramTraffic crossing() {
    TramTraffic t;
    t.analyze({line_through({{0, 0}, {300, 0}}), line_through({{50, -50}, {50, 250}})});
    return t;
}

// A bus route (line 0) crossed by the priority tram line 1 at 150 m along it (span 145 to 155 m),
// for bodies 24.4 m long that conflict within 3.5 m.
TramTraffic bus_route_crossed_by_a_tram() {
    TramTraffic t;
    t.conflict_distance = 3.5;
    t.vehicle_length = 24.4;
    t.priority = {1};
    t.analyze({line_through({{0, 0}, {300, 0}}), line_through({{50, -150}, {50, 250}})});
    return t;
}

// Bus route 0 runs east along z = 0; the priority tram line 1 comes south to it at x = 230, runs
// west on it to x = 150 against the buses, and leaves north: a crossing some 90 m long.
TramTraffic bus_route_along_a_tram_track() {
    TramTraffic t;
    t.conflict_distance = 3.5;
    t.vehicle_length = 24.4;
    t.priority = {1};
    t.analyze({line_through({{0, 0}, {500, 0}}), line_through({{230, -500}, {230, 0}, {150, 0}, {150, 300}})});
    return t;
}

}  // namespace

TEST(TramTrafficReservation, AVehicleThatDoesNotHoldTheClusterStopsSevenMetresBeforeTheCrossing) {
    TramTraffic t = crossing();
    ASSERT_EQ(t.clusters.size(), 1u);
    Vehicle a(0, 30.0), b(1, 20.0);
    b.gap_ = 2.0;
    const Vehicles all{&a, &b};
    t.update(1.0 / 60.0, all);
    ASSERT_TRUE(holds(t, 0, a));
    EXPECT_FALSE(holds(t, 0, b));
    // Kept gap 2 m: the motion stops 2 m short of the distance given, at 43 m.
    EXPECT_DOUBLE_EQ(b.head_distance() + t.free_distance(b) - b.gap_, 43.0);
    EXPECT_EQ(t.signal_holder_ahead(b), &a);
    EXPECT_DOUBLE_EQ(b.head_distance() + t.signal_ahead(b), 43.0);  // its stop line, 3 m before the span
    EXPECT_EQ(t.free_distance(a), INFINITY);  // it holds the cluster and nothing is ahead
    EXPECT_EQ(t.signal_ahead(a), INFINITY);
    EXPECT_EQ(t.signal_holder_ahead(a), nullptr);
    const auto span = t.span_on(0, b);
    ASSERT_TRUE(span.has_value());
    EXPECT_FLOAT_EQ(span->x, 46.0f);
}

TEST(TramTrafficReservation, TheEarlierVehicleOfTheListIsGrantedAndTheOtherTwoSecondsAfterItLeaves) {
    TramTraffic t = crossing();
    Vehicle a(0, 30.0), b(1, 30.0);
    const Vehicles all{&a, &b};
    t.update(0.5, all);
    ASSERT_TRUE(holds(t, 0, a));
    EXPECT_FALSE(holds(t, 0, b));
    ASSERT_EQ(t.clusters[0].requests.size(), 1u);

    // a runs through; its tail passes the span end with its head at 84 m.
    double released = -1.0, released_head = -1.0;
    for (int k = 0; k < 40 && !holds(t, 0, b); ++k) {
        a.head_ += 5.0;
        t.update(0.5, all);
        if (released < 0.0 && !holds(t, 0, a)) {
            released = t.time;
            released_head = a.head_;
        }
        if (holds(t, 0, b)) {
            EXPECT_GE(t.time - released, 2.0);
            EXPECT_LT(t.time - released, 2.5);
        }
    }
    EXPECT_DOUBLE_EQ(released_head, 85.0);
    EXPECT_TRUE(holds(t, 0, b));
    EXPECT_EQ(t.intrusions(), 0);
}

TEST(TramTrafficReservation, ARequesterWithoutRoomIsPassedOverAndServedFirstOnceItCanClear) {
    TramTraffic t = crossing();
    Vehicle a(0, 30.0), blocker(0, 110.0), b(1, 25.0), c(1, -10.0, 30.0);
    // a needs (54 - 30) + 30 + 1 = 55 m; the blocker's tail is 50 m ahead of it.
    const Vehicles all{&a, &blocker, &b};
    t.update(0.5, all);
    EXPECT_FALSE(holds(t, 0, a));
    EXPECT_TRUE(holds(t, 0, b));  // younger by its place in the list, but it has room
    ASSERT_EQ(t.clusters[0].requests.size(), 1u);
    const double asked = t.clusters[0].requests[0].second;
    EXPECT_EQ(t.clusters[0].requests[0].first, &a);

    // b leaves, c comes up behind it and requests later than a; the blocker moves away.
    const Vehicles later{&a, &blocker, &b, &c};
    b.head_ = 200.0;
    c.head_ = 30.0;
    t.update(0.5, later);
    EXPECT_FALSE(holds(t, 0, a));  // still no room
    blocker.head_ = 250.0;
    for (int k = 0; k < 8; ++k) t.update(0.5, later);
    EXPECT_TRUE(holds(t, 0, a));
    EXPECT_FALSE(holds(t, 0, c));
    ASSERT_EQ(t.clusters[0].requests.size(), 1u);
    EXPECT_EQ(t.clusters[0].requests[0].first, &c);
    EXPECT_LT(asked, t.clusters[0].requests[0].second);

    // Near its line's end a requester is let in when the rest of the line is free: 40 m are
    // left, and a body 42 m ahead (past the end) leaves less than the 55 m the rule asks.
    TramTraffic end;
    end.analyze({line_through({{0, 0}, {70, 0}}), line_through({{50, -50}, {50, 250}})});
    Vehicle last(0, 30.0), beyond(0, 100.0, 28.0);
    const Vehicles alone{&last, &beyond};
    end.update(0.5, alone);
    EXPECT_TRUE(holds(end, 0, last));
}

TEST(TramTrafficReservation, AStopBeforeTheClusterIsServedBeforeTheRequest) {
    TramTraffic t;
    auto line = line_through({{0, 0}, {300, 0}});
    line->stops = {{"Commerce", 36.0}};  // 10 m before the span
    t.analyze({line, line_through({{50, -50}, {50, 250}})});
    Vehicle a(0, 20.0);
    const Vehicles all{&a};
    t.update(0.5, all);
    EXPECT_TRUE(t.clusters[0].requests.empty());
    a.head_ = 36.0;
    a.state_ = TramMotionState::DWELLING;
    t.update(0.5, all);
    EXPECT_TRUE(t.clusters[0].holders.empty());
    a.state_ = TramMotionState::RUNNING;
    a.head_ = 37.0;
    t.update(0.5, all);
    EXPECT_TRUE(holds(t, 0, a));
}

TEST(TramTrafficReservation, BusesGiveWayToATramThatWillNotStopBeforeTheCluster) {
    struct Case {
        const char* what;
        double tram_head;
        TramMotionState state;
        double dwell;
        bool bus_granted;
        double signal = INF;  // m from the tram's head to its own network's stop line
    };
    // The crossing starts 145 m along the tram's line; a tram 100 m before it has its head at 46 m.
    const Case cases[] = {
        {"tram 100 m before", -54.0, TramMotionState::RUNNING, 0.0, false},
        {"tram held by its own junction 24 m short of it", -54.0, TramMotionState::RUNNING, 0.0, true, 75.0},
        {"tram held by its own junction with its head 2 m into it", -54.0, TramMotionState::RUNNING, 0.0, false, 101.0},
        {"tram inside, held by its own junction", 50.0, TramMotionState::RUNNING, 0.0, false, 5.0},
        {"tram dwelling, 10 s left, its own junction ahead held", -54.0, TramMotionState::DWELLING, 10.0, false, 76.0},
        {"tram 160 m before", -114.0, TramMotionState::RUNNING, 0.0, true},
        {"tram inside", 50.0, TramMotionState::RUNNING, 0.0, false},
        {"tram past it", 100.0, TramMotionState::RUNNING, 0.0, true},
        {"tram dwelling, 10 s left", -54.0, TramMotionState::DWELLING, 10.0, false},
        {"tram dwelling, 20 s left", -54.0, TramMotionState::DWELLING, 20.0, true},
    };
    for (const Case& c : cases) {
        TramTraffic t = bus_route_crossed_by_a_tram();
        ASSERT_EQ(t.clusters.size(), 1u);
        Vehicle bus(0, 30.0, 18.0), tram(1, c.tram_head + 100.0, 40.0);
        tram.state_ = c.state;
        tram.dwell_ = c.dwell;
        tram.signal_ = c.signal;
        const Vehicles all{&bus, &tram};
        t.update(0.5, all);
        EXPECT_EQ(holds(t, 0, bus), c.bus_granted) << c.what;
        EXPECT_FALSE(holds(t, 0, tram)) << c.what;
        EXPECT_EQ(t.intrusions(), 0) << c.what;
    }
}

// Bus route 0 runs east along z = 0; the tram (line 1) crosses it at x = 150 and bus route 2 at
// x = 120, 30 m away: one cluster. A tram 45 m before its crossing keeps the cluster from a bus of
// route 0, whose path it is about to cross, and not from a bus of route 2, whose path it never
// meets.
TEST(TramTrafficReservation, ATramKeepsTheClusterOnlyFromTheBusesWhosePathItCrosses) {
    struct Case {
        const char* what;
        int bus_line;
        double bus_head;
        bool granted;
    };
    const Case cases[] = {
        {"a bus of the route the tram crosses", 0, 90.0, false},
        {"a bus of the route beside it", 2, 130.0, true},
    };
    for (const Case& c : cases) {
        TramTraffic t;
        t.conflict_distance = 3.5;
        t.vehicle_length = 24.4;
        t.priority = {1};
        t.analyze({line_through({{0, 0}, {300, 0}}), line_through({{150, -150}, {150, 250}}), line_through({{120, -150}, {120, 250}})});
        ASSERT_EQ(t.clusters.size(), 1u);
        Vehicle bus(c.bus_line, c.bus_head, 18.0), tram(1, 100.0, 40.0);
        tram.speed_ = 8.0;
        const Vehicles all{&bus, &tram};
        t.update(0.5, all);
        EXPECT_EQ(holds(t, 0, bus), c.granted) << c.what;
        EXPECT_EQ(t.priority_coming(0, bus) == &tram, !c.granted) << c.what;
        // Once the tram is past its crossing, the bus of route 0 gets the cluster too.
        tram.head_ = 220.0;
        t.update(0.5, all);
        t.update(2.0, all);
        EXPECT_TRUE(holds(t, 0, bus)) << c.what;
    }
}

// A tram standing before the crossing with something in its way keeps nobody from it: a bus
// waiting for that crossing, or a road car on its track that may itself wait for the tram's body,
// would keep the bus waiting for good. A tram still moving, or standing with its way clear (at a
// signal), keeps the crossing for itself; so does one whose probe found the waiting bus while it
// still brakes toward it, for that bus cannot move before it is let through.
TEST(TramTrafficReservation, ATramStandingWithSomethingInItsWayLetsTheWaitingBusThrough) {
    enum class Blocker { NONE, WAITING_BUS_SECTION, WAITING_BUS_MARKER, OTHER_BUS, CAR };
    struct Case {
        const char* what;
        Blocker blocker;
        double tram_speed;
        bool bus_granted;
    };
    const Case cases[] = {
        {"nothing in the tram's way", Blocker::NONE, 0.0, false},
        {"nothing in the way of a tram at speed", Blocker::NONE, 8.0, false},
        {"a section of the waiting bus", Blocker::WAITING_BUS_SECTION, 0.0, true},
        {"an end marker of the waiting bus", Blocker::WAITING_BUS_MARKER, 0.0, true},
        {"the waiting bus, the tram still braking", Blocker::WAITING_BUS_SECTION, 3.0, true},
        {"a bus that does not ask for the crossing", Blocker::OTHER_BUS, 0.0, true},
        {"a car", Blocker::CAR, 0.0, true},
        {"a car, the tram still braking", Blocker::CAR, 3.0, false},
    };
    for (const Case& c : cases) {
        TramTraffic t = bus_route_crossed_by_a_tram();
        ASSERT_EQ(t.clusters.size(), 1u);
        engine::Node waiting_body("Bus"), other_body("Autre bus"), car("Voiture");
        engine::Node* section = waiting_body.emplace_child<engine::Node>("Section_0");
        engine::Node* marker = section->emplace_child<engine::Node>("Avant");
        // The bus asks for the crossing 16 m before it; the other bus is 200 m past it.
        Vehicle bus(0, 30.0, 18.0), other(0, 250.0, 18.0), tram(1, 125.0, 40.0);
        bus.body_ = &waiting_body;
        other.body_ = &other_body;
        tram.speed_ = c.tram_speed;
        switch (c.blocker) {
            case Blocker::NONE: break;
            case Blocker::WAITING_BUS_SECTION: tram.blocker_ = section; break;
            case Blocker::WAITING_BUS_MARKER: tram.blocker_ = marker; break;
            case Blocker::OTHER_BUS: tram.blocker_ = &other_body; break;
            case Blocker::CAR: tram.blocker_ = &car; break;
        }
        const Vehicles all{&bus, &other, &tram};
        for (int tick = 0; tick < 20; ++tick) t.update(0.5, all);
        EXPECT_EQ(holds(t, 0, bus), c.bus_granted) << c.what;
        EXPECT_FALSE(holds(t, 0, tram)) << c.what;
    }
}

// Bus route 0 runs east along z = 0; tram line 1 crosses it at x = 50 and tram line 2 at x = 200,
// in one cluster (bodies 200 m long chain zones that far apart). The bus is let in at 30 m, when
// no tram comes; a tram then coming to the far crossing must stop the bus before that crossing,
// though the bus holds the cluster: otherwise both stand nose to nose on the track.
TEST(TramTrafficReservation, ABusHoldingTheClusterStillGivesWayAtACrossingFurtherOn) {
    struct Case {
        const char* what;
        double bus_head;
        double bus_speed;
        double tram_head;  // on line 2, whose crossing starts near 145 m along it
        double tram_speed;
        bool tram_held;    // standing with something in its way
        bool gives_way;
    };
    const Case cases[] = {
        {"a tram 50 m before the far crossing", 120.0, 8.0, 95.0, 8.0, false, true},
        {"the bus standing at the stop line", 0.0, 0.0, 95.0, 8.0, false, true},
        {"a tram inside the far crossing", 120.0, 8.0, 160.0, 8.0, false, true},
        {"a tram 160 m before it", 120.0, 8.0, -15.0, 8.0, false, false},
        {"the tram past it", 120.0, 8.0, 250.0, 8.0, false, false},
        {"the tram held by something in its way", 120.0, 8.0, 95.0, 0.0, true, false},
        {"the bus too close to stop short of it", 175.0, 12.0, 95.0, 8.0, false, false},
    };
    for (const Case& c : cases) {
        TramTraffic t;
        t.conflict_distance = 3.5;
        t.vehicle_length = 200.0;
        t.priority = {1, 2};
        t.analyze({line_through({{0, 0}, {500, 0}}), line_through({{50, -150}, {50, 250}}), line_through({{200, -150}, {200, 250}})});
        ASSERT_EQ(t.clusters.size(), 1u) << c.what;
        double stop_line = INF;
        for (const ConflictZone& z : t.zones) {
            // Each line of the pair finds the crossing: the earlier start holds.
            if (z.spans.contains(0) && z.spans.contains(2)) stop_line = std::min(stop_line, z.spans.at(0).first - TramTraffic::SIGNAL_SETBACK);
        }
        ASSERT_LT(stop_line, 200.0) << c.what;
        ASSERT_GT(stop_line, 150.0) << c.what;

        Vehicle bus(0, 30.0, 18.0), tram(2, -150.0, 40.0);
        bus.gap_ = 2.0;
        const Vehicles all{&bus, &tram};
        t.update(0.5, all);
        ASSERT_TRUE(holds(t, 0, bus)) << c.what;
        bus.head_ = c.bus_head > 0.0 ? c.bus_head : stop_line;
        bus.speed_ = c.bus_speed;
        tram.head_ = c.tram_head;
        tram.speed_ = c.tram_speed;
        engine::Node car("Voiture");
        if (c.tram_held) tram.blocker_ = engine::ObjectRef<engine::Node>(&car);
        t.update(0.5, all);
        EXPECT_TRUE(holds(t, 0, bus)) << c.what;
        const double free = t.free_distance(bus);
        if (c.gives_way) {
            // The motion keeps its gap from what it is given: it stands at the stop line.
            EXPECT_NEAR(bus.head_distance() + free - bus.gap_, stop_line, 1e-3) << c.what;
        } else {
            EXPECT_EQ(free, INFINITY) << c.what;
        }
    }
}

TEST(TramTrafficReservation, AVehiclePlacedInsideAHeldClusterIsASecondHolderAndAnIntrusion) {
    TramTraffic t = crossing();
    Vehicle a(0, 30.0), b(1, 10.0);
    const Vehicles all{&a, &b};
    t.update(0.5, all);
    ASSERT_TRUE(holds(t, 0, a));
    b.head_ = 60.0;  // put across the crossing
    t.update(0.5, all);
    EXPECT_EQ(t.holder_count(0), 2);
    EXPECT_EQ(t.intrusions(), 1);
    t.update(0.5, all);
    EXPECT_EQ(t.intrusions(), 1);
    // Forgotten, parked or gone, a vehicle holds nothing.
    t.forget(a);
    EXPECT_EQ(t.holder_count(0), 1);
    EXPECT_DOUBLE_EQ(t.clusters[0].released_at, t.time);
    b.parked_ = true;
    t.update(0.5, all);
    EXPECT_EQ(t.holder_count(0), 0);
}

TEST(TramTrafficReservation, PlacementNeedsFiftyMetresBehindTwentyAheadAndNoClusterInTheWay) {
    TramTraffic t;
    const auto straight = line_through({{0, 0}, {400, 0}});
    t.analyze({straight, line_through({{300, -50}, {300, 250}})});  // cluster at 296 to 304 m
    Vehicle other(0, 100.0), placed(0, 0.0, 30.0);
    const Vehicles all{&other, &placed};
    struct Case {
        double head;
        bool ok;
    };
    for (const Case c : {Case{100.0 + 45.0 + 30.0, false}, Case{100.0 + 55.0 + 30.0, true}, Case{286.0, false},
                         Case{20.0, false}, Case{399.5, false}}) {
        EXPECT_EQ(t.can_place(*straight, c.head, all, &placed), c.ok) << c.head;
    }
    // A cluster at the start of a line does not stop a placement while nobody uses it.
    TramTraffic start;
    const auto from_junction = line_through({{0, 0}, {400, 0}});
    start.analyze({from_junction, line_through({{0, 0}, {0, 300}})});
    ASSERT_LE(start.clusters_by_line[0][0].second.first, 0.0);
    const Vehicles none;
    EXPECT_TRUE(start.can_place(*from_junction, 45.0, none));  // the network's vehicle length
    Vehicle waiting(1, 20.0);
    const Vehicles one{&waiting};
    start.update(0.5, one);
    ASSERT_EQ(start.holder_count(0), 1);  // its body lies in the cluster
    EXPECT_FALSE(start.can_place(*from_junction, 45.0, one));
}

TEST(TramTrafficReservation, FreeDistanceAndLeaderSeeBodiesOnTheLineAndOnSharedRuns) {
    TramTraffic t;
    // Line 1 joins line 0 at 100 m and runs with it to 200 m.
    t.analyze({line_through({{0, 0}, {400, 0}}), line_through({{100, -100}, {100, 0}, {200, 0}, {300, 100}})});
    ASSERT_EQ(t.shared_runs(0, 1).size(), 1u);
    Vehicle a(0, 50.0), ahead(0, 141.0), alone(0, 390.0);  // past the clusters where the lines meet and part
    const Vehicles two{&a, &ahead};
    t.refresh(two);
    EXPECT_DOUBLE_EQ(t.free_to_trams(a), 61.0);
    EXPECT_EQ(t.leader_of(a), nullptr);  // 61 m ahead
    EXPECT_EQ(t.leader_of(a, 61.0), &ahead);
    const Vehicles only{&alone};
    t.refresh(only);
    EXPECT_EQ(t.free_distance(alone), INFINITY);

    // A vehicle of line 1 on the shared stretch, from 160 to 190 m along line 1: the run maps it
    // onto the same distances along line 0.
    Vehicle joined(1, 190.0, 30.0);
    const Vehicles shared{&a, &joined};
    t.refresh(shared);
    EXPECT_NEAR(t.free_to_trams(a), 110.0, 1e-3);
    EXPECT_EQ(t.leader_of(a, 200.0), &joined);
    Vehicle beside(0, 170.0);
    EXPECT_EQ(t.index_of(t.lines[0].get()), 0);
    const Vehicles overlapping{&beside, &joined};
    t.refresh(overlapping);
    EXPECT_DOUBLE_EQ(t.free_to_trams(beside), 0.0);
}

TEST(TramTrafficReservation, BodiesOverlapWhenTheirSectionRectanglesMeet) {
    const auto laid = [](Vehicle& v, double x, double z, float yaw, double y = 0.0) {
        engine::Transform3D t;
        t.basis = engine::Transform3D::yaw_basis(yaw);
        t.origin = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        v.parts_ = {t};
    };
    Vehicle a(0, 100.0, 10.0), b(1, 100.0, 10.0);
    struct Case {
        const char* what;
        double x, z;
        float yaw;
        double y;
        bool overlap;
    };
    const Case cases[] = {
        {"side by side 2 m apart", 2.0, 0.0, 0.0f, 0.0, true},
        {"side by side 2.5 m apart", 2.5, 0.0, 0.0f, 0.0, false},
        {"across the middle", 0.0, 0.0, 1.5707964f, 0.0, true},
        {"end to end, 0.1 m apart", 0.0, 10.1, 0.0f, 0.0, false},
        {"on a deck above", 0.0, 0.0, 0.0f, 6.0, false},
    };
    for (const Case& c : cases) {
        laid(a, 0.0, 0.0, 0.0f);
        laid(b, c.x, c.z, c.yaw, c.y);
        EXPECT_EQ(TramTraffic::bodies_overlap(a, b), c.overlap) << c.what;
    }
    laid(b, 1.0, 0.0, 0.0f);
    Vehicle parked(0, 0.0, 10.0);
    laid(parked, 0.0, 0.0, 0.0f);
    parked.parked_ = true;
    const Vehicles all{&a, &parked, &b};
    EXPECT_EQ(TramTraffic::overlapping_pairs(all), (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(TramTraffic::body_rects(a).size(), 1u);
    Vehicle bare(0, 0.0);
    EXPECT_FALSE(TramTraffic::bodies_overlap(a, bare));
}

// Bus routes 1 and 2 cross route 0 at 100 and 130 m along it and never meet each other: one
// cluster, shared by the vehicles that do not meet. A bus of route 2 may hold it beside one of
// route 1; a bus of route 0 meets both, until
// it is past where it meets the other's route; and a bus of route 2 is not let in ahead of an
// older request of route 0 that waits for the holder.
TEST(TramTrafficReservation, VehiclesWithNoZoneLeftToMeetInHoldTheClusterTogether) {
    struct Case {
        const char* what;
        int holder_line;
        double holder_head;
        int line;            // of the vehicle asking beside the holder
        bool older_route_0;  // a bus of route 0 asked first
        bool granted;
        bool shared = true;  // the network lets vehicles that do not meet hold a cluster together
    };
    const Case cases[] = {
        {"a bus of the route that never meets the holder's", 1, 140.0, 2, false, true},
        {"a vehicle of the route that never meets the holder's, one at a time", 1, 140.0, 2, false, false, false},
        {"a bus of the route both others cross", 1, 140.0, 0, false, false},
        {"a bus of a route that never meets the holder's, behind a waiting one that does", 1, 140.0, 2, true, false},
        {"a bus of route 1, the holder of route 0 short of their crossing", 0, 98.0, 1, false, false},
        {"a bus of route 1, the holder of route 0 past their crossing", 0, 125.0, 1, false, true},
        {"a bus of route 2, the holder of route 0 past the crossing with route 1 only", 0, 125.0, 2, false, false},
    };
    for (const Case& c : cases) {
        TramTraffic t;
        t.conflict_distance = 3.5;
        t.vehicle_length = 24.4;
        t.shared_holding = c.shared;
        t.analyze({line_through({{0, 0}, {400, 0}}), line_through({{100, -150}, {100, 250}}), line_through({{130, -150}, {130, 250}})});
        ASSERT_EQ(t.clusters.size(), 1u) << c.what;
        Vehicle holder(c.holder_line, c.holder_line == 0 ? 80.0 : c.holder_head, 18.0), first(0, 70.0, 18.0),
            asking(c.line, c.line == 0 ? 80.0 : 120.0, 18.0);
        Vehicles all{&holder};
        t.update(0.5, all);
        ASSERT_TRUE(holds(t, 0, holder)) << c.what;
        holder.head_ = c.holder_head;
        if (c.older_route_0) {
            all.push_back(&first);
            t.update(0.5, all);
            ASSERT_FALSE(holds(t, 0, first)) << c.what;
        }
        all.push_back(&asking);
        t.update(3.0, all);
        t.update(0.5, all);
        EXPECT_EQ(holds(t, 0, asking), c.granted) << c.what;
        EXPECT_TRUE(holds(t, 0, holder)) << c.what;
        EXPECT_EQ(t.intrusions(), 0) << c.what;
    }
}

// Bus route 0 meets route 2 at 100 m and the priority tram line 1 at 150 m: one cluster from
// 96 m on route 0 for bodies up to 50 m long. A bus stopping at 125 m, between the two, stands there clear of the tram's
// crossing: a tram coming to it is no reason to keep the bus from its stop, where it then waits
// for the tram before the crossing as a holder gives way further on.
TEST(TramTrafficReservation, ATramComingBeyondTheBusStopInsideTheClusterDoesNotKeepTheBusFromIt) {
    struct Case {
        const char* what;
        double stop;  // m along route 0; 0: none
        bool granted;
    };
    const Case cases[] = {
        {"a stop between the bus junction and the tram's crossing", 125.0, true},
        {"no stop before the tram's crossing", 0.0, false},
        {"the stop past the tram's crossing", 170.0, false},
    };
    for (const Case& c : cases) {
        TramTraffic t;
        t.conflict_distance = 3.5;
        t.vehicle_length = 50.0;
        t.priority = {1};
        auto route = line_through({{0, 0}, {400, 0}});
        if (c.stop > 0.0) route->stops.push_back({"Arrêt", c.stop});
        t.analyze({route, line_through({{150, -150}, {150, 250}}), line_through({{100, -150}, {100, 250}})});
        ASSERT_EQ(t.clusters.size(), 1u) << c.what;
        Vehicle bus(0, 80.0, 18.0), tram(1, 100.0, 40.0);  // the tram 45 m before its crossing
        tram.speed_ = 8.0;
        const Vehicles all{&bus, &tram};
        t.update(0.5, all);
        EXPECT_EQ(holds(t, 0, bus), c.granted) << c.what;
        EXPECT_EQ(t.priority_coming(0, bus) == &tram, !c.granted) << c.what;
        if (!c.granted) continue;
        // At its stop, the bus is kept before the crossing while the tram comes.
        bus.head_ = c.stop;
        t.update(0.5, all);
        EXPECT_TRUE(holds(t, 0, bus)) << c.what;
        EXPECT_NEAR(bus.head_distance() + t.free_distance(bus), 146.0 - TramTraffic::SIGNAL_SETBACK, 1.0) << c.what;
    }
}

// On the route along the tram's track, a bus let in takes that much longer to clear the crossing,
// so a tram counts from further away than at a plain crossing; otherwise the bus, past its stop
// line, meets it nose to nose on the track.
TEST(TramTrafficReservation, ATramCountsFromFurtherAwayWhereTheBusRunsAlongItsTrack) {
    struct Case {
        const char* what;
        double tram_before;  // m from the tram's head to the start of its span
        bool granted;
    };
    const Case cases[] = {
        {"a tram 100 m away", 100.0, false},
        {"a tram 200 m away", 200.0, false},
        {"a tram 320 m away", 320.0, true},
    };
    for (const Case& c : cases) {
        TramTraffic t = bus_route_along_a_tram_track();
        ASSERT_EQ(t.clusters.size(), 1u) << c.what;
        ASSERT_FALSE(t.clusters[0].yields.empty()) << c.what;
        const PriorityCrossing& x = t.clusters[0].yields[0];
        ASSERT_GT(x.at.second - x.at.first, 80.0) << c.what;
        Vehicle bus(0, x.at.first - 20.0, 18.0), tram(1, x.span.first - c.tram_before, 40.0);
        tram.speed_ = 12.0;
        const Vehicles all{&bus, &tram};
        t.update(0.5, all);
        EXPECT_EQ(holds(t, 0, bus), c.granted) << c.what;
    }
}

// On that crossing run along the tram's track, a tram never waits at a cluster, but while a bus is
// still on that crossing the tram waits at its stop line, its body clear of the street the bus
// turns into at the end; elsewhere it drives on and its probe finds whatever stands in its way.
TEST(TramTrafficReservation, ATramWaitsBeforeACrossingAlongItsTrackWhileABusIsStillOnIt) {
    struct Case {
        const char* what;
        double bus_past_start;  // m from the start of the bus's span to its head
        double tram_before;     // m from the tram's head to the start of its span
        double tram_speed;      // m/s
        double bus_speed;       // m/s
        bool waits;
    };
    const Case cases[] = {
        {"bus on the crossing, tram coming", 40.0, 60.0, 8.0, 0.0, true},
        {"bus on the crossing, tram at its stop line", 40.0, 3.0, 0.0, 0.0, true},
        {"bus standing before it", -5.0, 60.0, 8.0, 0.0, false},
        {"bus before it, too fast to stop short", -5.0, 60.0, 8.0, 8.0, true},
        {"bus off it", 200.0, 60.0, 8.0, 8.0, false},
        {"tram past its stop line", 40.0, -6.0, 3.0, 0.0, false},
        {"tram too fast to stop short", 40.0, 20.0, 14.0, 0.0, false},
    };
    for (const Case& c : cases) {
        TramTraffic t = bus_route_along_a_tram_track();
        ASSERT_EQ(t.clusters.size(), 1u) << c.what;
        ASSERT_FALSE(t.clusters[0].yields.empty()) << c.what;
        const PriorityCrossing& x = t.clusters[0].yields[0];
        double first_stop = INF;
        for (const PriorityCrossing& z : t.clusters[0].yields) first_stop = std::min(first_stop, z.span.first - TramTraffic::SIGNAL_SETBACK);
        Vehicle bus(0, x.at.first + c.bus_past_start, 18.0), tram(1, x.span.first - c.tram_before, 40.0);
        tram.speed_ = c.tram_speed;
        bus.speed_ = c.bus_speed;
        const Vehicles all{&bus, &tram};
        t.update(0.5, all);
        const auto [distance, vehicle] = t.priority_wait_ahead(tram);
        if (c.waits) {
            EXPECT_EQ(vehicle, &bus) << c.what;
            EXPECT_NEAR(tram.head_distance() + distance, std::max(first_stop, tram.head_distance()), 1e-6) << c.what;
        } else {
            EXPECT_EQ(vehicle, nullptr) << c.what;
            EXPECT_EQ(distance, INF) << c.what;
        }
        EXPECT_EQ(t.priority_wait_ahead(bus).second, nullptr) << c.what;  // the bus is no priority vehicle
    }
}

TEST(TramTrafficReservation, ATramDrivesOnToAPlainCrossingABusStandsOn) {
    TramTraffic t = bus_route_crossed_by_a_tram();
    ASSERT_EQ(t.clusters.size(), 1u);
    Vehicle bus(0, 160.0, 18.0), tram(1, 100.0, 40.0);
    tram.speed_ = 8.0;
    const Vehicles all{&bus, &tram};
    t.update(0.5, all);
    EXPECT_EQ(t.priority_wait_ahead(tram).second, nullptr);
}

// A tram standing on that crossing run along its track, held there by a car, still keeps the bus
// out of it: the two would meet nose to nose in its one lane. Held there by the very bus that asks
// for the crossing, it lets it through, the only way out.
TEST(TramTrafficReservation, ATramStandingOnACrossingAlongItsTrackKeepsTheBusOutUnlessTheBusHoldsIt) {
    struct Case {
        const char* what;
        double tram_past_start;  // m from the start of its span to the tram's head
        bool held_by_bus;
        bool bus_granted;
    };
    const Case cases[] = {
        {"on the crossing, held by a car", 30.0, false, false},
        {"on the crossing, held by the bus", 30.0, true, true},
        {"before the crossing, held by a car", -40.0, false, true},
    };
    for (const Case& c : cases) {
        TramTraffic t = bus_route_along_a_tram_track();
        ASSERT_EQ(t.clusters.size(), 1u) << c.what;
        const PriorityCrossing& x = t.clusters[0].yields[0];
        engine::Node bus_body("Bus"), car("Voiture");
        Vehicle bus(0, x.at.first - 20.0, 18.0), tram(1, x.span.first + c.tram_past_start, 40.0);
        bus.body_ = &bus_body;
        tram.blocker_ = c.held_by_bus ? &bus_body : &car;
        const Vehicles all{&bus, &tram};
        for (int tick = 0; tick < 20; ++tick) t.update(0.5, all);
        EXPECT_EQ(holds(t, 0, bus), c.bus_granted) << c.what;
    }
}
