// The railway's corners and corridors: tangent arcs of the radius asked (smaller where a leg is
// short), and the corridors that keep the city's buildings off the line.

#include <gtest/gtest.h>

#include <cmath>

#include "tools/citygen/railway_alignment.h"

namespace citygen {
namespace {

// The radius of the circle through three points.
double radius_through(Vec2 a, Vec2 b, Vec2 c) {
    const double area2 = std::abs((b - a).cross(c - a));
    return (b - a).length() * (c - b).length() * (a - c).length() / std::max(area2 * 2.0, 1e-12);
}

TEST(RailwayAlignment, CornersBecomeTangentArcsOfTheRadiusAskedOrOfWhatTheLegsLeave) {
    struct Case {
        const char* what;
        Polyline vertices;
        double radius;  // expected on the arc
    };
    const std::vector<Case> cases = {
        {"a right angle with long legs", {{0, 0}, {500, 0}, {500, 500}}, 150.0},
        {"a gentle bend", {{0, 0}, {400, 0}, {800, 60}}, 150.0},
        {"a right angle with a 100 m leg", {{0, 0}, {100, 0}, {100, 500}}, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Polyline line = fillet_corners(c.vertices, 150.0, 5.0);
        ASSERT_GE(line.size(), 3U);
        EXPECT_LT((line.front() - c.vertices.front()).length(), 1e-9);
        EXPECT_LT((line.back() - c.vertices.back()).length(), 1e-9);
        double tightest = 1e300, longest = 0.0;
        for (std::size_t i = 1; i < line.size(); ++i) {
            longest = std::max(longest, (line[i] - line[i - 1]).length());
            if (i + 1 < line.size()) tightest = std::min(tightest, radius_through(line[i - 1], line[i], line[i + 1]));
            // No kink: consecutive pieces turn by a few degrees at most (an arc of 5 m steps).
            if (i + 1 < line.size()) {
                const Vec2 a = (line[i] - line[i - 1]).normalized(), b = (line[i + 1] - line[i]).normalized();
                EXPECT_GT(a.dot(b), std::cos(6.0 * 3.14159265358979 / 180.0)) << i;
            }
        }
        EXPECT_LE(longest, 5.0 + 1e-9);
        EXPECT_NEAR(tightest, c.radius, 0.02 * c.radius);
    }
    // A straight line through a vertex stays straight.
    const Polyline straight = fillet_corners({{0, 0}, {50, 0}, {100, 0}}, 150.0, 5.0);
    for (const Vec2& p : straight) EXPECT_NEAR(p.z, 0.0, 1e-9);
}

TEST(RailwayAlignment, TheCorridorsFollowTheLineOffTheStationGrounds) {
    const Polyline south = south_line_axis();
    const std::vector<Ring> corridors = railway_corridors();
    ASSERT_EQ(corridors.size(), 4U);
    // Past Pont-Rousseau the line south lies in its corridor, and the station point beside it.
    const Vec2 station = to_map(rail::PONT_ROUSSEAU);
    const Vec2 on_line = point_along(south, distance_along(south, station));
    EXPECT_LT((on_line - station).length(), 10.0);
    EXPECT_TRUE(point_in_ring(corridors[2], on_line));
    // The decks are left to the bridges: no corridor covers the middle of the Pirmil rail deck.
    const Vec2 deck = (to_map(rail::PIRMIL_NORTH) + to_map(rail::PIRMIL_SOUTH)) * 0.5;
    for (const Ring& c : corridors) EXPECT_FALSE(point_in_ring(c, deck));
}

}  // namespace
}  // namespace citygen
