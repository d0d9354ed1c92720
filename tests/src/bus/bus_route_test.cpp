// The bus route: the lane offset from a street's cross-section and tags, the path moved into
// its lane and smoothed, the stops and bus-lane spans, the curve limits, the running height,
// the keep-clear lane and the bus line file read record by record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/io/json_file.h"
#include "src/bus/bus_route.h"
#include "src/npc/npc_keep_clear.h"
#include "src/systems/street_tags.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

// Map ways by id, as the map streaming component's street data would give them.
class FakeStreets : public StreetWaySource {
public:
    // Keyed by the way id that a route's "ways" entries name; tags_of uses at(), so asking for an
    // id that was not put here throws instead of giving empty tags.
    std::map<int64_t, Json> ways;
    [[nodiscard]] bool switched_off() const override { return false; }
    [[nodiscard]] bool holds_way(int64_t way) const override { return ways.contains(way); }
    [[nodiscard]] Json tags_of(int64_t way) const override { return ways.at(way); }
};

// A street with no bus or cycle lane. The two widths are separate so that a case can make the
// share of one lane (general / 2) disagree with the half-width it is measured from.
LaneProfile two_way(double width, double general) {
    LaneProfile p;
    p.width = width;
    p.general_width = general;
    p.lanes = 2;
    return p;
}

// Index 1 of the pairs is the right-hand side in the way's own direction, as with "busway:right".
// The reserved strip comes out of the general width: with the bus lane alone, 10 - 3 leaves 7 m
// for two lanes of 3.5 m.
LaneProfile one_way_bus_lane(bool cycle_lane) {
    LaneProfile p;
    p.width = 10.0;
    p.oneway = true;
    p.bus_lanes = {0, 1};
    p.cycle_lane = {false, cycle_lane};
    p.reserved = {0.0, StreetTags::BUS_LANE_WIDTH + (cycle_lane ? StreetTags::CYCLE_LANE_WIDTH : 0.0)};
    p.general_width = p.width - p.reserved[1];
    p.lanes = 2;
    return p;
}

TEST(BusLaneOffset, ComesFromTheStreetsCrossSection) {
    struct Case {
        const char* what;
        LaneProfile profile;
        bool reversed;
        int side;
        double offset;
    };
    // The plain rule is half the width less half a lane: 3.5 - 1.75 = 1.75 on 7 m. On 6 m with 7 m
    // of general width it gives 3 - 1.75 = 1.25, raised to the 1.7 floor. On 3 m the kerb limit
    // beats that floor: 0.25 is 1.25 m inside the 1.5 m half-width. A bus lane at the kerb gives 5
    // - 1.5 = 3.5, and a 1.5 m cycle lane outside it pushes that to 2.0. Driving against the way
    // swaps the sides, so its left edge is the way's right, where the bus lane lies.
    const Case cases[] = {
        {"two-way 7 m, the outer lane's middle", two_way(7.0, 7.0), false, 0, 1.75},
        {"two-way 3 m, clamped to the kerb edge", two_way(3.0, 3.0), false, 0, 0.25},
        {"two-way 6 m, the floor off the centre line", two_way(6.0, 7.0), false, 0, 1.7},
        {"one-way 10 m with a bus lane", one_way_bus_lane(false), false, 0, 3.5},
        {"the same with a cycle lane outside it", one_way_bus_lane(true), false, 0, 2.0},
        {"against the way, no bus lane on its side: the outer lane", one_way_bus_lane(false), true, 0, 3.25},
        {"left edge of a one-way street", one_way_bus_lane(false), true, -1, -3.5},
        {"left edge without a bus lane there", one_way_bus_lane(false), false, -1, -(5.0 - 7.0 / 2.0 / 2.0)},
    };
    // A negative offset is to the left of travel, a positive one to the right, whichever way the
    // street is followed.
    for (const Case& c : cases) {
        EXPECT_NEAR(BusRoute::lane_offset_of(c.profile, c.reversed, c.side), c.offset, 1e-9) << c.what;
    }
}

