// The ferry timetable: patterns by exact stop list and day, the service span, headways, waits,
// turnarounds, cycles and the boats a line needs; a missing or unreadable file.

#include <gtest/gtest.h>

#include <algorithm>

#include "src/navibus/ferry_timetable.h"
#include "tests/src/navibus/ferry_test_routes.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

using ferry_test::day;
using ferry_test::every;
using ferry_test::Json;
using ferry_test::timetable_file;

const std::vector<std::string> OUT = {"P", "Q"};
const std::vector<std::string> BACK = {"Q", "P"};

TEST(FerryTimetable, PatternsMatchTheExactStopListAndDay) {
    const FerryTimetable t(timetable_file("NL", {{OUT, "weekday", day({420, 440}, {6})},
                                                 {BACK, "saturday", day({450}, {6})}}));
    ASSERT_NE(t.pattern("NL", OUT), nullptr);
    EXPECT_EQ(t.pattern("NL", OUT)->departures, (std::vector<double>{420, 440}));
    EXPECT_EQ(t.pattern("NL", OUT, "saturday"), nullptr);
    EXPECT_NE(t.pattern("NL", BACK, "saturday"), nullptr);
    EXPECT_EQ(t.pattern("NL", BACK), nullptr);
    EXPECT_EQ(t.pattern("N2", OUT), nullptr);
    EXPECT_EQ(t.pattern("NL", std::vector<std::string>{"P"}), nullptr);
    EXPECT_EQ(t.pattern("NL", std::vector<std::string>{"P", "Q", "R"}), nullptr);
    EXPECT_EQ(t.pattern("NL", OUT, "holiday"), nullptr);
    EXPECT_DOUBLE_EQ(t.ticket_price(), 1.6);
    // No pattern: never in service, no boat, turnaround falls back.
    EXPECT_FALSE(t.in_service("N2", OUT, 7.2));
    EXPECT_EQ(t.boats_needed("N2", OUT, 7.2), 0);
    EXPECT_DOUBLE_EQ(t.turnaround_minutes("N2", OUT, 7.2), FerryTimetable::MIN_TURNAROUND);
    EXPECT_EQ(t.service_span("N2", OUT), std::make_pair(-1.0, -1.0));
}

TEST(FerryTimetable, DayKeys) {
    EXPECT_EQ(FerryTimetable::day_key(true, false), "sunday");
    EXPECT_EQ(FerryTimetable::day_key(true, true), "sunday");
    EXPECT_EQ(FerryTimetable::day_key(false, true), "saturday");
    EXPECT_EQ(FerryTimetable::day_key(false, false), "weekday");
}

TEST(FerryTimetable, InServiceFromTheFirstDepartureUntilTheLastRunArrives) {
    // 07:00 to 20:00 with a run of 12 minutes (two legs and a call).
    const FerryTimetable t(timetable_file("NL", {{{"P", "M", "Q"}, "weekday", day(every(420, 1200, 20), {5, 6}, {1})}}));
    const std::vector<std::string> stops = {"P", "M", "Q"};
    EXPECT_DOUBLE_EQ(t.run_minutes("NL", stops), 12.0);
    EXPECT_EQ(t.service_span("NL", stops), std::make_pair(7.0, 20.0));
    struct Case {
        double hour;
        bool in;
    };
    for (const Case c : {Case{6.99, false}, Case{7.0, true}, Case{13.5, true}, Case{20.2, true}, Case{20.21, false}}) {
        EXPECT_EQ(t.in_service("NL", stops, c.hour), c.in) << c.hour;
    }
    EXPECT_DOUBLE_EQ(t.dwell_minutes("NL", stops, 1), 1.0);
    EXPECT_DOUBLE_EQ(t.dwell_minutes("NL", stops, 0), 0.0);
    EXPECT_DOUBLE_EQ(t.dwell_minutes("NL", stops, 2), 0.0);
}

