// The boat's service cycle on a small two-way line: boarding waits from the turnaround, calls,
// alighting, the return route, lay-up, the doors of a laid-up boat with someone aboard, and
// a boat held by its lookout.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/navibus/ferry_cycle.h"
#include "tests/src/navibus/ferry_test_routes.h"

namespace game {
namespace {

using ferry_test::day;
using ferry_test::every;
using ferry_test::Json;
using State = TramMotionState;

// Drives a FerryCycle at 60 ticks a second and checks the phases of its service: boarding, under
// way with a call at M, alighting, then boarding or lay-up on the return route. SetUp gives the
// cycle a timetable, an hour, a route pairing and a listener that records route changes; a test
// then docks the boat with dock_at_start and moves it on through until or ticks. phase() tells the
// stage of the service, while motion holds the state, distance, speed and dwell left, and several
// tests need both to tell one wait from another.
constexpr double TICK = 1.0 / 60.0;
constexpr int MOST = 60 * 60 * 10;  // ticks: ten game minutes

// Outbound A → M → B leaves every 15 minutes from 07:00 to 10:00; the inbound boat arrives at
// A 5 minutes before each outbound departure. Runs: legs of 3 minutes and the call at M.
std::shared_ptr<FerryTimetable> timetable(double call_minutes = 0.5) {
    // Inbound departures are set back by the whole run so that arrivals stay fixed: with a call of
    // 0.5 the run is 6.5 minutes, the first boat leaves at 408.5 and arrives at 415, five minutes
    // before 420.
    const double run = 6.0 + call_minutes;
    return std::make_shared<FerryTimetable>(ferry_test::timetable_file(
        "NL", {{{"A", "M", "B"}, "weekday", day(every(420, 600, 15), {3, 3}, {call_minutes})},
               {{"B", "M", "A"}, "weekday", day(every(415 - run, 600, 15), {3, 3}, {call_minutes})}}));
}

class FerryCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        cycle.timetable = timetable();
        cycle.hour = 8.0;
        // Routes are compared by pointer, so tests must use these same shared objects; a route
        // other than `out` leads back to `out`.
        cycle.pair_of = [this](const FerryCycle::RoutePtr& r) { return r == out ? back : out; };
        cycle.route_changed.connect([this](const FerryCycle::RoutePtr& r) { changes.push_back(r); });
    }
    // Ticks until `done` holds; the ticks taken, -1 when it never does.
    int until(const std::function<bool()>& done, double free = FerryCycle::INF, int most = MOST) {
        // The update comes before the test, so a condition that already holds still takes one tick
        // and success is at least 1. Callers can therefore check for a result above 0.
        for (int i = 1; i <= most; ++i) {
            cycle.update(TICK, free);
            if (done()) return i;
        }
        return -1;
    }
    void ticks(int n, double free = FerryCycle::INF) {
        for (int i = 0; i < n; ++i) cycle.update(TICK, free);
    }

    FerryCycle::RoutePtr out = ferry_test::outbound();
    FerryCycle::RoutePtr back = ferry_test::inbound();
    FerryCycle cycle;
    std::vector<FerryCycle::RoutePtr> changes;
};

TEST_F(FerryCycleTest, NewCycleIsLaidUpWithoutRouteAndDoesNothing) {
    EXPECT_EQ(cycle.phase(), FerryPhase::LAID_UP);
    ticks(10);
    EXPECT_EQ(cycle.phase(), FerryPhase::LAID_UP);
    EXPECT_EQ(cycle.stop_here(), nullptr);
    EXPECT_FALSE(cycle.in_service());
}

TEST_F(FerryCycleTest, BoardingAfterAFiveMinuteTurnaroundWaits280Seconds) {
    cycle.dock_at_start(out);
    EXPECT_EQ(cycle.phase(), FerryPhase::BOARDING);
    EXPECT_EQ(cycle.motion.state, State::DWELLING);
    // The turnaround is 300 s, of which 20 go to alighting.
    EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, 280.0);
    EXPECT_DOUBLE_EQ(cycle.motion.settings.cruise_speed, FerryRoute::HARBOUR_SPEED);
    ASSERT_NE(cycle.stop_here(), nullptr);
    EXPECT_EQ(cycle.stop_here()->name, "A");
    // Docking reports the route even when it is the boat's first.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], out);
    // The wait scale shortens the timetable's part, never below the shortest dwell.
    cycle.wait_scale = 0.5;
    cycle.dock_at_start(out);
    // The scale acts before alighting is taken off: 300 * 0.5 - 20 = 130, not half of 280. At 0.01
    // the result would be 3 - 20, below zero, so the shortest dwell applies.
    EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, 130.0);
    cycle.wait_scale = 0.01;
    cycle.dock_at_start(out);
    EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, FerryCycle::MIN_DWELL);
    // A wait given is taken as it is.
    cycle.dock_at_start(out, 40.0);
    // wait_scale is still 0.01 here, which shows that a given wait is not scaled.
    EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, 40.0);
}

