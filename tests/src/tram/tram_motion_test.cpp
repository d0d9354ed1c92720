// Motion along a guided line: acceleration under power, cruise changes, arrival at stops and at
// the end, holding short of an obstacle, and the settings of each kind of vehicle.

#include <gtest/gtest.h>

#include <vector>

#include "src/tram/tram_motion.h"

namespace game {
namespace {

// Sixty of these steps make one second, which the loops below use to turn step counts into
// seconds.
constexpr double TICK = 1.0 / 60.0;
using State = TramMotion::State;

// Steps until `done` holds or `limit` s have passed; the s stepped.
template <class Done>
double run_until(TramMotion& m, Done done, double limit = 600.0, double obstacle = TramMotion::INF) {
    double t = 0.0;
    // The condition is tested before stepping, so 0 comes back if it already holds. Running out of
    // time is not reported apart, so callers check the state or the distance afterwards. The
    // obstacle distance stays the same for the whole run; tests with a fixed obstacle and a moving
    // head step by hand instead.
    while (t < limit && !done(m)) {
        m.update(TICK, obstacle);
        t += TICK;
    }
    return t;
}

TEST(TramMotion, AcceleratesUnderPowerAndHoldsTheCruiseSpeed) {
    TramMotion m;
    m.setup({}, 1000.0);
    // One second from rest ends at 1.0 m/s, so the default settings accelerate at 1.0 m/s², unlike
    // the 1.1 of the tram settings used below.
    for (int i = 0; i < 60; ++i) m.update(TICK);
    EXPECT_NEAR(m.speed, 1.0, 1e-9);
    EXPECT_EQ(m.state, State::RUNNING);
    run_until(m, [](const TramMotion& x) { return x.distance > 300.0; });
    EXPECT_DOUBLE_EQ(m.speed, 8.5);

    // Above the power speed the acceleration falls as power / speed.
    TramMotion p(TramMotionSettings::tram());
    p.setup({}, 5000.0);
    // The cruise speed has to lie above the 15 m/s set next, or the step would slow the vehicle
    // down instead of showing its acceleration.
    p.settings.cruise_speed = 20.0;
    p.speed = 15.0;
    p.update(0.1);
    // The tram's 1.1 m/s² is scaled by power speed over speed, 10 / 15, giving about 0.733. The
    // tight tolerance also fixes that the speed at the start of the step is used, not the one
    // reached during it.
    EXPECT_NEAR((p.speed - 15.0) / 0.1, 1.1 * 10.0 / 15.0, 1e-9);
    EXPECT_NEAR((p.speed - 15.0) / 0.1, 0.733, 0.001);
}

TEST(TramMotion, ALowerCruiseSpeedIsReachedAtTheLimitDeceleration) {
    struct Case {
        const char* name;
        double limit_deceleration;
        double after_one_step;
        double after_one_second;
    };
    const Case cases[] = {
        {"infinite: at once", TramMotion::INF, 10.0, 10.0},
        {"1.3 m/s²", 1.3, 15.0 - 1.3 * TICK, 15.0 - 1.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TramMotion m;
        m.settings.limit_deceleration = c.limit_deceleration;
        m.setup({}, 5000.0);
        m.speed = 15.0;
        m.settings.cruise_speed = 10.0;
        m.update(TICK);
        EXPECT_NEAR(m.speed, c.after_one_step, 1e-9);
        // Counting starts at 1 because one step has already been taken, so the speed is read after
        // exactly 60.
        for (int i = 1; i < 60; ++i) m.update(TICK);
        EXPECT_NEAR(m.speed, c.after_one_second, 1e-9);
    }
    // A step of no time changes nothing, even with an infinite deceleration (no 0 x infinity).
    TramMotion m;
    m.setup({}, 5000.0);
    m.speed = 15.0;
    m.settings.cruise_speed = 10.0;
    m.update(0.0);
    EXPECT_DOUBLE_EQ(m.speed, 15.0);
}

TEST(TramMotion, StandsExactlyAtAStopDwellsThenLeavesForTheNext) {
    const std::vector<TramStop> stops = {{"Commerce", 100.0}, {"Bouffay", 300.0}};
    TramMotion m;
    m.setup(stops, 1000.0);
    EXPECT_DOUBLE_EQ(m.target_stop, 100.0);
    run_until(m, [](const TramMotion& x) { return x.state == State::DWELLING; });
    EXPECT_EQ(m.state, State::DWELLING);
    EXPECT_DOUBLE_EQ(m.distance, 100.0);
    EXPECT_DOUBLE_EQ(m.speed, 0.0);
    EXPECT_DOUBLE_EQ(m.dwell_left, m.settings.dwell_time);
    EXPECT_TRUE(m.is_stopped_at_platform());

    const double dwelt = run_until(m, [](const TramMotion& x) { return x.state != State::DWELLING; });
    // The dwell is counted down in whole steps and the summed time carries rounding, so up to one
    // and a half steps of difference is accepted.
    EXPECT_NEAR(dwelt, 12.0, TICK * 1.5);
    EXPECT_DOUBLE_EQ(m.target_stop, 300.0);
    // The step that ends the dwell picks the next target but does not move the vehicle; the first
    // movement comes with the following step.
    EXPECT_DOUBLE_EQ(m.distance, 100.0);
    m.update(TICK);
    EXPECT_GT(m.distance, 100.0);

    // A stop 0.4 m ahead of the start is the one stood at: skipped.
    TramMotion near;
    const std::vector<TramStop> close = {{"Gare", 10.4}, {"Duchesse Anne", 200.0}};
    // The third argument is the starting distance. The stop at 10.4 is 0.4 m ahead and is passed
    // over, while the one at 10.6 in the next list is 0.6 m ahead and stays a target, so the
    // cut-off lies between the two.
    near.setup(close, 1000.0, 10.0);
    EXPECT_DOUBLE_EQ(near.target_stop, 200.0);
    const std::vector<TramStop> farther = {{"Gare", 10.6}};
    near.setup(farther, 1000.0, 10.0);
    EXPECT_DOUBLE_EQ(near.target_stop, 10.6);
}

TEST(TramMotion, AnObstacleHoldsItShortOfTheSafetyGapUntilItClears) {
    const std::vector<TramStop> stops = {{"Hôtel Dieu", 50.0}};
    TramMotion m;
    m.setup(stops, 1000.0);
    // The obstacle stands still 20 m ahead of the start: the free distance shrinks as the head moves.
    double t = 0.0;
    while (t < 60.0) {
        // The obstacle is given as a distance from the head, so it is worked out anew before each
        // step. With a safety gap of 6 m the head may reach 20 - 6 = 14 m, the bound asserted
        // below.
        m.update(TICK, 20.0 - m.distance);
        t += TICK;
        ASSERT_LE(m.distance, 14.0 + 1e-9);
    }
    EXPECT_GT(m.distance, 13.9);
    // Held by an obstacle, the vehicle stays in BRAKING even at a standstill, so zero speed alone
    // does not mean that it is serving a stop.
    EXPECT_EQ(m.state, State::BRAKING);
    EXPECT_DOUBLE_EQ(m.speed, 0.0);
    // Cleared: on to the stop.
    run_until(m, [](const TramMotion& x) { return x.state == State::DWELLING; });
    EXPECT_DOUBLE_EQ(m.distance, 50.0);

    // An obstacle leaving the limit within 0.5 m before the stop: put at the stop, dwelling.
    TramMotion at;
    at.setup(stops, 1000.0);
    run_until(at, [](const TramMotion& x) { return x.state == State::DWELLING; }, 120.0);
    TramMotion short_of(at.settings);
    short_of.setup(stops, 1000.0);
    double s = 0.0;
    while (s < 120.0 && short_of.state != State::DWELLING) {
        // Taking off the 6 m gap leaves the head free to go to 50 - 0.4 = 49.6 m. That is close
        // enough to the stop for the vehicle to be set at 50 exactly and start its dwell, rather
        // than wait just short of it.
        short_of.update(TICK, 50.0 + 6.0 - 0.4 - short_of.distance);
        s += TICK;
    }
    EXPECT_EQ(short_of.state, State::DWELLING);
    EXPECT_DOUBLE_EQ(short_of.distance, 50.0);
}

TEST(TramMotion, ASuddenObstacleBrakesHarderThanTheDecelerationAndIsNeverPassed) {
    TramMotion m;
    m.setup({}, 2000.0);
    m.speed = 8.5;
    const double wall = 30.0 + 6.0 + 10.0;  // the head may reach 40 m; braking from 8.5 needs 30 m
    double prev = m.speed;
    double hardest = 0.0;
    // 2000 steps are about 33 s, long enough to come to rest, and the bound is checked after each
    // one so that a brief overrun would show as well.
    for (int i = 0; i < 2000; ++i) {
        m.update(TICK, wall - m.distance);
        // The speed lost in a step divided by its length is the deceleration of that step; the
        // largest is kept to compare with the normal setting.
        hardest = std::max(hardest, (prev - m.speed) / TICK);
        prev = m.speed;
        ASSERT_LE(m.distance, wall - 6.0 + 1e-9);
    }
    EXPECT_GT(hardest, m.settings.deceleration);
    EXPECT_DOUBLE_EQ(m.speed, 0.0);
    // Stopping far too early would also satisfy the bound in the loop, so the head must end within
    // 0.1 m of the 40 m it may reach.
    EXPECT_GT(m.distance, wall - 6.0 - 0.1);
}

TEST(TramMotion, TheEndFinishesAtOnceOrAfterTheTerminusDwell) {
    struct Case {
        const char* name;
        bool terminus_dwell;
        State at_end;
    };
    const Case cases[] = {{"no terminus dwell", false, State::FINISHED}, {"terminus dwell", true, State::DWELLING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TramMotion m;
        m.settings.terminus_dwell = c.terminus_dwell;
        m.setup({}, 200.0, 150.0);
        // Waiting for either state lets one loop serve both cases; the next check tells which of
        // them came first.
        run_until(m, [](const TramMotion& x) { return x.state == State::DWELLING || x.state == State::FINISHED; });
        EXPECT_EQ(m.state, c.at_end);
        EXPECT_DOUBLE_EQ(m.distance, 200.0);
        if (c.terminus_dwell) {
            EXPECT_DOUBLE_EQ(m.dwell_left, 12.0);
            const double dwelt = run_until(m, [](const TramMotion& x) { return x.state == State::FINISHED; });
            EXPECT_NEAR(dwelt, 12.0, TICK * 1.5);
        }
        // Finished: nothing moves, whatever the step.
        m.speed = 3.0;
        // At the 3 m/s just set, 100 s would carry the vehicle 300 m. Once finished, the update
        // must clear that speed and leave the distance at the line's end.
        m.update(100.0);
        EXPECT_EQ(m.state, State::FINISHED);
        EXPECT_DOUBLE_EQ(m.speed, 0.0);
        EXPECT_DOUBLE_EQ(m.distance, 200.0);
    }
}

TEST(TramMotion, EachKindOfVehicleHasItsOwnSettings) {
    struct Case {
        const char* name;
        TramMotionSettings s;
        double cruise, acceleration, deceleration, power, limit, dwell, gap;
        bool terminus;
    };
    // An infinite power speed means the acceleration does not fall off with speed, and an infinite
    // limit deceleration means a lower cruise speed is taken on at once.
    const double inf = TramMotion::INF;
    const Case cases[] = {
        {"tram", TramMotionSettings::tram(), 8.5, 1.1, 1.2, 10.0, 1.3, 20.0, 6.0, true},
        {"bus", TramMotionSettings::bus(), 8.5, 1.1, 1.4, inf, inf, 14.0, 4.0, false},
        {"passenger train", TramMotionSettings::passenger_train(), 16.7, 0.5, 0.6, inf, inf, 60.0, 20.0, true},
        {"freight train", TramMotionSettings::freight_train(), 13.9, 0.3, 0.6, inf, inf, 60.0, 20.0, false},
        {"ferry", TramMotionSettings::ferry(), 5.2, 0.35, 0.4, inf, 0.4, 20.0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.s.cruise_speed, c.cruise);
        EXPECT_DOUBLE_EQ(c.s.acceleration, c.acceleration);
        EXPECT_DOUBLE_EQ(c.s.deceleration, c.deceleration);
        EXPECT_EQ(c.s.power_speed, c.power);
        EXPECT_EQ(c.s.limit_deceleration, c.limit);
        EXPECT_DOUBLE_EQ(c.s.dwell_time, c.dwell);
        EXPECT_DOUBLE_EQ(c.s.safety_gap, c.gap);
        EXPECT_EQ(c.s.terminus_dwell, c.terminus);
    }
    TramMotion m(TramMotionSettings::tram());
    m.speed = 6.0;
    // Speed squared over twice the deceleration: 6² / (2 × 1.2) = 36 / 2.4 = 15 m.
    EXPECT_DOUBLE_EQ(m.braking_distance(), 15.0);
}

}  // namespace
}  // namespace game
