// Ferry routes from their records: stops scaled to the world path, pontoon sides from the
// berths, the stop lookup, the harbour speed limit and the path's curvature.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <glm/gtc/constants.hpp>

#include "src/navibus/ferry_route.h"
#include "src/navibus/ferry_timetable.h"
#include "tests/src/navibus/ferry_test_routes.h"

namespace game {
namespace {

using ferry_test::Json;
using ferry_test::route;

// The scale is the path's own length over the record's "length", 990 / 1000 = 0.99, so the stop
// listed at 10 lands at 9.9 and the one at 500 at 495. The last stop is the exception: 980 would
// scale to 970.2, but it is put at the path's end, 990.
TEST(FerryRoute, StopDistancesAreScaledToTheWorldPathAndTheLastStopIsAtTheEnd) {
    // Measured on 1000 m by the data tool, 990 m in the world; the last stop listed short.
    Json record = {{"ref", "NL"}, {"service", "Navibus"}, {"direction", 1}, {"relation", 42},
                   {"name", "Gare Maritime → Trentemoult"}, {"points", {{0, 0}, {0, 500}, {0, 990}}},
                   {"stops", {"A", "M", "B"}}, {"stop_distances", {10, 500, 980}}, {"length", 1000}};
    const auto r = FerryRoute::from_dict(record, Json::object(), ferry_test::metres);
    ASSERT_EQ(r->stops.size(), 3u);
    EXPECT_DOUBLE_EQ(r->length(), 990.0);
    EXPECT_NEAR(r->stops[0].distance, 9.9, 1e-9);
    EXPECT_NEAR(r->stops[1].distance, 495.0, 1e-9);
    EXPECT_DOUBLE_EQ(r->stops[2].distance, 990.0);
    // The line: heights 0, the first stop terminal, the others (the last included) its stops.
    EXPECT_EQ(r->line->ref, "NL");
    // The record gives the relation as a number; the line holds it as text.
    EXPECT_EQ(r->line->relation, "42");
    EXPECT_EQ(r->line->name, "Gare Maritime → Trentemoult");
    EXPECT_EQ(r->direction, 1);
    EXPECT_EQ(r->service, "Navibus");
    ASSERT_EQ(r->line->terminal_stops.size(), 1u);
    EXPECT_EQ(r->line->terminal_stops[0].name, "A");
    ASSERT_EQ(r->line->stops.size(), 2u);
    EXPECT_EQ(r->line->stops[1].name, "B");
    EXPECT_DOUBLE_EQ(r->line->stops[1].distance, 990.0);
    for (const glm::vec3& p : r->line->points) EXPECT_EQ(p.y, 0.0f);
    // The two calls each supply one end of the range, so both results must refer to the same
    // storage.
    EXPECT_EQ(std::vector<std::string>(r->stop_names().begin(), r->stop_names().end()),
              (std::vector<std::string>{"A", "M", "B"}));
    // Without "length" the listed distances stand as they are.
    record.erase("length");
    // The path still measures 990 m, yet 500 stays 500: it takes both lengths to make a scale.
    EXPECT_NEAR(FerryRoute::from_dict(record, Json::object(), ferry_test::metres)->stops[1].distance, 500.0, 1e-9);
}

TEST(FerryRoute, ColourDefaultsToTheNavibusTeal) {
    const auto r = ferry_test::outbound();
    // One step of a colour channel is about 0.0039, so the 1e-3 tolerance still catches a value
    // that is off by one.
    EXPECT_NEAR(r->line->colour.r, 0x2A / 255.0f, 1e-3);
    EXPECT_NEAR(r->line->colour.g, 0xAA / 255.0f, 1e-3);
    EXPECT_NEAR(r->line->colour.b, 0xB6 / 255.0f, 1e-3);
}

// "out" points from the pontoon towards the boat, so the pontoon lies on the opposite side: -1 is
// port, 1 starboard. Without a usable "out" for this very line the side falls back to 1, which
// leaves the first row as the one that shows the berth being read.
TEST(FerryRoute, PontoonSideComesFromTheBerthOfTheLine) {
    // The boat sails north: its starboard is east.
    struct Case {
        const char* what;
        Json stops_data;
        int side;
    };
    const Case cases[] = {
        {"berth opens east: the pontoon lies to port", {{"A", {{"berths", {{"NL", {{"out", {1, 0}}}}}}}}}, -1},
        {"berth opens west: starboard", {{"A", {{"berths", {{"NL", {{"out", {-1, 0.2}}}}}}}}}, 1},
        {"another line's berth", {{"A", {{"berths", {{"N2", {{"out", {1, 0}}}}}}}}}, 1},
        {"berth without out", {{"A", {{"berths", {{"NL", Json::object()}}}}}}, 1},
        {"out of one number", {{"A", {{"berths", {{"NL", {{"out", {1}}}}}}}}}, 1},
        {"stop missing", Json::object(), 1},
    };
    for (const Case& c : cases) {
        const auto r = route({{0, 0}, {0, 300}}, {"A", "B"}, {0, 300}, "NL", 0, c.stops_data);
        EXPECT_EQ(r->stops[0].side, c.side) << c.what;
    }
}

TEST(FerryRoute, StopAtFindsTheFirstStopWithinReach) {
    const auto r = route({{0, 0}, {0, 400}}, {"A", "P", "Q", "B"}, {0, 200, 201, 400});
    ASSERT_NE(r->stop_at(201.5), nullptr);
    EXPECT_EQ(r->stop_at(198.5)->name, "P");
    // The default reach is 1.5 m with its limit included: 198.5 still finds P at 200, while 198.4
    // is 1.6 m away.
    EXPECT_EQ(r->stop_at(198.4), nullptr);
    EXPECT_EQ(r->stop_at(202.6), nullptr);
    // Both within reach: the first in calling order.
    EXPECT_EQ(r->stop_at(200.9)->name, "P");
    EXPECT_EQ(r->stop_at(400.0)->name, "B");
    // With a reach of 150 m, A and P are both exactly 100 m away, and calling order again decides.
    EXPECT_EQ(r->stop_at(100.0, 150.0)->name, "A");
}

TEST(FerryRoute, SpeedLimitIsSlowAtEveryStopAndFullInMidCrossing) {
    const auto r = route({{0, 0}, {0, 600}}, {"A", "B"}, {0, 600});
    EXPECT_DOUBLE_EQ(r->speed_limit_at(0.0), FerryRoute::HARBOUR_SPEED);
    EXPECT_DOUBLE_EQ(r->speed_limit_at(600.0), FerryRoute::HARBOUR_SPEED);
    EXPECT_DOUBLE_EQ(r->speed_limit_at(30.0), 1.6);
    // The limit stays at 1.6 up to 30 m from a stop and reaches 5.2 at 130 m. At 80 m, halfway up
    // the ramp, it is 1.6 + 3.6 / 2 = 3.4; 520 gives the same, being 80 m before B.
    EXPECT_NEAR(r->speed_limit_at(80.0), 3.4, 1e-9);
    EXPECT_NEAR(r->speed_limit_at(520.0), 3.4, 1e-9);
    EXPECT_DOUBLE_EQ(r->speed_limit_at(130.0), FerryRoute::CRUISE_SPEED);
    EXPECT_DOUBLE_EQ(r->speed_limit_at(300.0), 5.2);
}

TEST(FerryRoute, CurvatureIsPositiveTurningToStarboard) {
    // North then east: a right-angle turn to starboard at 100 m.
    const auto right = route({{0, 0}, {0, 100}, {100, 100}}, {"A", "B"}, {0, 200});
    const auto left = route({{0, 0}, {0, 100}, {-100, 100}}, {"A", "B"}, {0, 200});
    // Curvature is the change of heading over a window divided by the window's length. The default
    // window is 6 m, so a quarter turn gives about 0.262 rad/m; the 20 m window further down
    // spreads the same turn to about 0.079.
    const double turn = glm::half_pi<double>() / 6.0;
    EXPECT_NEAR(right->curvature_at(100.0), turn, 1e-9);
    EXPECT_NEAR(left->curvature_at(100.0), -turn, 1e-9);
    EXPECT_NEAR(right->curvature_at(50.0), 0.0, 1e-12);
    EXPECT_NEAR(right->curvature_at(100.0, 20.0), glm::half_pi<double>() / 20.0, 1e-9);
}

TEST(FerryRoute, DemoRoutesFindTheirTimetable) {
    const std::filesystem::path lines = std::filesystem::path(BRUMALINE_DATA_DIR) / "navibus/navibus_lines.json";
    const std::filesystem::path hours = std::filesystem::path(BRUMALINE_DATA_DIR) / FerryTimetable::DATA_PATH;
    // Absent demo data skips the test, but a file that exists and can't be read fails it at the
    // assertion below.
    if (!std::filesystem::exists(lines) || !std::filesystem::exists(hours)) GTEST_SKIP() << "demo city not generated";
    const auto file = engine::io::read_json(lines, "test");
    const auto table = engine::io::read_json(hours, "test");
    ASSERT_TRUE(file && table);
    const FerryTimetable timetable(*table);
    const Json& routes = (*file)["routes"];
    // An empty list would let the loop pass without checking a single route.
    ASSERT_FALSE(routes.empty());
    for (const Json& record : routes) {
        // Degrees become metres by fixed factors, with north negative as in ferry_test::metres.
        // Rough is enough, because the checks below use stop names and counts, not positions.
        const auto r = FerryRoute::from_dict(record, (*file)["stops"], [](double lon, double lat) {
            return glm::dvec2(lon * 75000.0, -lat * 111000.0);
        });
        EXPECT_GE(r->stops.size(), 2u);
        // Patterns match on the exact stop list, so a stop spelled or ordered differently in the
        // two files fails here. The hour is 14:00 on the default day, a weekday.
        EXPECT_TRUE(timetable.in_service(r->ref, r->stop_names(), 14.0)) << r->ref << " " << r->direction;
        // This asks more than being in service: a lone departure has no headway and so needs 0
        // boats.
        EXPECT_GE(timetable.boats_needed(r->ref, r->stop_names(), 14.0), 1);
    }
}

}  // namespace
}  // namespace game
