#include "src/traffic/road_graph.h"

#include <cmath>

#include "src/traffic/road_graph_views.h"
#include "tests/src/traffic/road_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class RoadGraphTest : public RoadTest {};

bool logged_with(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST_F(RoadGraphTest, MissingOrUnreadableFileGivesAnEmptyGraphAndSaysSo) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no file
    };
    for (const Case& c : {Case{"absent", nullptr}, Case{"pas du JSON", "{\"nodes\": ["}, Case{"un tableau", "[1, 2]"},
                          Case{"sans arête", R"({"nodes": [], "edges": []})"}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(data / RoadGraph::FILE);
        if (c.text) write(RoadGraph::FILE, c.text);
        logged.clear();
        const auto g = RoadGraph::load_default();
        ASSERT_TRUE(g);
        EXPECT_EQ(g->edge_count(), 0);
        EXPECT_EQ(g->node_count(), 0);
        EXPECT_TRUE(logged_with(logged, "RoadGraph : graphe routier vide ou illisible"));
    }
}

TEST_F(RoadGraphTest, MalformedRowsAreSkippedWithAWarning) {
    const Json inner = Json::array();
    const std::vector<std::pair<const char*, Json>> bad = {
        {"trop courte", Json::array({0, 1, 1, 1})},
        {"nœud hors du tableau", Json::array({0, 7, 1, 1, 0, 0, 300, 50, 2, 0, 0, 0, inner, 5})},
        {"nœud négatif", Json::array({-1, 1, 1, 1, 0, 0, 300, 50, 2, 0, 0, 0, inner, 5})},
        {"voies non numériques", Json::array({0, 1, "deux", 1, 0, 0, 300, 50, 2, 0, 0, 0, inner, 5})},
        {"points pas en tableau", Json::array({0, 1, 1, 1, 0, 0, 300, 50, 2, 0, 0, 0, "rien", 5})},
        {"point non numérique", Json::array({0, 1, 1, 1, 0, 0, 300, 50, 2, 0, 0, 0, Json::array({"a", 1.0}), 5})},
        {"pas un tableau", Json::object()},
    };
    for (const auto& [what, row] : bad) {
        SCOPED_TRACE(what);
        RoadFile f;
        const int a = f.node(0, 0), b = f.node(100, 0);
        f.raw_row(row);
        f.row({.a = a, .b = b});
        logged.clear();
        graph = build(f);
        EXPECT_EQ(graph->malformed_rows(), 1);
        EXPECT_EQ(graph->edge_count(), 2);  // the good row still loads
        EXPECT_TRUE(logged_with(logged, "RoadGraph : 1 ligne(s) d'arête mal formée(s) ignorée(s)"));
    }
}

TEST_F(RoadGraphTest, RowsMakeDirectedEdgesWithMirroredCountsAndControls) {
    Town town;
    graph = build(town.file);
    const int nc = edge({0, -100}, {0, 0}), cn = edge({0, 0}, {0, -100});
    ASSERT_GE(nc, 0);
    ASSERT_GE(cn, 0);
    EXPECT_EQ(graph->e_reverse(nc), cn);
    EXPECT_EQ(graph->e_reverse(cn), nc);
    EXPECT_EQ(graph->e_control(nc), EdgeControl::SIGNAL);
    EXPECT_EQ(graph->e_control(cn), EdgeControl::NONE);
    EXPECT_NEAR(graph->e_length(nc), 100.0F, 0.01F);
    EXPECT_NEAR(graph->e_speed(nc), 10.0F, 1e-5F);

    const int sw = edge({0, 100}, {-100, 0});
    ASSERT_GE(sw, 0);
    EXPECT_EQ(edge({-100, 0}, {0, 100}), -1);
    EXPECT_EQ(graph->e_reverse(sw), -1);
    EXPECT_EQ(graph->e_lanes(sw), 2);
    EXPECT_EQ(graph->e_bus(sw), 1);
    EXPECT_EQ(graph->e_opp_lanes(sw), 0);
    EXPECT_EQ(graph->e_osm_id(sw), Town::ONE_WAY_WAY);

    // Two 3.5 m ring lanes are driven as one of 7 m.
    const int ring = edge({0, -140}, {20, -160});
    ASSERT_GE(ring, 0);
    EXPECT_EQ(graph->e_lanes(ring), 1);
    EXPECT_NEAR(graph->e_lane_w(ring), 7.0F, 1e-5F);
}

