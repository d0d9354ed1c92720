#include "src/traffic/road_graph.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "src/systems/data_rows.h"
#include "src/traffic/road_graph_views.h"
#include "tests/src/traffic/road_fixture.h"
#include "tests/support/reproducers.h"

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

TEST_F(RoadGraphTest, MissingOrUnreadableFileGivesAnEmptyGraphAndSaysWhy) {
    struct Case {
        const char* what;
        std::string text;  // "": no file
        const char* reason;
        size_t max_bytes = 1 << 20;
    };
    // Nested far deeper than the reader allows, then a key: the parse itself would overflow the
    // stack of the worker thread.
    const std::string deep = "{\"nodes\": " + std::string(20000, '[') + std::string(20000, ']') + ", \"edges\": []}";
    const std::vector<Case> cases = {
        {"absent", "", "(fichier absent)"},
        {"pas du JSON", "{\"nodes\": [", "syntax error"},
        {"un tableau", "[1, 2]", "(pas un objet JSON)"},
        {"sans arête", R"({"nodes": [], "edges": []})", "(aucune arête utilisable)"},
        {"imbriqué", deep, "(imbrication trop profonde)"},
        {"trop gros", R"({"nodes": [], "edges": [], "x": ")" + std::string(300, 'x') + "\"}", "octets, plus que les 256 admis)", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(data / RoadGraph::FILE);
        if (!c.text.empty()) write(RoadGraph::FILE, c.text);
        logged.clear();
        const auto g = RoadGraph::load_default({}, {.max_file_bytes = c.max_bytes});
        ASSERT_TRUE(g);
        EXPECT_EQ(g->edge_count(), 0);
        EXPECT_EQ(g->node_count(), 0);
        EXPECT_TRUE(logged_with(logged, "RoadGraph : graphe routier vide ou illisible : roads/traffic.json "));
        EXPECT_TRUE(logged_with(logged, c.reason)) << (logged.empty() ? "" : logged[0]);
    }
}