TEST_F(FerryCycleTest, CallsTakeTheTimetableDwellAtLeast20Seconds) {
    struct Case {
        double minutes;
        double dwell;
    };
    // 0.1 minute is 6 s and is raised to 20; the other two, 30 s and 60 s, lie above that floor.
    for (const Case c : {Case{0.1, 20.0}, Case{0.5, 30.0}, Case{1.0, 60.0}}) {
        cycle.timetable = timetable(c.minutes);
        cycle.dock_at_start(out, 1.0);
        // The phase is needed as well as the state: a boarding boat is DWELLING too, and the state
        // alone would stop this at A on the first tick.
        ASSERT_GT(until([&] { return cycle.phase() == FerryPhase::UNDERWAY && cycle.motion.state == State::DWELLING; }), 0)
            << c.minutes;
        EXPECT_NEAR(cycle.motion.distance, 200.0, 1e-9);
        EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, c.dwell) << c.minutes;
        EXPECT_EQ(cycle.phase(), FerryPhase::UNDERWAY);
        EXPECT_EQ(cycle.stop_here()->name, "M");
    }
}

TEST_F(FerryCycleTest, ARunCallsAlightsAndDocksOnTheReturnRoute) {
    cycle.dock_at_start(out, 1.0);
    double fastest = 0.0;
    bool over_limit = false;
    const int left = until([&] { return cycle.phase() == FerryPhase::UNDERWAY; });
    EXPECT_EQ(left, 60);  // one second of boarding
    const int arrived = until([&] {
        fastest = std::max(fastest, cycle.motion.speed);
        // Checked after each tick against the limit at the boat's new position; |= keeps a single
        // excess from being lost later in the run.
        over_limit |= cycle.motion.speed > cycle.route()->speed_limit_at(cycle.motion.distance) + 0.01;
        // Asked only while RUNNING, because during the call the boat is DWELLING and stop_here
        // gives M.
        if (cycle.motion.state == State::RUNNING) {
            EXPECT_EQ(cycle.stop_here(), nullptr);
        }
        return cycle.phase() == FerryPhase::ALIGHTING;
    });
    ASSERT_GT(arrived, 0);
    EXPECT_FALSE(over_limit);
    EXPECT_GT(fastest, 3.0);
    EXPECT_DOUBLE_EQ(cycle.motion.distance, 400.0);
    EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, FerryCycle::ALIGHT_TIME);
    EXPECT_EQ(cycle.stop_here()->name, "B");
    // Twenty seconds later it boards at the start of the return route.
    const int turned = until([&] { return cycle.route() == back; });
    // One tick of slack covers the rounding of 1/60 added up 1200 times.
    EXPECT_NEAR(turned, 20 * 60, 1);
    EXPECT_EQ(cycle.phase(), FerryPhase::BOARDING);
    EXPECT_DOUBLE_EQ(cycle.motion.distance, 0.0);
    // The new route and its dwell are set in the same tick, so none of the wait has run off yet.
    EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, cycle.turnaround_dwell());
    EXPECT_EQ(cycle.stop_here()->name, "B");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], back);
}

TEST_F(FerryCycleTest, DisabledWhileBoardingFinishesItsRunThenLaysUp) {
    cycle.dock_at_start(out, 5.0);
    // Switching off does not cut a run short: the boat still sails and alights, and lays up only
    // once it is docked on the return route.
    cycle.enabled = false;
    ASSERT_GT(until([&] { return cycle.phase() == FerryPhase::ALIGHTING; }), 0);
    ASSERT_GT(until([&] { return cycle.route() == back; }), 0);
    EXPECT_EQ(cycle.phase(), FerryPhase::LAID_UP);
    EXPECT_EQ(cycle.motion.state, State::FINISHED);
    ticks(600);
    EXPECT_EQ(cycle.phase(), FerryPhase::LAID_UP);
    EXPECT_DOUBLE_EQ(cycle.motion.distance, 0.0);
    // Enabled again with a relay: it boards for the relay wait, once.
    cycle.relay_wait = 20.0;
    cycle.enabled = true;
    ticks(1);
    EXPECT_EQ(cycle.phase(), FerryPhase::BOARDING);
    // Still the full 20 s, as the tick that opens boarding takes nothing off the wait. relay_wait
    // then goes back to -1, so the next boarding does not use it again.
    EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, 20.0);
    EXPECT_DOUBLE_EQ(cycle.relay_wait, -1.0);
}