TEST_F(RoadGraphTest, ABusOnlyRowAddsItsJunctionsButNoEdge) {
    RoadFile f;
    const int a = f.node(0, 0), b = f.node(100, 0);
    f.row({.a = a, .b = b, .fwd = 0, .bwd = 0, .bus_f = 1, .bus_b = 1});
    graph = build(f);
    EXPECT_EQ(graph->edge_count(), 0);
    ASSERT_EQ(graph->node_count(), 2);
    EXPECT_TRUE(graph->node_pass_through(0));
    EXPECT_TRUE(graph->node_pass_through(1));
}

TEST_F(RoadGraphTest, ClippingKeepsARowWithOnePointInsideTheArea) {
    RoadFile f;
    const int a = f.node(-500, 0), b = f.node(500, 0);
    f.row({.a = a, .b = b, .inner = {{0, 0}}});
    const int c = f.node(-500, 300), d = f.node(500, 300);
    f.row({.a = c, .b = d});
    auto g = std::make_shared<RoadGraph>();
    const glm::dvec2 sw = TerrainManager::world_to_gps({-20, 20});
    const glm::dvec2 ne = TerrainManager::world_to_gps({20, -20});
    g->build(f.json(), GpsRect{sw.x, sw.y, ne.x - sw.x, ne.y - sw.y});
    ASSERT_EQ(g->edge_count(), 2);  // the first row, whole, both ways
    EXPECT_NEAR(g->e_length(0), 1000.0F, 0.1F);
    EXPECT_EQ(g->node_count(), 2);
}

TEST_F(RoadGraphTest, LaneOffsetsAndHalfWidths) {
    Town town;
    graph = build(town.file);
    const int nc = edge({0, -100}, {0, 0});
    const int sw = edge({0, 100}, {-100, 0});
    EXPECT_FLOAT_EQ(graph->e_half_width(nc), 3.0F);
    EXPECT_FLOAT_EQ(graph->e_lane_offset(nc, 0), 1.5F);
    EXPECT_FLOAT_EQ(graph->e_half_width(sw), 4.5F);
    EXPECT_NEAR(graph->e_lane_offset(sw, 0), 0.0F, 1e-6F);
    EXPECT_NEAR(graph->e_lane_offset(sw, 1), -3.0F, 1e-6F);
}

TEST_F(RoadGraphTest, SetBacksAtJunctions) {
    Town town;
    graph = build(town.file);
    // N only carries the road on through it: pass-through, 0.5 m. C is a crossroads of 6 m
    // roads: 3 m + 1 m.
    const int nc = edge({0, -100}, {0, 0});
    EXPECT_TRUE(graph->node_pass_through(at(0, -100)));
    EXPECT_FALSE(graph->node_pass_through(at(0, 0)));
    EXPECT_FLOAT_EQ(graph->e_trim0(nc), 0.5F);
    EXPECT_NEAR(graph->e_trim1(nc), 4.0F, 1e-5F);
    EXPECT_NEAR(graph->e_stop_at(nc), 96.0F, 0.01F);

    // A 4 m edge between two crossroads gives at most 0.4 × its length to each.
    RoadFile f;
    const int a = f.node(0, 0), b = f.node(4, 0);
    f.row({.a = a, .b = b});
    for (const auto& [x, z] : {std::pair{0, -50}, {0, 50}, {-50, 0}}) f.row({.a = a, .b = f.node(x, z)});
    for (const auto& [x, z] : {std::pair{4, -50}, {4, 50}, {54, 0}}) f.row({.a = b, .b = f.node(x, z)});
    graph = build(f);
    const int ab = edge({0, 0}, {4, 0});
    EXPECT_NEAR(graph->e_trim0(ab), 1.6F, 1e-4F);
    EXPECT_NEAR(graph->e_trim1(ab), 1.6F, 1e-4F);
    EXPECT_NEAR(graph->e_weight(ab), 0.8F, 1e-4F);  // 4 - 2 × 1.6 m of its own road
}