TEST(BusLaneOffset, ReadsBusAndCycleLanesFromTheTags) {
    const Json bus_lane = {{"highway", "primary"}, {"width", "10"}, {"oneway", "yes"}, {"lanes", "3"},
                           {"busway:right", "lane"}};
    EXPECT_NEAR(BusRoute::lane_offset(bus_lane, false), 3.5, 1e-9);
    // Json copies by value, so each variant changes one tag and leaves bus_lane as it was for the
    // later checks.
    Json cycle_lane = bus_lane;
    cycle_lane["cycleway:right"] = "lane";
    EXPECT_NEAR(BusRoute::lane_offset(cycle_lane, false), 2.0, 1e-9);
    Json cycle_track = bus_lane;
    cycle_track["cycleway:right"] = "track";
    EXPECT_NEAR(BusRoute::lane_offset(cycle_track, false), 3.5, 1e-9) << "a track is off the carriageway";
    EXPECT_LT(BusRoute::lane_offset(bus_lane, false, -1), 0.0);
    EXPECT_EQ(BusRoute::lane_offset(Json::object(), false), 0.0) << "an unknown way keeps the centre line";
    const Json street = {{"highway", "residential"}, {"width", "7"}, {"lanes", "2"}};
    // A two-way street is symmetric, so the reversed flag does not change the result: 3.5 - 1.75
    // either way.
    EXPECT_NEAR(BusRoute::lane_offset(street, true), 1.75, 1e-9);
}

