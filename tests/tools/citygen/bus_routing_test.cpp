// Bus legs routed over a small road network: bus lanes preferred, one-way links obeyed but where
// the buses run against them, the way's drawing direction read from the city road, stops out of
// reach of the kerbs passed over.

#include <gtest/gtest.h>

#include "tools/citygen/bus_routing.h"

namespace citygen {
namespace {

// A network built in map metres around a point of the city, with city roads along its ways.
struct SmallTown {
    RoadNetwork net;
    CityModel city;
    Vec2 origin = to_map({-1.55, 47.21});
    std::uint64_t next_node = 1;

    Vec2 at(double x, double z) const { return origin + Vec2{x, z}; }
    // A way through the points: its links in the drawing order, and back unless one way; the
    // city road is drawn along the points.
    void way(std::uint64_t id, const std::vector<Vec2>& pts, bool one_way, bool bus, bool bus_only, float width = 0.0f) {
        std::vector<std::uint64_t> nodes;
        for (const Vec2& p : pts) nodes.push_back(node_at(p));
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const LonLat a = to_lonlat(at(pts[i - 1].x, pts[i - 1].z)), b = to_lonlat(at(pts[i].x, pts[i].z));
            net.directed.push_back({nodes[i - 1], nodes[i], a, b, id, bus, bus_only});
            if (!one_way) net.directed.push_back({nodes[i], nodes[i - 1], b, a, id, bus, bus_only});
        }
        Road r;
        r.info.id = id;
        r.info.width = width;
        for (const Vec2& p : pts) r.line.push_back(at(p.x, p.z));
        city.roads.push_back(std::move(r));
    }
    std::uint64_t node_at(Vec2 p) {
        for (const auto& [q, id] : nodes) {
            if ((q - p).length() < 0.01) return id;
        }
        nodes.emplace_back(p, next_node);
        return next_node++;
    }
    std::vector<std::pair<Vec2, std::uint64_t>> nodes;
};

double path_length(const BusPath& p) {
    double l = 0.0;
    for (const BusPathSegment& s : p.segments) l += (s.b - s.a).length();
    return l;
}

TEST(BusRouting, TakesTheBusLaneOverAShorterStreetAndKeepsToOneWayLinks) {
    SmallTown t;
    // A street 400 m east, and a bus lane that bows 60 m north of it (about 420 m).
    t.way(1, {{0, 0}, {200, 0}, {400, 0}}, false, true, false);
    t.way(2, {{0, 0}, {200, -60}, {400, 0}}, true, true, true);
    const BusRoads roads(t.net, t.city);
    const BusPath east = roads.route({t.at(10, 8), t.at(390, 8)});
    ASSERT_EQ(east.stops.size(), 2U);
    bool lane = false;
    for (const BusPathSegment& s : east.segments) lane = lane || roads.links()[s.link].bus_only;
    EXPECT_TRUE(lane);
    // The bus lane runs east only: westward the bus keeps to the street.
    const BusPath west = roads.route({t.at(390, 8), t.at(10, 8)});
    ASSERT_EQ(west.stops.size(), 2U);
    for (const BusPathSegment& s : west.segments) EXPECT_FALSE(roads.links()[s.link].bus_only);
    EXPECT_NEAR(path_length(west), 380.0, 0.5);
    // Westward the street runs against its drawing direction.
    for (const BusPathSegment& s : west.segments) EXPECT_TRUE(roads.links()[s.link].reversed);
    for (const BusPathSegment& s : east.segments) EXPECT_FALSE(roads.links()[s.link].reversed);
}

TEST(BusRouting, PassesOverStopsOutOfReachAndKeepsTheLongestJoinedRun) {
    SmallTown t;
    t.way(1, {{0, 0}, {300, 0}}, false, true, false);
    t.way(2, {{1000, 0}, {1100, 0}}, false, true, false);  // no road joins it to the first
    const BusRoads roads(t.net, t.city);
    // Stop 1 lies 40 m off every road; stops 2 and 3 stand apart from stops 0, 1 and 4.
    const BusPath p = roads.route({t.at(20, 5), t.at(100, 40), t.at(150, -5), t.at(280, 5), t.at(1050, 5)});
    EXPECT_EQ(p.stops, (std::vector<std::size_t>{0, 2, 3}));
    ASSERT_FALSE(p.segments.empty());
    EXPECT_NEAR(p.segments.front().a.x, t.at(20, 0).x, 0.01);
    EXPECT_NEAR(p.segments.back().b.x, t.at(280, 0).x, 0.01);
    // Nothing joins two stops: no path.
    EXPECT_TRUE(roads.route({t.at(280, 5), t.at(1050, 5)}).segments.empty());
}

TEST(BusRouting, TurnsRoundTheBlockRatherThanBackOnItself) {
    SmallTown t;
    // A two-way street east, and a block north of it to turn round.
    t.way(1, {{0, 0}, {100, 0}, {200, 0}}, false, true, false);
    t.way(2, {{100, 0}, {100, -80}, {200, -80}, {200, 0}}, false, true, false);
    const BusRoads roads(t.net, t.city);
    // From a stop heading east at 150 m to one at 120 m on the same side: round the block.
    const BusPath p = roads.route({t.at(50, 3), t.at(150, 3), t.at(120, 3)});
    ASSERT_EQ(p.stops.size(), 3U);
    for (std::size_t i = 1; i < p.segments.size(); ++i) {
        const Vec2 a = (p.segments[i - 1].b - p.segments[i - 1].a).normalized();
        const Vec2 b = (p.segments[i].b - p.segments[i].a).normalized();
        EXPECT_GT(a.dot(b), -0.9) << i;
    }
}

TEST(BusRouting, ReachesAStopFromTheKerbOfAWideStreet) {
    SmallTown t;
    t.way(1, {{0, 0}, {400, 0}}, false, true, false, 20.0f);  // kerbs 10 m off the middle
    const BusRoads roads(t.net, t.city);
    // 38 m off the middle is 26.5 m off the platforms; 42 m off is out of reach.
    EXPECT_EQ(roads.route({t.at(20, 5), t.at(200, 38), t.at(380, 5)}).stops, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(roads.route({t.at(20, 5), t.at(200, 42), t.at(380, 5)}).stops, (std::vector<std::size_t>{0, 2}));
}

TEST(BusRouting, RunsDownAvenueCamusAgainstItsOneWayInALaneOfItsOwn) {
    SmallTown t;
    // Avenue Camus one way west, a parallel street one way east 80 m north, joined at both ends.
    constexpr std::uint64_t CAMUS = 162257522;
    t.way(CAMUS, {{400, 0}, {0, 0}}, true, false, false);
    t.way(2, {{0, 0}, {0, -80}, {400, -80}, {400, 0}}, true, true, false);
    const BusRoads roads(t.net, t.city);
    // Eastward past a stop on the avenue: down the avenue, in its bus lane, against its drawing.
    const BusPath east = roads.route({t.at(10, 5), t.at(200, 5), t.at(390, 5)});
    ASSERT_EQ(east.stops.size(), 3U);
    for (const BusPathSegment& s : east.segments) {
        const BusRoads::Link& l = roads.links()[s.link];
        EXPECT_EQ(l.way, CAMUS);
        EXPECT_TRUE(l.bus_only && l.reversed);
    }
    EXPECT_NEAR(path_length(east), 380.0, 0.5);
    // Another one-way street of cars only stays one way.
    SmallTown u;
    u.way(7, {{400, 0}, {0, 0}}, true, false, false);
    EXPECT_TRUE(BusRoads(u.net, u.city).route({u.at(10, 5), u.at(390, 5)}).segments.empty());
}

}  // namespace
}  // namespace citygen