TEST_F(RoadGraphTest, SpawnWeightFollowsLengthLanesRankAndLocalAccess) {
    RoadFile f;
    const int a = f.node(0, 0), b = f.node(100, 0), c = f.node(0, 100), d = f.node(100, 100);
    f.row({.a = a, .b = b, .fwd = 2, .bwd = 0, .rank = 3});
    f.row({.a = c, .b = d, .fwd = 1, .bwd = 0, .rank = 9, .flags = road_flag::DESTINATION});
    graph = build(f);
    // Pass-through ends: 0.5 m trims.
    EXPECT_NEAR(graph->e_weight(0), 99.0F * 2.0F * 1.6F, 1e-3F);
    EXPECT_NEAR(graph->e_weight(1), 99.0F * 1.0F * 3.0F * 0.2F, 1e-3F);
}

TEST_F(RoadGraphTest, PointsAlongAnEdgeAndLanesTurningAtACorner) {
    RoadFile f;
    const int a = f.node(0, 0), b = f.node(50, 50);
    f.row({.a = a, .b = b, .fwd = 1, .bwd = 0, .inner = {{50, 0}}});
    graph = build(f);
    const glm::vec2 first = graph->e_point(0, -5.0F), last = graph->e_point(0, graph->e_length(0) + 5.0F);
    EXPECT_NEAR(first.x, 0.0F, 1e-3F);
    EXPECT_NEAR(last.y, 50.0F, 1e-3F);
    // At the corner the lane lies along the mean of the two right normals (south, then west).
    const glm::vec2 corner = graph->e_lane_point(0, 50.0F, 1.0F);
    EXPECT_NEAR(corner.x, 50.0F - std::sqrt(0.5F), 2e-3F);
    EXPECT_NEAR(corner.y, std::sqrt(0.5F), 2e-3F);
    // 4 m or more away, each segment's own normal.
    const glm::vec2 before = graph->e_lane_point(0, 40.0F, 1.0F), after = graph->e_lane_point(0, 60.0F, 1.0F);
    EXPECT_NEAR(before.x, 40.0F, 2e-3F);
    EXPECT_NEAR(before.y, 1.0F, 2e-3F);
    EXPECT_NEAR(after.x, 49.0F, 2e-3F);
    EXPECT_NEAR(after.y, 10.0F, 2e-3F);
}

TEST_F(RoadGraphTest, GridListsAnEdgeInTheCellsOfItsSamples) {
    RoadFile f;
    const int a = f.node(10, 10), b = f.node(110, 10);
    f.row({.a = a, .b = b, .fwd = 1, .bwd = 0});
    graph = build(f);
    ASSERT_EQ(graph->edges_near({20, 20}).size(), 1U);
    ASSERT_EQ(graph->edges_near({100, 20}).size(), 1U);
    EXPECT_TRUE(graph->edges_near({20, 80}).empty());
    EXPECT_EQ(graph->edges_in({{0, 0}, {200, 200}}), std::vector<int>{0});
}

TEST_F(RoadGraphTest, ALaneOverAnOncomingCarriagewayIsDropped) {
    // Two one-way carriageways 4 m apart, each with two 3 m lanes: the eastbound one's left lane
    // runs over the westbound one's; once it is gone the westbound one fits.
    RoadFile f;
    f.row({.a = f.node(0, 0), .b = f.node(100, 0), .fwd = 2, .bwd = 0});
    f.row({.a = f.node(100, -4), .b = f.node(0, -4), .fwd = 2, .bwd = 0});
    // A third, 3 m long beside a fourth: a single overlapping sample changes nothing.
    f.row({.a = f.node(0, 200), .b = f.node(100, 200), .fwd = 2, .bwd = 0});
    f.row({.a = f.node(53, 196), .b = f.node(50, 196), .fwd = 2, .bwd = 0});
    graph = build(f);
    EXPECT_EQ(graph->e_lanes(0), 1);
    EXPECT_EQ(graph->e_lanes(1), 2);
    EXPECT_EQ(graph->e_lanes(2), 2);
}

TEST_F(RoadGraphTest, ViewsCopyTheColumnsAndLetGoOnRelease) {
    Town town;
    graph = build(town.file);
    const int nc = edge({0, -100}, {0, 0});
    const auto view = graph->edge(nc);
    ASSERT_TRUE(view);
    EXPECT_EQ(view, graph->edge(nc));  // cached
    EXPECT_EQ(view->reverse, graph->e_reverse(nc));
    EXPECT_EQ(view->moves().size(), graph->e_moves(nc).size());
    EXPECT_FALSE(graph->move(-1));
    graph->release();
    EXPECT_EQ(view->g, nullptr);
    EXPECT_TRUE(view->crossings().empty());
}

}  // namespace
}  // namespace game
