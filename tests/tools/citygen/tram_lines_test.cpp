// The tram lines' source table and the rounding of their stop-to-stop paths: every corner an
// arc of the radius asked that passes through its stop, without a kink left anywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tools/citygen/tram_lines.h"

namespace citygen {
namespace {

const std::string HEADER = "ref\tcolour\tdirection_id\tseq\tstop_area_id\tstop_name\tlon\tlat\n";

// Radius of the circle through three points; infinite on a straight line.
double circumradius(Vec2 a, Vec2 b, Vec2 c) {
    const double area2 = std::abs((b - a).cross(c - a));
    if (area2 < 1e-12) return INFINITY;
    return (b - a).length() * (c - b).length() * (a - c).length() / (2.0 * area2);
}

double heading_change(Vec2 d1, Vec2 d2) { return std::abs(std::atan2(d1.cross(d2), d1.dot(d2))); }

TEST(TramRoutes, ParsesRoutesInOrderAndRefusesAForeignHeaderOrADamagedRow) {
    const std::string text = HEADER +
                             "1\t#007a45\t0\t1\tStopArea:COMM\tCommerce\t-1.557\t47.213\n"
                             "1\t#007a45\t0\t2\tStopArea:BOFA\tBouffay\t-1.553\t47.214\n"
                             "1\t#007a45\t1\t1\tStopArea:BOFA\tBouffay\t-1.553\t47.214\n"
                             "2\t#e53138\t0\t1\tStopArea:COMM\tCommerce\t-1.557\t47.213\n";
    const auto routes = parse_tram_routes(text);
    ASSERT_TRUE(routes);
    ASSERT_EQ(routes->size(), 3U);
    EXPECT_EQ((*routes)[0].ref, "1");
    EXPECT_EQ((*routes)[0].colour, "#007a45");
    ASSERT_EQ((*routes)[0].stops.size(), 2U);
    EXPECT_EQ((*routes)[0].stops[1].name, "Bouffay");
    EXPECT_DOUBLE_EQ((*routes)[0].stops[1].pos.lon, -1.553);
    EXPECT_EQ((*routes)[1].direction, 1);
    EXPECT_EQ((*routes)[2].ref, "2");

    std::vector<std::string> warnings;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    EXPECT_FALSE(parse_tram_routes("ref\tcolour\n1\t#fff\n"));
    EXPECT_FALSE(parse_tram_routes(HEADER + "1\t#007a45\t0\t1\tStopArea:COMM\tCommerce\touest\t47.213\n"));
    engine::log::clear_sink();
    EXPECT_EQ(warnings.size(), 2U);
}

TEST(TramRoutes, TheShippedTableHoldsBothDirectionsOfLinesOneTwoAndThree) {
    const auto routes = read_tram_routes();
    ASSERT_TRUE(routes);
    ASSERT_EQ(routes->size(), 6U);
    for (std::size_t i = 0; i < routes->size(); ++i) {
        EXPECT_EQ((*routes)[i].ref, std::to_string(i / 2 + 1));
        EXPECT_EQ((*routes)[i].direction, static_cast<int>(i % 2));
        EXPECT_GE((*routes)[i].stops.size(), 25U);
    }
}

struct CornerCase {
    const char* name;
    double turn_degrees;  // at the middle stop
};

class RoundedCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(RoundedCorner, PassesThroughEveryStopOnArcsOfTheRadiusWithoutAKink) {
    const double turn = GetParam().turn_degrees * std::numbers::pi / 180.0;
    const Polyline stops{{0.0, 0.0}, {300.0, 0.0}, {300.0 + 250.0 * std::cos(turn), 250.0 * std::sin(turn)}};
    const TramTrack track = round_corners(stops, 26.0, 2.0);
    ASSERT_EQ(track.vertex_points.size(), 3U);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const Vec2 at = track.points[track.vertex_points[i]];
        EXPECT_NEAR((at - stops[i]).length(), 0.0, 1e-6) << "stop " << i;
    }
    double turned = 0.0;
    for (std::size_t i = 1; i + 1 < track.points.size(); ++i) {
        const Vec2 a = track.points[i - 1], b = track.points[i], c = track.points[i + 1];
        EXPECT_GE((b - a).length(), 1.0) << "points closer than the game keeps, at " << i;
        EXPECT_GE(circumradius(a, b, c), 25.0) << "at " << i;
        turned += std::atan2((b - a).cross(c - b), (b - a).dot(c - b));
        // Within 4 m of path the heading never changes by 45°.
        double along = 0.0;
        for (std::size_t j = i; j + 1 < track.points.size() && along <= 4.0; ++j) {
            EXPECT_LT(heading_change(b - a, track.points[j + 1] - track.points[j]), std::numbers::pi / 4.0);
            along += (track.points[j + 1] - track.points[j]).length();
        }
    }
    // The path turns as the legs do, a little more since the corner moved out to keep the stop
    // on its arc, and never strays farther from the legs than that move.
    EXPECT_NEAR(turned, turn, 0.15);
    const double moved = 26.0 * (1.0 / std::cos(turn / 2.0) - 1.0);
    for (const Vec2& p : track.points) {
        const double off = std::min(distance_to_segment(p, stops[0], stops[1]), distance_to_segment(p, stops[1], stops[2]));
        EXPECT_LE(off, moved + 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, RoundedCorner,
                         ::testing::Values(CornerCase{"gentle", 12.0}, CornerCase{"right_angle", 90.0},
                                           CornerCase{"hairpin_left", -120.0}, CornerCase{"slight", 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A line laid beside an earlier one over x in [100, 250] (5 m off elsewhere): running its way
// closer than a tram is wide it moves onto the earlier track, easing over and back by no more
// than its offset over the taper's length; farther off, or running the other way, it stays where it was.
TEST(TramSharedTrack, ALineBesideAnEarlierOneRunningItsWayMovesOntoItsTrack) {
    struct Case {
        const char* what;
        double offset;  // m beside the earlier track over the stretch
        bool reversed;
        bool shared;
    };
    const Case cases[] = {
        {"1.2 m beside, same way", 1.2, false, true},
        {"0.4 m beside, same way", 0.4, false, true},
        {"3 m beside, same way", 3.0, false, false},
        {"1.2 m beside, the other way", 1.2, true, false},
    };
    Polyline earlier;
    for (double x = 0.0; x <= 350.0; x += 5.0) earlier.push_back({x, 0.0});
    for (const Case& c : cases) {
        Polyline line;
        for (double x = 0.0; x <= 350.0; x += 5.0) line.push_back({x, x >= 100.0 && x <= 250.0 ? c.offset : 5.0});
        if (c.reversed) std::reverse(line.begin(), line.end());
        const Polyline before = line;
        share_track(line, {earlier});
        double steepest = 0.0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double x = line[i].x;
            EXPECT_DOUBLE_EQ(x, before[i].x) << c.what;
            if (i > 0) {
                const double moved = std::abs((line[i].z - before[i].z) - (line[i - 1].z - before[i - 1].z));
                steepest = std::max(steepest, moved / (before[i] - before[i - 1]).length());
            }
            if (x < 100.0 || x > 250.0 || !c.shared) {
                EXPECT_DOUBLE_EQ(line[i].z, before[i].z) << c.what << " at x = " << x;
            } else if (x >= 100.0 + SHARE_TAPER && x <= 250.0 - SHARE_TAPER) {
                EXPECT_NEAR(line[i].z, 0.0, 1e-9) << c.what << " at x = " << x;
            }
        }
        EXPECT_LE(steepest, c.offset / SHARE_TAPER + 1e-9) << c.what;  // per metre of the line
    }
}

}  // namespace
}  // namespace citygen