// The street source and the keep-clear lanes outlive a single test, so they are emptied around
// each one. A lane left behind would upset the lane_count() checks, and a source left behind would
// shift paths that expect the centre line.
class BusRouteTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        NpcKeepClear::clear();
    }
    void TearDown() override {
        StreetTags::clear();
        NpcKeepClear::clear();
        GroundFixture::TearDown();
    }

    // The pair is in longitude, latitude order, which stop() relies on when it takes g[0] as "lon"
    // and g[1] as "lat".
    static Json gps_of(double x, double z) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return Json::array({g.x, g.y});
    }
    // A route record through world (x, z) points.
    static Json record(const std::vector<glm::dvec2>& pts, Json extra = Json::object()) {
        Json r = {{"relation", "bus4_0"}, {"ref", "4"}, {"name", "Foch → Porte de Vertou"}, {"vehicle", "busway"}};
        Json points = Json::array();
        for (const glm::dvec2 p : pts) points.push_back(gps_of(p.x, p.y));
        r["points"] = points;
        // Extra keys are written last, so they replace a default of the same name as well as
        // adding new ones.
        for (auto& [k, v] : extra.items()) r[k] = v;
        return r;
    }
    static Json stop(const char* name, double x, double z) {
        const Json g = gps_of(x, z);
        return {{"name", name}, {"lon", g[0]}, {"lat", g[1]}};
    }
    [[nodiscard]] bool warned(std::string_view text) const {
        return std::ranges::any_of(logged, [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

TEST_F(BusRouteTest, ThePathMovesIntoTheBusLaneOfEveryWayItFollows) {
    auto streets = std::make_shared<FakeStreets>();
    streets->ways[7] = {{"highway", "primary"}, {"width", "10"}, {"oneway", "yes"}, {"busway:right", "lane"}};
    // The source has to be set before the route is built, since the way's tags decide the lane
    // offset while the path is laid.
    StreetTags::set_source(streets);
    // Northward (toward -z) along x = 0, 200 m; a "last" past the segment count stops at the end.
    const Json r = record({{0.0, 0.0}, {0.0, -100.0}, {0.0, -200.0}},
                          {{"ways", Json::array({Json::array({0, 9, 7, false})})}});
    const std::shared_ptr<BusRoute> route = BusRoute::from_bus_dict(r);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->vehicle, "busway");
    EXPECT_NEAR(route->length(), 200.0, 0.05);
    ASSERT_EQ(route->offsets.size(), route->points.size());
    for (size_t i = 0; i < route->points.size(); ++i) {
        EXPECT_NEAR(route->points[i].x, 3.5, 1e-3) << "to the right of northward travel is east, point " << i;
        EXPECT_NEAR(route->offsets[i], 3.5, 1e-6);
    }
    // The entry reads first, last, way id, reversed, and an optional side, here -1 for the left
    // edge. Reversed, that edge is the bus lane's side, giving -3.5; left of southward travel is
    // east, so x comes out as +3.5.
    const Json against = record({{0.0, -200.0}, {0.0, 0.0}}, {{"ways", Json::array({Json::array({0, 1, 7, true, -1})})}});
    const std::shared_ptr<BusRoute> back = BusRoute::from_bus_dict(against);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->points[10].x, 3.5, 1e-3) << "southward on the left edge: still the east side";
}

TEST_F(BusRouteTest, CloseSamplesMergeAndALaneChangeIsSmoothed) {
    BusRoute route;
    // The uneven samples round the 0.1 m segment are pulled together by the corner smoothing.
    route.build_path(std::vector<glm::dvec2>{{0.0, 0.0}, {0.0, -40.0}, {0.0, -40.1}, {0.0, -40.12}, {0.0, -80.0}},
                     std::vector<double>{0.0, 0.0, 0.0, 0.0});
    ASSERT_GE(route.points.size(), 40U);
    double sum = 0.0;
    for (size_t i = 1; i < route.points.size(); ++i) {
        const glm::dvec2 a(route.points[i - 1].x, route.points[i - 1].z), b(route.points[i].x, route.points[i].z);
        EXPECT_GE(glm::length(b - a), BusRoute::MIN_SPACING) << i;
        sum += glm::length(b - a);
    }
    EXPECT_NEAR(route.length(), sum, 1e-3);

    BusRoute change;
    // Northward along x = 0 the x coordinate equals the offset. The jump from 0 to 2 sits at 40 m,
    // far enough from both ends that the first and last points keep their own segment's full
    // offset.
    change.build_path(std::vector<glm::dvec2>{{0.0, 0.0}, {0.0, -40.0}, {0.0, -80.0}}, std::vector<double>{0.0, 2.0});
    for (size_t i = 1; i < change.points.size(); ++i) {
        // The offset rises over the 9-sample window, never by more than 2 m / 9 a step.
        EXPECT_LE(std::abs(change.offsets[i] - change.offsets[i - 1]), 2.0 / 9.0 + 1e-6) << i;
    }
    EXPECT_NEAR(change.points.front().x, 0.0, 1e-9);
    EXPECT_NEAR(change.points.back().x, 2.0, 1e-6);
    EXPECT_NEAR(change.points[10].x, 0.0, 1e-9) << "18 m before the change, still on the centre line";

    BusRoute empty;
    // The two points are 5 mm apart, too close to make a path, so nothing is stored and the length
    // is 0 rather than undefined.
    empty.build_path(std::vector<glm::dvec2>{{0.0, 0.0}, {0.0, -0.005}}, std::vector<double>{0.0});
    EXPECT_TRUE(empty.points.empty());
    EXPECT_EQ(empty.length(), 0.0);
}

TEST_F(BusRouteTest, StopsStandThreeMetresPastThePoleAndSpansCountTheirEnds) {
    // The stops are listed from last to first, so their order in the result must come from their
    // place along the path. "Début" lies behind the start and projects to 0, giving 3 m; "Milieu"
    // gives 100 + 3 = 103; "Fin" would reach 203 and is held 1 m short of the end.
    const Json r = record({{0.0, 0.0}, {0.0, -100.0}, {0.0, -200.0}},
                          {{"stops", Json::array({stop("Fin", 2.0, -205.0), stop("Milieu", -2.0, -100.0),
                                                  stop("Début", 2.0, 5.0)})},
                           {"reserved", Json::array({Json::array({1, 2}), Json::array({2, 1})})}});
    const std::shared_ptr<BusRoute> route = BusRoute::from_bus_dict(r);
    ASSERT_TRUE(route);
    const double length = route->length();
    ASSERT_EQ(route->stop_points.size(), 3U);
    EXPECT_EQ(route->stop_points[0].name, "Début");
    EXPECT_NEAR(route->stop_points[0].distance, BusRoute::STOP_AHEAD, 1e-3);
    EXPECT_NEAR(route->stop_points[1].distance, 103.0, 1e-2);
    EXPECT_NEAR(route->stop_points[2].distance, length - 1.0, 1e-6);
    // The platform keeps the recorded position beside the road; only the stopping distance is
    // projected on the path.
    EXPECT_NEAR(route->stop_points[1].platform.x, -2.0, 1e-6);
    ASSERT_EQ(route->stops.size(), 3U) << "the guided line's stops hold the ends too";
    EXPECT_EQ(route->stops[2].name, "Fin");
    ASSERT_EQ(route->reserved.size(), 1U) << "a span that runs backwards is dropped";
    EXPECT_TRUE(route->is_reserved(route->reserved[0].from));
    EXPECT_TRUE(route->is_reserved(route->reserved[0].to));
    EXPECT_TRUE(route->is_reserved(150.0));
    // The span starts at recorded point 1, about 100 m along, so 99 m is still outside while both
    // of its own ends count as inside.
    EXPECT_FALSE(route->is_reserved(99.0));
}

TEST_F(BusRouteTest, CurveLimitsAreElevenOnAStraightAndFollowTheBend) {
    BusRoute straight;
    straight.build_path(std::vector<glm::dvec2>{{0.0, 0.0}, {0.0, -300.0}}, std::vector<double>{0.0});
    for (double d = 0.0; d <= 300.0; d += 7.0) EXPECT_DOUBLE_EQ(straight.curve_speed_at(d), 11.0) << d;

    // A sharp bend of 0.5 rad at 100 m, the points laid every 2 m without smoothing.
    BusRoute bend;
    const glm::dvec2 turn(std::sin(0.5), -std::cos(0.5));
    // Points and distances are filled by hand and must stay the same length. Skipping build_path
    // keeps the whole turn at point 50 instead of spreading it over its neighbours.
    for (int i = 0; i <= 100; ++i) {
        const glm::dvec2 p = i <= 50 ? glm::dvec2(0.0, -2.0 * i) : glm::dvec2(0.0, -100.0) + turn * (2.0 * (i - 50));
        bend.points.emplace_back(p.x, 0.0, p.y);
        bend.distances.push_back(static_cast<float>(2.0 * i));
    }
    // The turn is taken over 8 m of path, so the radius is 8 / 0.5 = 16 m, and at 1.3 m/s²
    // sideways the limit is sqrt(1.3 * 16) = 4.56. At 90 m the bend is out of reach and the 11 cap
    // holds.
    EXPECT_NEAR(bend.curve_speed_at(100.0), std::sqrt(1.3 * 8.0 / 0.5), 1e-4);
    EXPECT_NEAR(bend.curve_speed_at(100.0), 4.56, 0.005);
    EXPECT_DOUBLE_EQ(bend.curve_speed_at(90.0), 11.0);
    EXPECT_DOUBLE_EQ(bend.curve_speed_at(-50.0), 11.0) << "clamped to the table";
}

TEST_F(BusRouteTest, TheRunningHeightIsTheTerrainsUntilTheSurfaceIsLoaded) {
    // The terrain must be there before build_path, which gives the points their height.
    load_flat_terrain(12.0);
    BusRoute route;
    route.build_path(std::vector<glm::dvec2>{{0.0, 0.0}, {0.0, -50.0}}, std::vector<double>{0.0});
    ASSERT_FALSE(route.points.empty());
    EXPECT_NEAR(route.points[3].y, 12.0, 0.01);
    EXPECT_NEAR(route.height_at(20.0), 12.0, 0.01);
    // A distance far past the 50 m path takes the height of its end.
    EXPECT_NEAR(route.height_at(1e6), 12.0, 0.01);
}

TEST_F(BusRouteTest, ThePathIsAKeepClearLaneForAsLongAsTheRouteLives) {
    uint64_t id = 0;
    {
        BusRoute route;
        route.build_path(std::vector<glm::dvec2>{{0.0, 0.0}, {0.0, -20.0}}, std::vector<double>{0.0});
        id = route.keep_clear_id();
        ASSERT_GT(id, 0u);
        EXPECT_EQ(NpcKeepClear::lane_count(), 1);
        // Along the whole path, down to its last point.
        EXPECT_TRUE(NpcKeepClear::on_lane({route.points.back().x, route.points.back().z}, 0.5f));
        // One metre to the side of the path is within the 1.5 m reach.
        EXPECT_TRUE(NpcKeepClear::on_lane({route.points[route.points.size() / 2].x + 1.0f, route.points[route.points.size() / 2].z}, 1.5f));
    }
    EXPECT_FALSE(NpcKeepClear::on_lane({0.0f, -10.0f}, 2.0f));
    EXPECT_EQ(NpcKeepClear::lane_count(), 0);
}

TEST_F(BusRouteTest, ARecordOfTheWrongTypesIsDroppedAloneWithAWarning) {
    const Json good = record({{0.0, 0.0}, {0.0, -100.0}});
    Json text_points = good;
    text_points["relation"] = "bus5_1";
    text_points["points"] = "[[-1.55, 47.21]]";
    Json no_lon = good;
    no_lon["relation"] = "bus6_0";
    no_lon["stops"] = Json::array({{{"name", "Gare"}, {"lat", 47.2}}});
    Json no_points = good;
    no_points["relation"] = "bus7_0";
    no_points.erase("points");
    // The good record stands between bad ones, and the last entry is not even an object, so a
    // failure must neither stop the loop nor lose a neighbour.
    const Json file = {{"routes", Json::array({text_points, good, no_lon, no_points, 12})}};
    const auto routes = BusRoute::routes_of(file);
    ASSERT_EQ(routes.size(), 1U) << "the record without points gives an empty route, left out";
    EXPECT_EQ(routes[0]->relation, "bus4_0");
    EXPECT_TRUE(warned("BusRoute : trajet bus5_1 illisible (\"points\" n'est pas une liste)"));
    EXPECT_TRUE(warned("BusRoute : trajet bus6_0 illisible (arrêt sans \"lon\" ou \"lat\")"));
    // Missing points are not an error: from_bus_dict returns a route of length 0 without a
    // warning, and routes_of leaves it out. Points of the wrong type do warn.
    EXPECT_FALSE(warned("bus7_0"));
    EXPECT_EQ(BusRoute::from_bus_dict(no_points)->length(), 0.0);
}

TEST_F(BusRouteTest, TheDemoCitysBusLinesReadWholeWithTheirStops) {
    const auto file = engine::io::read_json(std::filesystem::path(BRUMALINE_DATA_DIR) / BusRoute::FILE, "test");
    ASSERT_TRUE(file) << "generate the demo city first";
    const auto routes = BusRoute::routes_of(*file);
    // Equal counts mean no record was dropped, including the empty routes that are left out
    // silently and that the log check below would miss.
    EXPECT_EQ(routes.size(), (*file)["routes"].size());
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty log.
    EXPECT_TRUE(logged.empty()) << logged.front();
    for (const auto& r : routes) {
        EXPECT_GE(r->stop_points.size(), 2U) << r->relation;
        EXPECT_GT(r->length(), 100.0) << r->relation;
    }
}

}  // namespace
}  // namespace game
