#include "tools/citygen/road_graph_export.h"

#include <gtest/gtest.h>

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
    int one_way = 0, bridge = 0;
    for (const auto& e : edges) {
        ASSERT_EQ(e.size(), 14U);
        if (e[13] == 2) {
            EXPECT_EQ(e[2], 2);
            EXPECT_EQ(e[3], 0);
            ++one_way;
        }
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
    EXPECT_EQ(one_way, 2);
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

}  // namespace
}  // namespace citygen