TEST_F(FerryCycleTest, LaidUpBoatKeepsItsDoorsOpenWhileSomeoneIsAboard) {
    // Disabled before docking, the boat lays up at once but still has its route, which is why
    // stop_here can name A below.
    cycle.enabled = false;
    cycle.dock_at_start(out);
    ASSERT_EQ(cycle.phase(), FerryPhase::LAID_UP);
    cycle.occupied = true;
    ticks(60 * 30);  // longer than the 20 s it is given each tick
    EXPECT_EQ(cycle.phase(), FerryPhase::LAID_UP);
    EXPECT_EQ(cycle.motion.state, State::DWELLING);
    EXPECT_DOUBLE_EQ(cycle.motion.dwell_left, FerryCycle::ALIGHT_TIME);
    EXPECT_EQ(cycle.stop_here()->name, "A");
    cycle.occupied = false;
    // A single tick is enough: once nobody is aboard, the 20 s still showing are dropped, not run
    // down.
    ticks(1);
    EXPECT_EQ(cycle.motion.state, State::FINISHED);
}

TEST_F(FerryCycleTest, WithoutTimetableTheBoatLaysUpAtOnceAndStays) {
    cycle.timetable.reset();
    // The given wait of 40 s does not stand in for a timetable; without one there is no boarding
    // at all.
    cycle.dock_at_start(out, 40.0);
    EXPECT_EQ(cycle.phase(), FerryPhase::LAID_UP);
    ticks(60 * 60);
    EXPECT_EQ(cycle.phase(), FerryPhase::LAID_UP);
    EXPECT_EQ(cycle.motion.state, State::FINISHED);
    EXPECT_DOUBLE_EQ(cycle.motion.distance, 0.0);
    // Out of the service span likewise.
    cycle.timetable = timetable();
    // The timetable is back, but its last departures are around 10:00, so 22:00 lies outside
    // service.
    cycle.hour = 22.0;
    cycle.dock_at_start(out, 40.0);
    EXPECT_EQ(cycle.phase(), FerryPhase::LAID_UP);
}

TEST_F(FerryCycleTest, WithoutPairTheBoatRunsTheSameRouteAgain) {
    cycle.pair_of = nullptr;
    cycle.dock_at_start(out, 1.0);
    ASSERT_GT(until([&] { return cycle.phase() == FerryPhase::ALIGHTING; }), 0);
    ASSERT_GT(until([&] { return cycle.phase() == FerryPhase::BOARDING; }), 0);
    EXPECT_EQ(cycle.route(), out);
    EXPECT_DOUBLE_EQ(cycle.motion.distance, 0.0);
    // The second docking is reported although the route has not changed, so a listener must not
    // take each signal for a new route.
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(FerryCycleTest, NoFreeDistanceHoldsABoatWhoseDwellEnded) {
    cycle.dock_at_start(out, 1.0);
    // The dwell of 1 s runs out and the phase moves on to UNDERWAY, but with no free distance the
    // boat stays in BRAKING at the pontoon.
    ticks(60 * 30, 0.0);
    EXPECT_EQ(cycle.phase(), FerryPhase::UNDERWAY);
    EXPECT_EQ(cycle.motion.state, State::BRAKING);
    EXPECT_DOUBLE_EQ(cycle.motion.distance, 0.0);
    EXPECT_DOUBLE_EQ(cycle.motion.speed, 0.0);
    // Free again, it leaves; short of a stop it halts at the free distance.
    ASSERT_GT(until([&] { return cycle.motion.distance > 10.0; }), 0);
    double farthest = 0.0;
    for (int i = 0; i < 60 * 60; ++i) {
        // The free distance counts from the boat, so it must shrink as the boat moves to keep the
        // obstacle fixed at 40: at distance 10 it is 30.
        cycle.update(TICK, 40.0 - cycle.motion.distance);
        farthest = std::max(farthest, cycle.motion.distance);
    }
    // The farthest point is checked as well as the last, so running past 40 and coming back would
    // fail too.
    EXPECT_LE(farthest, 40.0);
    EXPECT_GT(cycle.motion.distance, 39.8);
}

TEST(FerryCycleWaits, FirstWaitAndHeldBoats) {
    EXPECT_TRUE(FerryCycle::held_by_args(std::vector<std::string>{"--time=15:00", "--bateaux-a-quai"}));
    // The flag must match whole; with a value attached it does not count.
    EXPECT_FALSE(FerryCycle::held_by_args(std::vector<std::string>{"--bateaux-a-quai=1"}));
    // The offset in minutes is added in seconds: 40 + 5 * 60 = 340.
    EXPECT_DOUBLE_EQ(FerryCycle::first_wait(false, 0.0, 1.0), 40.0);
    EXPECT_DOUBLE_EQ(FerryCycle::first_wait(false, 5.0, 1.0), 340.0);
    // A held boat gets 1,000,000 s in place of the 40, and the scale acts on the offset: 5 * 60 *
    // 0.5 = 150.
    EXPECT_DOUBLE_EQ(FerryCycle::first_wait(true, 5.0, 0.5), 1'000'150.0);
}

}  // namespace
}  // namespace game