TEST_F(RoadGraphTest, BadRowsAreSkippedOneByOneWithTheirReason) {
    const Json inner = Json::array();
    const glm::dvec2 far = TerrainManager::world_to_gps({200, 0});
    struct Case {
        const char* what;
        Json row;          // between node 0 (0, 0) and node 1 (100, 0) unless it says otherwise
        const char* why;
    };
    const auto row = [&](Json lanes_ab, Json cm, Json kmh, Json points = Json::array(), int b = 1) {
        return Json::array({0, b, lanes_ab, 1, 0, 0, cm, kmh, 2, 0, 0, 0, points, 5});
    };
    const std::vector<Case> cases = {
        {"trop courte", Json::array({0, 1, 1, 1}), "ligne trop courte"},
        {"nœud hors du tableau", Json::array({0, 7, 1, 1, 0, 0, 300, 50, 2, 0, 0, 0, inner, 5}), "nœud hors du tableau"},
        {"nœud négatif", Json::array({-1, 1, 1, 1, 0, 0, 300, 50, 2, 0, 0, 0, inner, 5}), "nœud hors du tableau"},
        {"nœud immense", Json::array({1e30, 1, 1, 1, 0, 0, 300, 50, 2, 0, 0, 0, inner, 5}), "nœud hors du tableau"},
        {"voies non numériques", row("deux", 300, 50), "nombre de voies"},
        {"voies négatives", row(-1, 300, 50), "nombre de voies hors de 0 à 255"},
        {"cent mille voies", row(100000, 300, 50), "nombre de voies hors de 0 à 255"},
        {"voie de 1e300 cm", row(1, 1e300, 50), "largeur de voie"},
        {"vitesse de -1e300", row(1, 300, -1e300), "vitesse"},
        {"vitesse nulle", row(1, 300, 0), "vitesse"},
        {"points pas en tableau", row(1, 300, 50, "rien"), "points intermédiaires absents"},
        {"point non numérique", row(1, 300, 50, Json::array({"a", 1.0})), "point intermédiaire non numérique"},
        {"point à la longitude 1e300", row(1, 300, 50, Json::array({1e300, 47.2})), "point intermédiaire non numérique"},
        {"point sur un autre continent", row(1, 300, 50, Json::array({47.2, -1.55})), "hors de portée de la carte"},
        {"nœud à la latitude 100", row(1, 300, 50, inner, 2), "nœud sans position valable"},
        {"nœud inversé", row(1, 300, 50, inner, 3), "nœud sans position valable"},
        {"nœud à la longitude 100 000", row(1, 300, 50, inner, 4), "nœud sans position valable"},
        {"identifiant de voie 1e30", Json::array({0, 1, 1, 1, 0, 0, 300, 50, 2, 0, 0, 0, inner, 1e30}), "non entier"},
        {"pas un tableau", Json::object(), "ligne trop courte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoadFile f;
        const int a = f.node(0, 0), b = f.node(100, 0);
        f.raw_node(Json::array({far.x, 100.0}));       // 2
        f.raw_node(Json::array({far.y, far.x}));       // 3: longitude and latitude swapped
        f.raw_node(Json::array({100000.0, far.y}));    // 4
        f.raw_row(c.row);
        f.row({.a = a, .b = b});
        logged.clear();
        graph = build(f);
        EXPECT_EQ(graph->malformed_rows(), 1);
        EXPECT_EQ(graph->edge_count(), 2);  // the good row still loads
        ASSERT_EQ(logged.size(), 1U);
        EXPECT_TRUE(logged_with(logged, "RoadGraph : ligne 0 ignorée (")) << logged[0];
        EXPECT_TRUE(logged_with(logged, c.why)) << logged[0];
        EXPECT_TRUE(logged_with(logged, ") dans roads/traffic.json")) << logged[0];
    }
}

// Files that once overflowed the stack, cast NaN or infinite world points to integers, looped
// for ever in the grid walk or walked billions of cells: each now loads its good row and names
// the bad one, or is refused whole with its reason.
TEST_F(RoadGraphTest, ReproducerFilesLoadWithAWarning) {
    struct Case {
        const char* file;
        int edges;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"traffic_node_lat100.json", 2, "ligne 0 ignorée (nœud sans position valable)"},
        {"traffic_point_lon1e300.json", 2, "ligne 0 ignorée (point intermédiaire non numérique ou hors des degrés)"},
        {"traffic_node_lon100000.json", 2, "ligne 0 ignorée (nœud sans position valable)"},
        {"traffic_node_swapped.json", 2, "ligne 0 ignorée (nœud sans position valable)"},
        {"traffic_lane_width_speed_lanes.json", 2, "ligne 2 ignorée (élément 2 : nombre de voies hors de 0 à 255)"},
        {"traffic_deep_key.json.gz", 0, "graphe routier vide ou illisible : roads/traffic.json (imbrication trop profonde)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name(c.file);
        const std::string path = "src/traffic/reproducers/" + name;
        write(RoadGraph::FILE, name.ends_with(".gz") ? test_support::unpacked_reproducer(path) : test_support::reproducer(path));
        logged.clear();
        const auto g = RoadGraph::load_default();
        EXPECT_EQ(g->edge_count(), c.edges);
        EXPECT_TRUE(logged_with(logged, c.warning)) << (logged.empty() ? "" : logged[0]);
    }
}

TEST_F(RoadGraphTest, ManyBadRowsAreNamedUpToAFewThenCounted) {
    RoadFile f;
    const int a = f.node(0, 0), b = f.node(100, 0);
    for (int i = 0; i < 50; ++i) f.raw_row(Json::array({0, 1}));
    f.row({.a = a, .b = b});
    logged.clear();
    graph = build(f);
    EXPECT_EQ(graph->malformed_rows(), 50);
    EXPECT_EQ(graph->edge_count(), 2);
    ASSERT_EQ(logged.size(), static_cast<size_t>(RowWarnings::SHOWN) + 1);
    EXPECT_EQ(logged.back(), "RoadGraph : roads/traffic.json : 42 autres lignes ignorées");
}

// Each file cap stops the reading where it is reached, with one warning that gives the cap;
// what came before it loads.
TEST_F(RoadGraphTest, RowsPastACapAreLeftOutWithOneWarning) {
    struct Case {
        const char* what;
        RoadGraph::Limits limits;
        int edges;           // edges built from the four rows below
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"lignes", {.max_rows = 2}, 4, "plus de 2 lignes d'arête, 2 lignes ignorées à partir de la ligne 2"},
        {"points", {.max_points = 6}, 4, "plus de 6 points, 2 lignes ignorées à partir de la ligne 2"},
        {"longueur", {.max_total_length_m = 450.0}, 4, "plus de 450 mètres de route"},
        {"segment", {.max_segment_m = 150.0}, 6, "ligne 3 ignorée (segment de 200 m, plus que les 150 m admis)"},
        {"carrefour", {.max_junction_edges = 6}, 6, "ligne 3 ignorée (carrefour de plus de 6 arêtes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoadFile f;
        const int o = f.node(0, 0);
        f.row({.a = o, .b = f.node(100, 0), .inner = {{50, 0}}});  // 3 points, 200 m of edges
        f.row({.a = o, .b = f.node(0, 100)});
        f.row({.a = o, .b = f.node(-100, 0)});
        f.row({.a = o, .b = f.node(0, 200)});
        logged.clear();
        auto g = std::make_shared<RoadGraph>();
        g->build(f.json(), {}, {}, c.limits);
        EXPECT_EQ(g->edge_count(), c.edges);
        ASSERT_EQ(logged.size(), 1U);
        EXPECT_TRUE(logged_with(logged, c.warning)) << logged[0];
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

TEST_F(RoadGraphTest, StreetsLeavingAJunctionAtASharpAngleAgainstEachOtherSetBackUntilTheyPart) {
    const SharpFork fork;
    graph = build(fork.file);
    const int pc = edge(fork.p, fork.c), cq = edge(fork.c, fork.q), qc = edge(fork.q, fork.c), wc = edge(fork.w, fork.c);
    ASSERT_GE(pc, 0);
    ASSERT_GE(cq, 0);
    // From the one-way street's stop line and from the two-way street's start on, the one-way
    // lane keeps a car's width and more from the lane going out beside it.
    const auto lane_apart = [&](float from_c) {
        const glm::vec2 p = graph->e_lane_point(pc, graph->e_length(pc) - from_c, graph->e_lane_offset(pc, 0.0F));
        const glm::vec2 q = graph->e_lane_point(cq, from_c, graph->e_lane_offset(cq, 0.0F));
        const glm::vec2 d = graph->e_direction(cq, from_c);
        return std::fabs((p - q).x * d.y - (p - q).y * d.x);
    };
    EXPECT_GT(graph->e_trim1(pc), 10.0F);
    EXPECT_NEAR(graph->e_trim1(pc), graph->e_trim0(cq), RoadGraph::PARTING_STEP);
    for (float from_c = graph->e_trim1(pc); from_c < 40.0F; from_c += 1.0F) {
        EXPECT_GE(lane_apart(from_c), RoadGraph::PARTING_GAP) << from_c << " m from the junction";
    }
    EXPECT_LT(lane_apart(graph->e_trim1(pc) - 1.0F), RoadGraph::PARTING_GAP) << "no farther than they need";
    EXPECT_LE(graph->e_trim1(pc), RoadGraph::PARTING_MAX);
    // The way back runs beside its own street, and the street from the west meets them square
    // enough: their set-backs stay the junction's radius (the widest other road + 1 m).
    EXPECT_NEAR(graph->e_trim1(qc), 4.0F, 1e-4F);
    EXPECT_NEAR(graph->e_trim1(wc), 3.9F, 1e-4F);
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
    // A point that is not finite, or past any map, lies in no cell.
    for (const glm::vec2 p : {glm::vec2(NAN, 0.0F), glm::vec2(0.0F, INFINITY), glm::vec2(-1e30F, 0.0F)}) {
        EXPECT_TRUE(graph->edges_near(p).empty());
        EXPECT_TRUE(graph->edges_in({p, {10, 10}}).empty());
    }
}

TEST_F(RoadGraphTest, ABoxWiderThanTheGridListsItsEdgesInCellOrder) {
    RoadFile f;
    f.row({.a = f.node(1000, 1000), .b = f.node(1010, 1000), .fwd = 1, .bwd = 0});
    f.row({.a = f.node(-1000, 10), .b = f.node(-990, 10), .fwd = 1, .bwd = 0});
    f.row({.a = f.node(-1000, -1000), .b = f.node(-990, -1000), .fwd = 1, .bwd = 0});
    graph = build(f);
    // Small boxes walk their cells, a box of 20 000 km a side reads the grid: same answer, x
    // outer and z inner.
    EXPECT_EQ(graph->edges_in({{-1100, -1100}, {2200, 2200}}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(graph->edges_in({{-1e7, -1e7}, {2e7, 2e7}}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(graph->edges_in({{-1e7, 0}, {1e7, 1e7}}), (std::vector<int>{1}));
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
