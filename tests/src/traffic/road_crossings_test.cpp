#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "src/traffic/road_graph.h"
#include "tests/src/traffic/road_fixture.h"

namespace game {
namespace {

class RoadCrossingsTest : public RoadTest {
protected:
    [[nodiscard]] static int count_kind(const RoadGraph& g, int e, CrossingKind kind) {
        int n = 0;
        for (const CrossingEntry& c : g.e_crossings(e)) n += c.kind == kind ? 1 : 0;
        return n;
    }
};

TEST_F(RoadCrossingsTest, RoadsCrossingAtTheSameLevelGetAnEntryEachWay) {
    Town town;
    graph = build(town.file);
    const int wc = edge({-100, 0}, {0, 0});
    const int cross = edge({-50, -50}, {-50, 40});
    ASSERT_GE(wc, 0);
    ASSERT_GE(cross, 0);
    const auto entries = graph->e_crossings(wc);
    ASSERT_EQ(entries.size(), 2U);  // both directions of the crossing street
    // 50 m from its north end southbound, 40 m from its south end northbound.
    EXPECT_NEAR(entries[0].oat + entries[1].oat, 90.0F, 0.01F);
    for (const CrossingEntry& c : entries) {
        EXPECT_EQ(c.kind, CrossingKind::ROAD);
        EXPECT_NEAR(c.at, 50.0F, 0.01F);
        EXPECT_NEAR(c.setback, 4.5F, 1e-5F);
        EXPECT_NEAR(c.clear, 4.0F, 1e-5F);
    }
    EXPECT_EQ(count_kind(*graph, cross, CrossingKind::ROAD), 2);
}

TEST_F(RoadCrossingsTest, ABridgeDoesNotYieldToTheStreetBelow) {
    Town town;
    graph = build(town.file);
    const int deck = edge({150, -50}, {150, 50});
    const int below = edge({100, 0}, {200, 0});
    ASSERT_GE(deck, 0);
    ASSERT_GE(below, 0);
    for (int e : {deck, graph->e_reverse(deck), below, graph->e_reverse(below)}) {
        EXPECT_EQ(count_kind(*graph, e, CrossingKind::ROAD), 0) << "edge " << e;
    }
    // Every road crossing of the town is the street at x = -50: 2 entries on each of 4 edges.
    EXPECT_EQ(graph->road_crossings(), 8);

    // A road sunk under the street level passes under it too.
    auto g = std::make_shared<RoadGraph>();
    RoadLevels levels;
    levels.sunken_ways.insert(1000 + town.file.row_count() - 1);  // the crossing street's way
    g->build(town.file.json(), {}, levels);
    EXPECT_EQ(g->road_crossings(), 0);

    // Listed as sunken, but the underpass lies elsewhere: the street meets the others at grade.
    levels.over_floor = [](glm::vec2 p) { return p.y > 1000.0F; };
    auto away = std::make_shared<RoadGraph>();
    away->build(town.file.json(), {}, levels);
    EXPECT_EQ(away->road_crossings(), 8);
    levels.over_floor = [](glm::vec2 p) { return std::abs(p.x + 50.0F) < 1.0F && std::abs(p.y) < 60.0F; };
    auto under = std::make_shared<RoadGraph>();
    under->build(town.file.json(), {}, levels);
    EXPECT_EQ(under->road_crossings(), 0);
}

TEST_F(RoadCrossingsTest, NarrowTwoWayRoadsGetSharpBendEntries) {
    struct Case {
        const char* what;
        int fwd, bwd;
        int per_edge;
    };
    for (const Case c : {Case{"1 + 1", 1, 1, 1}, Case{"2 + 2", 2, 2, 0}, Case{"sens unique", 1, 0, 0}}) {
        SCOPED_TRACE(c.what);
        RoadFile f;
        const double bend = 70.0 * M_PI / 180.0;
        f.row({.a = f.node(-50, 0), .b = f.node(50.0 * std::cos(bend), 50.0 * std::sin(bend)), .fwd = c.fwd, .bwd = c.bwd,
               .inner = {{0, 0}}});
        const auto g = build(f);
        for (int e = 0; e < g->edge_count(); ++e) {
            EXPECT_EQ(count_kind(*g, e, CrossingKind::BEND), c.per_edge);
            for (const CrossingEntry& b : g->e_crossings(e)) {
                EXPECT_EQ(b.road, g->e_reverse(e));
                EXPECT_NEAR(b.at, 50.0F, 0.01F);
                EXPECT_FLOAT_EQ(b.setback, RoadGraph::BEND_SETBACK);
            }
        }
    }
}

// A sharp bend where two streets meet end to end is a bend all the same: an entry on each street
// into the node, held against the street coming the other way. Two bends over a short link are
// one, held from before the first to past the second; a wide or one-way street has none.
TEST_F(RoadCrossingsTest, SharpBendsWhereNarrowStreetsMeetEndToEndGetEntriesToo) {
    struct Case {
        const char* what;
        int fwd, bwd;
        float link;  // m between two bends; 0: one bend
        int entries;
    };
    for (const Case c : {Case{"un virage", 1, 1, 0.0F, 2}, Case{"deux virages à 9 m", 1, 1, 9.0F, 2},
                         Case{"deux virages à 30 m", 1, 1, 30.0F, 4}, Case{"2 + 2", 2, 2, 0.0F, 0},
                         Case{"sens unique", 1, 0, 0.0F, 0}}) {
        SCOPED_TRACE(c.what);
        RoadFile f;
        const double turn = 115.0 * M_PI / 180.0;
        const glm::dvec2 out(std::cos(turn), std::sin(turn));
        const int west = f.node(-50, 0), bend = f.node(0, 0);
        f.row({.a = west, .b = bend, .fwd = c.fwd, .bwd = c.bwd});
        int last = bend;
        glm::dvec2 at(0.0);
        if (c.link > 0.0F) {
            // On along the turned street, then turned back to run east again.
            at = out * static_cast<double>(c.link);
            const int second = f.node(at.x, at.y);
            f.row({.a = bend, .b = second, .fwd = c.fwd, .bwd = c.bwd});
            last = second;
            at += glm::dvec2(50.0, 0.0);
        } else {
            at = out * 50.0;
        }
        f.row({.a = last, .b = f.node(at.x, at.y), .fwd = c.fwd, .bwd = c.bwd});
        const auto g = build(f);
        int entries = 0;
        for (int e = 0; e < g->edge_count(); ++e) {
            for (const CrossingEntry& b : g->e_crossings(e)) {
                if (b.kind != CrossingKind::BEND) continue;
                ++entries;
                EXPECT_NEAR(b.at, g->e_length(e), 0.01F) << "à la fin de la rue, au nœud";
                EXPECT_FLOAT_EQ(b.setback, RoadGraph::BEND_SETBACK);
                // Held against the street coming the other way into the run of bends.
                ASSERT_GE(b.road, 0);
                EXPECT_NEAR(b.oat, g->e_length(b.road), 0.01F);
                const bool joined = c.link > 0.0F && c.link < RoadGraph::BEND_LINK;
                EXPECT_NEAR(b.clear, RoadGraph::BEND_SETBACK + (joined ? c.link : 0.0F), 0.05F);
                // Both ways hold one key: each one's road has the other's street as its own.
                bool paired = false;
                for (const CrossingEntry& o : g->e_crossings(b.road)) paired = paired || (o.kind == CrossingKind::BEND && o.road == e);
                EXPECT_TRUE(paired);
            }
        }
        EXPECT_EQ(entries, c.entries);
    }
}

TEST_F(RoadCrossingsTest, GuidedLinesCrossAtAWideAngleAndJoinAlongAnEdge) {
    Town town;
    graph = build(town.file);
    const int nc = edge({0, -100}, {0, 0});
    // A tram line across N-C at right angles, crossing twice within a metre; a bus route at 20°.
    const std::vector<glm::vec3> tram = {{-30, 0, -50}, {30, 0, -50}, {30, 0, -49.6F}, {-30, 0, -49.6F}};
    const std::vector<float> tram_s = {0, 60, 60.4F, 120.4F};
    const float a = 20.0F * static_cast<float>(M_PI) / 180.0F;
    const std::vector<glm::vec3> bus = {{-30 * std::sin(a), 0, -50 - 30 * std::cos(a)}, {30 * std::sin(a), 0, -50 + 30 * std::cos(a)}};
    const std::vector<float> bus_s = {0, 60};
    // A bus route running along the start of C->E.
    const std::vector<glm::vec3> along = {{2, 0, 1}, {60, 0, 1}};
    const std::vector<float> along_s = {0, 58};
    const std::vector<GuidedPath> lines = {{tram, tram_s, true}, {bus, bus_s, false}, {along, along_s, false}};
    EXPECT_EQ(graph->attach_crossings(lines), 2);  // once per direction of N-C
    ASSERT_EQ(graph->e_crossings(nc).size(), 1U);
    const CrossingEntry& c = graph->e_crossings(nc)[0];
    EXPECT_EQ(c.kind, CrossingKind::LINE);
    EXPECT_EQ(c.line, 0);
    EXPECT_TRUE(c.tram);
    EXPECT_NEAR(c.at, 50.0F, 0.01F);
    EXPECT_NEAR(c.s, 30.0F, 0.01F);
    const auto trams = graph->tram_crossings();
    ASSERT_EQ(trams.size(), 1U);
    EXPECT_EQ(trams.at(0).size(), 2U);

    const int ce = edge({0, 0}, {100, 0});
    ASSERT_EQ(graph->e_joins(ce).size(), 1U);
    EXPECT_EQ(graph->e_joins(ce)[0].line, 2);

    // Attaching again replaces the lines and leaves the road crossings alone.
    const int roads = graph->road_crossings();
    EXPECT_EQ(graph->attach_crossings(lines), 2);
    EXPECT_EQ(graph->e_crossings(nc).size(), 1U);
    EXPECT_EQ(graph->e_joins(ce).size(), 1U);
    EXPECT_EQ(graph->attach_road_crossings(), roads);
}

TEST_F(RoadCrossingsTest, AStreetRunningOnATramTrackAgainstTheTramsIsWaitedForThere) {
    // A one-way street of one 4 m lane from (0, z0) to (100, z1), and a line along z = 0 from
    // x = -100 to x = 200 (west to east) or back.
    struct Case {
        const char* what;
        float z0, z1;
        bool eastward, tram;
        float from, to;  // m along the street where a tram's body is in the way; NAN: no entry
    };
    constexpr float Z = 12.28F;  // 7° over 100 m: within 2.65 m of the track from 0.6 / tan 7° = 4.9 m on
    const Case cases[] = {
        {"contre le tram, à 7°", 3.25F, 3.25F - Z, false, true, 5.0F, 48.0F},
        {"dans le sens du tram, à 7°", 3.25F, 3.25F - Z, true, true, NAN, NAN},
        {"contre le tram, le long à 1 m", 1.0F, 1.0F, false, true, 0.0F, 100.0F},
        {"contre le tram, le long à 2,2 m : il passe à côté", 2.2F, 2.2F, false, true, NAN, NAN},
        {"contre un bus, à 7°", 3.25F, 3.25F - Z, false, false, NAN, NAN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RoadFile f;
        const int a = f.node(0.0, k.z0), b = f.node(100.0, k.z1);
        f.row({.a = a, .b = b, .bwd = 0, .cm = 400});
        graph = build(f);
        const int e = edge({0.0F, k.z0}, {100.0F, k.z1});
        std::vector<glm::vec3> pts = {{-100.0F, 0.0F, 0.0F}, {200.0F, 0.0F, 0.0F}};
        if (!k.eastward) std::swap(pts[0], pts[1]);
        const std::vector<float> dist = {0.0F, 300.0F};
        const GuidedPath line{pts, dist, k.tram};
        const int made = graph->attach_crossings({&line, 1});
        if (std::isnan(k.from)) {
            EXPECT_EQ(made, 0);
            EXPECT_TRUE(graph->e_crossings(e).empty());
            continue;
        }
        ASSERT_GT(made, 0);
        ASSERT_EQ(graph->e_crossings(e).size(), static_cast<size_t>(made));
        // The line's distance where the tram comes out of the stretch (at the street's start) and
        // where it goes into it.
        const float out = 200.0F, in = 200.0F - (k.to - k.from);
        float least = INFINITY, most = -INFINITY;
        for (const CrossingEntry& c : graph->e_crossings(e)) {
            EXPECT_EQ(c.kind, CrossingKind::LINE);
            EXPECT_TRUE(c.against && c.tram);
            EXPECT_NEAR(c.at, k.from, 0.01F);
            EXPECT_NEAR(c.at + c.clear - RoadGraph::SHARED_CLEAR, k.to, 0.01F);
            least = std::min(least, c.s);
            most = std::max(most, c.s);
        }
        // The tram is waited for from as far again before the stretch, a point every 40 m at most.
        EXPECT_NEAR(most, out - k.from, 0.5F);
        EXPECT_NEAR(least, in - (out - in) - k.from, 1.5F);
        EXPECT_LE((most - least) / static_cast<float>(made - 1), RoadGraph::SHARED_SPACING + 0.01F);
        // The trams do not slow down there: it is no crossing.
        EXPECT_TRUE(graph->tram_crossings().empty());
        // Attached again, the entries are replaced, not added.
        EXPECT_EQ(graph->attach_crossings({&line, 1}), made);
        EXPECT_EQ(graph->e_crossings(e).size(), static_cast<size_t>(made));
    }
}

TEST_F(RoadCrossingsTest, LevelCrossingsReachEightMetres) {
    Town town;
    graph = build(town.file);
    const int nc = edge({0, -100}, {0, 0});
    std::vector<std::shared_ptr<const LevelCrossingEntry>> gates;
    for (const glm::dvec2 p : {glm::dvec2(7, -30), glm::dvec2(8.5, -60)}) {
        auto entry = std::make_shared<LevelCrossingEntry>();
        entry->pos = p;
        gates.push_back(entry);
    }
    EXPECT_EQ(graph->attach_level_crossings(gates), 2);  // the first, by each direction
    ASSERT_EQ(graph->e_crossings(nc).size(), 1U);
    EXPECT_EQ(graph->e_crossings(nc)[0].kind, CrossingKind::GATE);
    EXPECT_EQ(graph->e_crossings(nc)[0].gate, 0);
    EXPECT_NEAR(graph->e_crossings(nc)[0].at, 70.0F, 0.01F);
    // The graph holds the entries: their closing is seen at once.
    EXPECT_FALSE(graph->gate_closed(0));
    std::const_pointer_cast<LevelCrossingEntry>(gates[0])->closed = true;
    EXPECT_TRUE(graph->gate_closed(0));
    EXPECT_FALSE(graph->gate_closed(1));
    EXPECT_FALSE(graph->gate_closed(2));
}

}  // namespace
}  // namespace game
