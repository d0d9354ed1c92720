// The day and night cycle's clock: the frame step and midnight, the clamps, the options in
// argument order, fast-forward slices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "src/temps/day_night_cycle.h"

namespace game {
namespace {

using Args = std::vector<std::string>;

bool same(GameDate a, GameDate b) { return a.year == b.year && a.month == b.month && a.day == b.day; }

// A clock off the tree put at a date and hour.
void place(DayNightCycle& c, GameDate d, double hour, double speed = 1.0) {
    c.set_date(d);
    c.set_time(hour);
    // At speed 1 a game second lasts one real second, so the seconds handed to step() read
    // directly as game seconds.
    c.set_time_speed(speed);
}

TEST(DayNightClock, AFrameMovesTheHourAndRollsTheDateAtMidnight) {
    struct Case {
        GameDate from;
        double hour;
        double seconds;
        GameDate to;
        double to_hour;
    };
    // 23:59:50 as a decimal hour: a 20 s step spends 10 s reaching midnight and carries the other
    // 10 s into the new day.
    const double ten_to = 23.0 + 59.0 / 60.0 + 50.0 / 3600.0;
    const double ten_past = 10.0 / 3600.0;
    // The rows cross an ordinary midnight, a year end, and the end of 28 February in a common and
    // in a leap year; the last moves half an hour and must leave the date alone.
    const Case cases[] = {
        {{2026, 6, 21}, ten_to, 20.0, {2026, 6, 22}, ten_past},
        {{2026, 12, 31}, ten_to, 20.0, {2027, 1, 1}, ten_past},
        {{2026, 2, 28}, ten_to, 20.0, {2026, 3, 1}, ten_past},
        {{2028, 2, 28}, ten_to, 20.0, {2028, 2, 29}, ten_past},
        {{2026, 6, 21}, 9.0, 1800.0, {2026, 6, 21}, 9.5},
    };
    for (const Case& c : cases) {
        DayNightCycle cycle;
        place(cycle, c.from, c.hour);
        cycle.step(c.seconds);
        EXPECT_TRUE(same(cycle.date(), c.to)) << c.from.year << "-" << c.from.month << "-" << c.from.day;
        EXPECT_NEAR(cycle.current_time(), c.to_hour, 1e-9);
    }
    // At speed 60 a real second is a game minute.
    DayNightCycle fast;
    place(fast, {2026, 6, 21}, 12.0, 60.0);
    fast.step(1.0);
    EXPECT_NEAR(fast.current_time(), 12.0 + 1.0 / 60.0, 1e-9);
}

TEST(DayNightClock, AStoppedClockKeepsItsHourWhileTheStreetsDry) {
    DayNightCycle c;
    // Speed 0 yields no game time, yet ten real minutes must still dry the streets, so drying
    // cannot depend on the game hour alone.
    place(c, {2026, 6, 21}, 12.0, 0.0);
    c.set_wetness(1.0);
    c.step(600.0);
    EXPECT_DOUBLE_EQ(c.current_time(), 12.0);
    EXPECT_LT(c.wetness(), 1.0);
}

TEST(DayNightClock, SetTimeAndSetDateClampToTheCalendar) {
    // Hours out of range are clamped, not wrapped: 24.0 stops at 23.999 instead of becoming 0.0 of
    // the next day.
    const std::pair<double, double> hours[] = {{24.0, 23.999}, {-1.0, 0.0}, {7.5, 7.5}, {23.999, 23.999}};
    for (const auto& [given, kept] : hours) {
        DayNightCycle c;
        c.set_time(given);
        EXPECT_DOUBLE_EQ(c.current_time(), kept) << given;
    }
    // The month is brought into 1 to 12 and the day into that month's length, so 30 February gives
    // 28 in 2026 but 29 in 2028.
    const std::pair<GameDate, GameDate> dates[] = {
        {{2026, 2, 30}, {2026, 2, 28}}, {{2028, 2, 30}, {2028, 2, 29}}, {{2026, 13, 5}, {2026, 12, 5}},
        {{2026, 0, 5}, {2026, 1, 5}},   {{2026, 6, 0}, {2026, 6, 1}},   {{2026, 4, 31}, {2026, 4, 30}},
    };
    for (const auto& [given, kept] : dates) {
        DayNightCycle c;
        c.set_date(given);
        EXPECT_TRUE(same(c.date(), kept)) << given.month << "/" << given.day;
    }
}

TEST(DayNightClock, ParsesDatesAndHoursAndWritesTheHour) {
    EXPECT_TRUE(same(DayNightCycle::parse_date_text("2026-12-21"), {2026, 12, 21}));
    // Text without exactly three parts falls back whole to 21 June 2026; the June here comes from
    // that fallback, as the four-part text on the next line shows.
    EXPECT_TRUE(same(DayNightCycle::parse_date_text("2026-6"), {2026, 6, 21}));
    EXPECT_TRUE(same(DayNightCycle::parse_date_text("2026-1-2-3"), {2026, 6, 21}));
    // Taken as given: only set_date clamps.
    EXPECT_TRUE(same(DayNightCycle::parse_date_text("2026-13-40"), {2026, 13, 40}));
    // Minutes count as sixtieths, 7 + 30 / 60 = 7.5. Unlike dates, hours are clamped while
    // parsing, and a word gives 0.
    EXPECT_DOUBLE_EQ(DayNightCycle::parse_hours("7:30"), 7.5);
    EXPECT_DOUBLE_EQ(DayNightCycle::parse_hours("22"), 22.0);
    EXPECT_DOUBLE_EQ(DayNightCycle::parse_hours("25"), 23.999);
    EXPECT_DOUBLE_EQ(DayNightCycle::parse_hours("midi"), 0.0);
    DayNightCycle c;
    // 0.999 h is 59.94 minutes: the minutes are cut, not rounded, so the text cannot read "09:60".
    c.set_time(9.999);
    EXPECT_EQ(c.get_time_string(), "09:59");
    c.set_time(0.0);
    EXPECT_EQ(c.get_time_string(), "00:00");
    EXPECT_TRUE(DayNightCycle::is_weekend({2026, 6, 21}));   // a Sunday
    EXPECT_FALSE(DayNightCycle::is_weekend({2026, 6, 22}));  // a Monday
}

TEST(DayNightClock, OptionsApplyInArgumentOrder) {
    struct Case {
        Args args;
        double speed;
        double hour;
    };
    // "--capture" stops the clock and a later "--time-speed" starts it again, so the order
    // decides. "--capture-times" only shares the prefix and leaves the starting speed of 60. A
    // speed that is not a finite number gives 0.
    const Case cases[] = {
        {{"--capture", "--time-speed=120"}, 120.0, 10.0},
        {{"--time-speed=120", "--capture"}, 0.0, 10.0},
        {{"--capture=vue.png"}, 0.0, 10.0},
        {{"--capture-times=3"}, 60.0, 10.0},
        {{"--time=7:30", "--time=22"}, 60.0, 22.0},
        {{"--time=25"}, 60.0, 23.999},
        {{"--time-speed=vite"}, 0.0, 10.0},
        {{"--time-speed=inf"}, 0.0, 10.0},
    };
    for (const Case& c : cases) {
        DayNightCycle cycle;
        cycle.set_time(10.0);
        cycle.apply_options(c.args);
        EXPECT_DOUBLE_EQ(cycle.time_speed(), c.speed) << c.args.front();
        EXPECT_DOUBLE_EQ(cycle.current_time(), c.hour) << c.args.front();
    }
    DayNightCycle dated;
    dated.apply_options({"--date=2026-12-21", "--date=2027-3-5"});
    EXPECT_TRUE(same(dated.date(), {2027, 3, 5}));
    // An unreadable date does not keep the earlier 2027-3-5: it puts the fallback date in its
    // place.
    dated.apply_options({"--date=hier"});
    EXPECT_TRUE(same(dated.date(), {2026, 6, 21}));
}

TEST(DayNightClock, ADateOutOfTheCalendarIsBroughtBackWithAWarning) {
    std::vector<std::string> lines;
    // The sink writes into a local vector, so it is cleared before the ASSERT below, which can
    // leave the test early.
    engine::log::set_sink([&lines](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    DayNightCycle c;
    c.apply_options({"--date=2026-13-40"});
    // A valid date adds no line, which is why one warning is expected after two calls.
    c.apply_options({"--date=2026-02-14"});
    engine::log::clear_sink();
    EXPECT_TRUE(same(c.date(), {2026, 2, 14}));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], "DayNightCycle : date hors calendrier 2026-13-40, ramenée à 2026-12-31");
}

// A clock that notes each slice it advances by.
class SlicedCycle : public DayNightCycle {
public:
    std::vector<double> slices;

protected:
    // Notes the slice, then lets the base class advance, without which the hour would not move. In
    // a fast-forward the streets must dry for as long as the game time that passes.
    void advance(double game_s, double wet_s) override {
        slices.push_back(game_s);
        EXPECT_DOUBLE_EQ(game_s, wet_s);
        DayNightCycle::advance(game_s, wet_s);
    }
};

TEST(DayNightClock, FastForwardRunsThirtySecondSlicesThenOneRefresh) {
    SlicedCycle c;
    c.set_time(12.0);
    // Read after set_time, so that only the refreshes of the fast-forward are counted.
    const int refreshes = c.environment_refreshes();
    c.fast_forward(95.0);
    // 95 s is three full slices and a remainder of 5; these values are exact in a double, so the
    // vectors can be compared directly.
    EXPECT_EQ(c.slices, (std::vector<double>{30.0, 30.0, 30.0, 5.0}));
    EXPECT_NEAR(c.current_time(), 12.0 + 95.0 / 3600.0, 1e-12);
    EXPECT_EQ(c.environment_refreshes(), refreshes + 1);
}

TEST(DayNightClock, TheEnvironmentRefreshesOnlyWhenTheHourMovedHalfAMinute) {
    DayNightCycle c;
    place(c, {2026, 6, 21}, 12.0, 1.0);
    const int start = c.environment_refreshes();
    // 20 s is below the 30 s limit. The second step brings the total since the last refresh to 40
    // s, so movement adds up across frames.
    c.step(20.0);
    EXPECT_EQ(c.environment_refreshes(), start);
    c.step(20.0);
    EXPECT_EQ(c.environment_refreshes(), start + 1);
    // An hour written directly is caught on the next frame.
    c.set_current_time(18.0);
    // A step of zero seconds still compares the hour with the one last refreshed, and so notices
    // the jump to 18:00.
    c.step(0.0);
    EXPECT_EQ(c.environment_refreshes(), start + 2);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(DayNightStreetLights, TheLevelFadesInBelowTheThresholdOfTheSky) {
    struct Case {
        double elevation;  // degrees
        double cover;
        double rain_sky;
        double level;
    };
    // The fade spans 4.5 degrees below a threshold: -0.5 under a clear sky, 2 under full cover, 4
    // with full rain as well. At -2.75 and clear, (-0.5 + 2.75) / 4.5 = 0.5; at 0 with cover and
    // rain, 4 / 4.5.
    for (const Case& c : {Case{10.0, 0.0, 0.0, 0.0}, Case{-0.5, 0.0, 0.0, 0.0}, Case{-2.75, 0.0, 0.0, 0.5}, Case{-5.0, 0.0, 0.0, 1.0},
                          Case{2.0, 1.0, 0.0, 0.0}, Case{0.0, 1.0, 0.0, 2.0 / 4.5}, Case{0.0, 1.0, 1.0, 4.0 / 4.5},
                          Case{-30.0, 0.0, 0.0, 1.0}}) {
        EXPECT_NEAR(DayNightCycle::street_light_level_for(c.elevation, c.cover, c.rain_sky), c.level, 1e-9)
            << c.elevation << " " << c.cover << " " << c.rain_sky;
    }
}

TEST(DayNightStreetLights, EachUpdateOfTheCycleSetsTheLevel) {
    DayNightCycle cycle;
    place(cycle, {2026, 6, 21}, 13.0, 0.0);
    // The level is static: it is whatever the last update of a cycle published, so each set_time
    // must rewrite it, back down to 0 as well.
    EXPECT_EQ(DayNightCycle::street_light_level(), 0.0);
    cycle.set_time(23.5);
    EXPECT_EQ(DayNightCycle::street_light_level(), 1.0);
    cycle.set_time(13.0);
    EXPECT_EQ(DayNightCycle::street_light_level(), 0.0);
}

}  // namespace
}  // namespace game
