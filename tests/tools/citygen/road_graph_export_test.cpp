#include "tools/citygen/road_graph_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tools/citygen/parking_export.h"

namespace citygen {
namespace {

Road road(std::uint64_t id, RoadKind kind, Polyline line, std::int8_t oneway = 0, std::string name = "") {
    Road r;
    r.info.id = id;
    r.info.kind = kind;
    r.info.width = 6.0F;
    r.info.lanes = 2;
    r.info.oneway = oneway;
    r.info.name = std::move(name);
    r.line = std::move(line);
    return r;
}

TEST(RoadGraphExport, RoadsCrossingAtOneLevelMeetAtAJunctionAndABridgePassesOver) {
    CityModel city;
    city.roads.push_back(road(1, RoadKind::residential, {{0, 0}, {100, 0}}, 0, "Rue Crébillon"));
    city.roads.push_back(road(2, RoadKind::residential, {{50, -50}, {50, 50}}, 1, "Rue de la Marne"));
    Road deck = road(3, RoadKind::primary, {{80, -50}, {80, 50}});
    deck.info.flags = engine::map::ROAD_BRIDGE;
    deck.info.layer = 1;
    city.roads.push_back(deck);
    city.roads.push_back(road(4, RoadKind::footway, {{0, 10}, {100, 10}}));
    city.roads.push_back(road(5, RoadKind::pedestrian, {{0, -10}, {100, -10}}, 0, "Rue Kervégan"));
    const RoadGraphFiles files = make_road_graph(city);

    const auto& edges = files.traffic["edges"];
    // Street 1 cut at the crossing and under the bridge? Only at the crossing: two stretches.
    // Street 2 cut at the crossing: two stretches. The bridge: one. The walks: none.
    ASSERT_EQ(edges.size(), 5U);
    EXPECT_EQ(files.traffic["nodes"].size(), 7U);
    int one_way = 0, opened = 0, bridge = 0;
    for (const auto& e : edges) {
        ASSERT_EQ(e.size(), 14U);
        // Rue de la Marne leaves the junction one-way; the half that comes to it from nowhere,
        // which no car could enter, is opened both ways.
        if (e[13] == 2 && e[2] == 2 && e[3] == 0) ++one_way;
        if (e[13] == 2 && e[2] == 1 && e[3] == 1) ++opened;
        if (e[13] == 3) {
            EXPECT_EQ(e[9].get<int>() & 4, 4);
            EXPECT_TRUE(e[12].empty());
            ++bridge;
        }
        if (e[13] == 1) {
            EXPECT_EQ(e[2], 1);
            EXPECT_EQ(e[3], 1);
            EXPECT_EQ(e[6], 300.0);
        }
    }
    EXPECT_EQ(one_way, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(bridge, 1);

    const auto& names = files.streets["names"];
    const auto& rows = files.streets["roads"];
    // One per drivable way, then the named walk: the pedestrian street has its name without
    // entering the graph, the unnamed footway has no row.
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(names[rows[0][5].get<int>()], "Rue Crébillon");
    EXPECT_EQ(rows[2][5], -1);
    EXPECT_EQ(rows[3][0], 5);
    EXPECT_EQ(rows[3][1], static_cast<int>(RoadKind::pedestrian));
    EXPECT_EQ(names[rows[3][5].get<int>()], "Rue Kervégan");
}

TEST(RoadGraphExport, AClosedOneWayLoopIsARoundaboutThatItsArmsGiveWayTo) {
    CityModel city;
    city.roads.push_back(road(1, RoadKind::secondary, {{0, 20}, {20, 0}, {0, -20}, {-20, 0}, {0, 20}}, 1));
    city.roads.push_back(road(2, RoadKind::secondary, {{0, 20}, {0, 100}}));
    const RoadGraphFiles files = make_road_graph(city);
    bool ring = false, arm = false;
    for (const auto& e : files.traffic["edges"]) {
        if (e[13] == 1) {
            EXPECT_EQ(e[9].get<int>() & 1, 1);
            ring = true;
        } else {
            // The arm runs from the ring outward: traffic coming back (b to a) gives way at the ring.
            EXPECT_EQ(e[11], 3);
            arm = true;
        }
    }
    EXPECT_TRUE(ring);
    EXPECT_TRUE(arm);
}

// The rows of each way id.
std::map<int64_t, std::vector<engine::io::Json>> rows_by_way(const RoadGraphFiles& files) {
    std::map<int64_t, std::vector<engine::io::Json>> out;
    for (const auto& e : files.traffic["edges"]) out[e[13].get<int64_t>()].push_back(e);
    return out;
}

// A block of four streets, the city's network here.
void add_block(CityModel& city) {
    city.roads.push_back(road(1, RoadKind::residential, {{0, 0}, {100, 0}}));
    city.roads.push_back(road(2, RoadKind::residential, {{100, 0}, {100, 100}}));
    city.roads.push_back(road(3, RoadKind::residential, {{100, 100}, {0, 100}}));
    city.roads.push_back(road(4, RoadKind::residential, {{0, 100}, {0, 0}}));
}

TEST(RoadGraphExport, AnAlleyStoppingShortOfItsStreetIsJoinedToIt) {
    struct Case {
        const char* name;
        bool building_between;
        bool joined;
    };
    for (const Case c : {Case{"clear kerb", false, true}, Case{"a building in the way", true, false}}) {
        SCOPED_TRACE(c.name);
        CityModel city;
        add_block(city);
        // A cul-de-sac of the network itself, ending 8 m from a street: a real dead end, kept.
        city.roads.push_back(road(5, RoadKind::residential, {{0, 50}, {92, 50}}));
        // A service alley from 7 m inside the block, off the street along z = 0; its far end
        // is 32 m from the cul-de-sac.
        city.roads.push_back(road(6, RoadKind::service, {{30, 7}, {30, 18}}));
        if (c.building_between) {
            Building b;
            b.rings.push_back({{25, 2}, {35, 2}, {35, 5}, {25, 5}});
            city.buildings.push_back(b);
        }
        const RoadGraphFiles files = make_road_graph(city);
        const auto rows = rows_by_way(files);
        // Joined, the alley has its link as a second stretch and the street is cut at the link.
        EXPECT_EQ(rows.at(6).size(), c.joined ? 2U : 1U);
        EXPECT_EQ(rows.at(1).size(), c.joined ? 2U : 1U);
        // The cul-de-sac is not joined to the street 8 m ahead of it.
        EXPECT_EQ(rows.at(2).size(), 1U);
        EXPECT_EQ(rows.at(5).size(), 1U);
        for (const auto& e : rows.at(6)) {
            EXPECT_EQ(e[2], 1);
            EXPECT_EQ(e[3], 1);
        }
    }
}

TEST(RoadGraphExport, AOneWayStreetNoCarCanEnterIsOpenedBothWays) {
    CityModel city;
    add_block(city);
    // Out of the block and away toward nowhere: reached from the block, it stays one-way.
    city.roads.push_back(road(5, RoadKind::residential, {{100, 50}, {200, 50}}, 1));
    // From nowhere into the block: no car could ever drive it, so it is opened.
    city.roads.push_back(road(6, RoadKind::residential, {{-100, 50}, {0, 50}}, 1));
    // A one-way street across the block, reached and left at both its ends: one-way.
    city.roads.push_back(road(7, RoadKind::residential, {{50, 0}, {50, 100}}, 1));
    const auto rows = rows_by_way(make_road_graph(city));
    const auto lanes = [&](int64_t way) {
        const auto& e = rows.at(way).front();
        return std::pair<int, int>(e[2].get<int>(), e[3].get<int>());
    };
    EXPECT_EQ(lanes(5), std::make_pair(2, 0));
    EXPECT_EQ(lanes(6), std::make_pair(1, 1));
    EXPECT_EQ(lanes(7), std::make_pair(2, 0));
}

// Cars park along each kerb with a sidewalk as far inside the carriageway as the traffic lanes
// (bus lanes too) leave room for, at most wholly in it, at least astride the kerb, and not at
// all where even that would squeeze the lanes; the graph's lanes keep clear of the rows.
TEST(RoadGraphExport, ParkedCarsTakeTheRoomTheLanesLeaveAlongTheKerb) {
    struct Case {
        const char* what;
        RoadKind kind;
        const char* name;
        float width;
        std::int8_t oneway;
        std::uint32_t sidewalks;
        int lanes;         // as the graph lays them, both ways
        double in;         // m of each car in the carriageway, 0 where none parks
        double lane_cm;
    };
    const std::uint32_t both = engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT;
    const Case cases[] = {
        {"two-way 10 m: wholly in the carriageway", RoadKind::residential, "", 10.0F, 0, both, 2, 1.9, 310.0},
        {"two-way 7 m: astride the kerb", RoadKind::residential, "", 7.0F, 0, both, 2, 1.2, 230.0},
        {"two-way 6.2 m: the least in the carriageway", RoadKind::tertiary, "", 6.2F, 0, both, 2, 0.8, 230.0},
        {"two-way 6 m: no room for the walkers beside the cars", RoadKind::residential, "", 6.0F, 0, both, 2, 0.0, 300.0},
        {"one-way 3.9 m, one sidewalk", RoadKind::residential, "", 3.9F, 1, engine::map::ROAD_SIDEWALK_RIGHT, 1, 0.8, 230.0},
        {"one-way 10 m, no sidewalk", RoadKind::residential, "", 10.0F, 1, 0, 1, 0.0, 400.0},
        {"a bus lane each way, 12 m", RoadKind::tertiary, "Rue de Strasbourg", 12.0F, 0, both, 4, 1.4, 230.0},
        {"a service way does not park", RoadKind::service, "", 10.0F, 0, both, 2, 0.0, 400.0},
        {"a roundabout's ring does not park, its lane keeps its width", RoadKind::secondary, "Rond-Point de Paris", 7.0F, 1, both, 1,
         0.0, 400.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CityModel city;
        Road street = road(1, c.kind, {{0, 0}, {200, 0}}, c.oneway, c.name);
        street.info.width = c.width;
        street.info.lanes = c.oneway != 0 ? 1 : 2;
        street.info.flags = c.sidewalks;
        city.roads.push_back(street);
        city.roads.push_back(road(2, RoadKind::residential, {{100, -60}, {100, 60}}));
        const double half = 0.5 * c.width;
        const double lanes_half = 0.5 * c.lanes * c.lane_cm / 100.0;
        const std::vector<ParkingSpot> spots = lay_parking(city);
        EXPECT_EQ(!spots.empty(), c.in > 0.0);
        for (const ParkingSpot& s : spots) {
            const double from_axis = std::abs(s.pos.z);
            EXPECT_NEAR(half - (from_axis - PARKING_HALF_WIDTH), c.in, 1e-5);
            EXPECT_GE(from_axis - PARKING_HALF_WIDTH, lanes_half - 1e-5);
            EXPECT_GT(std::abs(s.pos.x - 100.0), 3.0 + PARKING_HALF_LENGTH);
            // Its width in the carriageway, signed for its sidewalk's side: the kerb lies there.
            EXPECT_NEAR(std::abs(s.in), c.in, 1e-5);
            const Vec2 left = Vec2{std::sin(s.yaw), std::cos(s.yaw)}.left() * (s.in > 0.0 ? 1.0 : -1.0);
            const Vec2 kerb = s.pos + left * (std::abs(s.in) - PARKING_HALF_WIDTH);
            EXPECT_NEAR(std::abs(kerb.z), half, 1e-5);
            EXPECT_GT(std::abs((kerb + left).z), half) << "the sidewalk beyond";
        }
        if (c.sidewalks == engine::map::ROAD_SIDEWALK_RIGHT) {
            // One row, along the kerb of the one sidewalk.
            for (const ParkingSpot& s : spots) EXPECT_EQ(s.pos.z > 0.0, spots.front().pos.z > 0.0);
        }
        int stretches = 0;
        const RoadGraphFiles files = make_road_graph(city);
        for (const auto& e : files.traffic["edges"]) {
            if (e[13].get<int>() != 1) continue;
            ++stretches;
            EXPECT_EQ(e[6].get<double>(), c.lane_cm);
        }
        EXPECT_EQ(stretches, 2);
    }
}

}  // namespace
}  // namespace citygen
