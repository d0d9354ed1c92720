/*
 * Checks the conversion of a date and an hour of the day into one running count of hours, which is
 * negative before 1970. Differences between two such counts are tested as well as the counts
 * themselves, since a deadline is a difference.
 */
#include "src/socle/game_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace game {
namespace {

TEST(GameClock, HoursCountFromTheStartOf1970) {
    struct Case {
        GameDate date;
        double time_h;
        double hours;
    };
    // For 1 March 2000, 10957 days lead to 1 January and 60 more to March, so 11017 * 24 = 264408.
    const std::vector<Case> cases = {
        {{1970, 1, 1}, 6.5, 6.5},
        {{1970, 1, 2}, 0.0, 24.0},
        {{1969, 12, 31}, 23.0, -1.0},
        {{2000, 3, 1}, 0.0, 264408.0},
        {{2024, 2, 29}, 0.0, 474768.0},
        {{2026, 6, 21}, 12.25, 495012.25},
        {{1900, 1, 1}, 0.0, -613608.0},
        {{1600, 3, 1}, 0.0, -3241920.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(GameClock::hours(c.date, c.time_h), c.hours)
            << c.date.year << "-" << c.date.month << "-" << c.date.day;
    }
}

TEST(GameClock, DeadlinesHoldAcrossMonthsAndYears) {
    // A leap year's February has 29 days, a century's only when it divides by 400.
    EXPECT_DOUBLE_EQ(GameClock::hours({2024, 3, 1}, 0) - GameClock::hours({2024, 2, 28}, 0), 48.0);
    EXPECT_DOUBLE_EQ(GameClock::hours({2100, 3, 1}, 0) - GameClock::hours({2100, 2, 28}, 0), 24.0);
    EXPECT_DOUBLE_EQ(GameClock::hours({2027, 1, 1}, 1) - GameClock::hours({2026, 12, 31}, 23), 2.0);
    // Days and months past their range carry over.
    EXPECT_DOUBLE_EQ(GameClock::hours({2025, 13, 1}, 0), GameClock::hours({2026, 1, 1}, 0));
    EXPECT_DOUBLE_EQ(GameClock::hours({2026, 0, 1}, 0), GameClock::hours({2025, 12, 1}, 0));
    EXPECT_DOUBLE_EQ(GameClock::hours({2026, 1, 32}, 0), GameClock::hours({2026, 2, 1}, 0));
}

// Has just the two methods that GameClock::of reads from a clock.
struct Cycle {
    GameDate date() const { return {1970, 1, 2}; }
    double current_time() const { return 7.5; }
};

TEST(GameClock, OfAClockNode) {
    const Cycle cycle;
    // One whole day and 7.5 hours: 24 + 7.5 = 31.5.
    EXPECT_DOUBLE_EQ(GameClock::of(&cycle), 31.5);
    // The cast gives the null pointer a type from which the clock's type can be deduced.
    EXPECT_EQ(GameClock::of(static_cast<const Cycle*>(nullptr)), -1.0);
}

}  // namespace
}  // namespace game