TEST(FerryTimetable, HeadwayIsTheGapAroundTheHour) {
    const FerryTimetable t(timetable_file("NL", {{OUT, "weekday", day({420, 430, 450, 480}, {12})}}));
    struct Case {
        double minutes;
        double headway;
    };
    const Case cases[] = {
        {419, 0},   // before the first departure: out of service
        {420, 10},  // at the first departure: the first gap
        {426, 10},  // the gap that ends at the next departure
        {432, 20},
        {450, 20},
        {483, 30},  // after the last departure, its run still arriving: the last gap
        {493, 0},   // the last run has arrived
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(t.headway_minutes("NL", OUT, c.minutes / 60.0), c.headway) << c.minutes;
}

TEST(FerryTimetable, NextDepartureWait) {
    const FerryTimetable t(timetable_file("NL", {{OUT, "weekday", day({420, 430, 450}, {12})}}));
    EXPECT_DOUBLE_EQ(t.next_departure_wait("NL", OUT, 6.0), 60.0);
    EXPECT_DOUBLE_EQ(t.next_departure_wait("NL", OUT, 7.0), 0.0);
    EXPECT_NEAR(t.next_departure_wait("NL", OUT, 426.0 / 60.0), 4.0, 1e-9);
    EXPECT_DOUBLE_EQ(t.next_departure_wait("NL", OUT, 7.5), 0.0);
    EXPECT_DOUBLE_EQ(t.next_departure_wait("NL", OUT, 451.0 / 60.0), -1.0);
    EXPECT_DOUBLE_EQ(t.next_departure_wait("N2", OUT, 7.0), -1.0);
}

TEST(FerryTimetable, SingleDepartureIsInServiceButNeedsNoBoat) {
    const FerryTimetable t(timetable_file("NL", {{OUT, "sunday", day({600}, {12})}}));
    EXPECT_TRUE(t.in_service("NL", OUT, 10.0, "sunday"));
    EXPECT_TRUE(t.in_service("NL", OUT, 10.1, "sunday"));
    EXPECT_DOUBLE_EQ(t.headway_minutes("NL", OUT, 10.0, "sunday"), 0.0);
    EXPECT_EQ(t.boats_needed("NL", OUT, 10.0, "sunday"), 0);
}

TEST(FerryTimetable, TurnaroundWaitsFromTheLatestArrivalToTheNextDeparture) {
    // P → Q leaves at 07:00 and 07:20; Q → P leaves at 06:50 and 07:10, 10 minutes a run.
    const FerryTimetable t(timetable_file("NL", {{OUT, "weekday", day({420, 440}, {10})},
                                                 {BACK, "weekday", day({410, 430}, {10})}}));
    // At 07:00 the boat arrived at 07:00 and leaves on the 07:20.
    EXPECT_DOUBLE_EQ(t.turnaround_minutes("NL", OUT, 7.0), 20.0);
    // Before any arrival: the day's first arrival (07:00), then the 07:20.
    EXPECT_DOUBLE_EQ(t.turnaround_minutes("NL", OUT, 6.0), 20.0);
    // Arrived at 07:20: nothing leaves 2 minutes later or more.
    EXPECT_DOUBLE_EQ(t.turnaround_minutes("NL", OUT, 440.0 / 60.0), FerryTimetable::MIN_TURNAROUND);
    // The reverse direction without departures.
    const FerryTimetable one_way(timetable_file("NL", {{OUT, "weekday", day({420, 440}, {10})}}));
    EXPECT_DOUBLE_EQ(one_way.turnaround_minutes("NL", OUT, 7.0), FerryTimetable::MIN_TURNAROUND);
}

TEST(FerryTimetable, BoatsNeededFollowTheCycleOverTheHeadway) {
    // Runs of 10 minutes and turnarounds of 5 at each end: a 30-minute cycle.
    struct Case {
        double headway;
        int boats;
    };
    for (const Case c : {Case{15, 2}, Case{30, 1}, Case{5, 2}, Case{60, 1}}) {
        const FerryTimetable t(timetable_file(
            "NL", {{OUT, "weekday", day(every(420, 600, c.headway), {10})},
                   {BACK, "weekday", day(every(420 + 15, 615, c.headway), {10})}}));
        EXPECT_EQ(t.boats_needed("NL", OUT, 8.0), c.boats) << c.headway;
        EXPECT_EQ(t.boats_needed("NL", OUT, 5.0), 0) << c.headway;
        EXPECT_EQ(t.boats_needed("NL", OUT, 12.0), 0) << c.headway;
        if (c.headway == 15) {
            EXPECT_DOUBLE_EQ(t.turnaround_minutes("NL", OUT, 8.0), 5.0);
            EXPECT_DOUBLE_EQ(t.turnaround_minutes("NL", BACK, 8.0), 5.0);
            EXPECT_DOUBLE_EQ(t.cycle_minutes("NL", OUT, 8.0), 30.0);
        }
    }
}

TEST(FerryTimetable, NotAnObjectGivesAnEmptyTimetable) {
    for (const Json& value : {Json::array({1, 2}), Json("lines"), Json()}) {
        const FerryTimetable t(value);
        EXPECT_TRUE(t.data().is_object());
        EXPECT_TRUE(t.data().empty());
        EXPECT_FALSE(t.in_service("NL", OUT, 8.0));
    }
    // Wrong forms inside read as absent.
    const FerryTimetable odd(Json{{"lines", {{"NL", {{"patterns", {{{"stops", {"P", 3}}, {"days", 7}}}}}}}}});
    EXPECT_EQ(odd.pattern("NL", OUT), nullptr);
    EXPECT_DOUBLE_EQ(odd.ticket_price(), 0.0);
}

class FerryTimetableFile : public DataFolderTest {};

TEST_F(FerryTimetableFile, ReadsTheDataFolderFile) {
    write(FerryTimetable::DATA_PATH, timetable_file("NL", {{OUT, "weekday", day({420, 440}, {10})}}).dump());
    const FerryTimetable t;
    EXPECT_TRUE(t.in_service("NL", OUT, 7.1));
    EXPECT_TRUE(logged.empty());
}

TEST_F(FerryTimetableFile, MissingFileIsEmptyWithoutWarning) {
    const FerryTimetable t;
    EXPECT_TRUE(t.data().empty());
    EXPECT_TRUE(logged.empty());
}

TEST_F(FerryTimetableFile, UnreadableOrNotAnObjectWarns) {
    for (const char* text : {"{\"lines\": [", "[1, 2, 3]"}) {
        logged.clear();
        write(FerryTimetable::DATA_PATH, text);
        const FerryTimetable t;
        EXPECT_TRUE(t.data().empty()) << text;
        const std::string expected = "FerryTimetable : " + (data / FerryTimetable::DATA_PATH).string() + " illisible";
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                                [&](const std::string& l) { return l.find(expected) != std::string::npos; }))
            << text;
    }
}

}  // namespace
}  // namespace game
