/*
 * Checks what TramTraffic::analyze derives from line geometry before vehicles come into play:
 * conflict zones where two lines come too close, clusters that join neighbouring zones, and runs
 * of common track. Parameters and priority lines are set on a fresh TramTraffic before analyze is
 * called, and the results are then read from its fields, indexed by a line's place in the input.
 * Both lines of a pair are scanned, so one plain crossing gives two zones. Spans are in metres
 * along the line concerned. The last test covers the turn and swing that TrafficCurveSwing
 * measures at a point of a line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "src/systems/tile_cache.h"
#include "src/tram/traffic_curve_swing.h"
#include "src/tram/tram_traffic.h"
#include "tests/src/tram/tram_traffic_test_lines.h"
#include "tests/support/data_folder_fixture.h"

using namespace game;
using game::test::arc;
using game::test::line_through;

namespace {

using Lines = std::vector<std::shared_ptr<const TramLine>>;

// The bus network's parameters.
void bus_parameters(TramTraffic& t) {
    t.conflict_distance = 3.5;
    t.vehicle_length = 24.4;
    t.step = 2.0;
    t.zone_pad = 5.0;
    // Lanes 3 m apart fall between these two limits: clear of each other on a straight, where 2.6
    // m counts, and in conflict in a bend, where 3.5 m does.
    t.parallel_clearance = 2.6;
    t.curve_clearance = 3.5;
}

}  // namespace

TEST(TramTrafficAnalysis, ARightAngleCrossingAtWholeMetresGivesAnEightMetreClusterOnBothLines) {
    TramTraffic t;
    t.analyze({line_through({{0, 0}, {100, 0}}), line_through({{50, -50}, {50, 50}})});
    ASSERT_EQ(t.zones.size(), 2u);  // one from each line's scan
    ASSERT_EQ(t.clusters.size(), 1u);
    for (int line = 0; line < 2; ++line) {
        const TrafficSpan span = t.clusters[0].spans.at(line);
        // The crossing lies 50 m along both lines and the span reaches 4 m to either side, 2 m of
        // it zone pad: 50 - 4 = 46 and 50 + 4 = 54.
        EXPECT_DOUBLE_EQ(span.first, 46.0) << line;
        EXPECT_DOUBLE_EQ(span.second, 54.0) << line;
        ASSERT_EQ(t.clusters_by_line[static_cast<size_t>(line)].size(), 1u);
        // Each entry pairs a cluster's index in clusters with that cluster's span on this line.
        EXPECT_EQ(t.clusters_by_line[static_cast<size_t>(line)][0].first, 0);
    }
    EXPECT_TRUE(t.shared_by_line[0].empty());
    EXPECT_TRUE(t.shared_by_line[1].empty());
}

TEST(TramTrafficAnalysis, CommonTrackInTheSameDirectionIsASharedRunFromFiveMetres) {
    struct Case {
        double span;  // m between the first and the last shared sample
        size_t runs;
    };
    // Five metres is the limit and is itself long enough. With a span of 4 the lines part at x =
    // 35.5 and share the samples 31 to 35, which is no run; with 5 they part at 36.5 and share 31
    // to 36, which is one.
    for (const Case c : {Case{4.0, 0}, Case{5.0, 1}, Case{20.0, 1}}) {
        // b joins a at 45 degrees at x = 30.5, follows it, and leaves at 45 degrees half a metre
        // after the sample at 31 + span: the samples from 31 to 31 + span lie on common track.
        const double end = 31.5 + c.span;
        TramTraffic t;
        t.analyze({line_through({{0, 0}, {100, 0}}), line_through({{20.5, -10}, {30.5, 0}, {end, 0}, {end + 10, 10}})});
        ASSERT_EQ(t.shared_by_line[0].size(), c.runs) << c.span;
        ASSERT_EQ(t.shared_by_line[1].size(), c.runs) << c.span;
        ASSERT_EQ(t.shared_runs(0, 1).size(), c.runs);
        if (c.runs == 0) {
            // A line is its own first neighbour, and another line joins the list through a shared
            // run: these two touch for 4 m and still are not neighbours.
            EXPECT_EQ(t.neighbours_of(0), std::vector<int>{0});
            continue;
        }
        const SharedRun& r = t.shared_by_line[0][0];
        EXPECT_EQ(r.b, 1);
        EXPECT_DOUBLE_EQ(r.a_from, 31.0);
        EXPECT_DOUBLE_EQ(r.a_to, 31.0 + c.span);
        EXPECT_LT(r.b_from, r.b_to);
        // Distances on b count from its own start: the slanted leg from (20.5, -10) to (30.5, 0)
        // is 10 * sqrt(2) m long, and the sample at x = 31 lies half a metre past its end.
        EXPECT_NEAR(r.b_from, 10.0 * std::sqrt(2.0) + 0.5, 1e-4);
        EXPECT_NEAR(r.b_to - r.b_from, c.span, 1e-4);
        const SharedRun& back = t.shared_by_line[1][0];
        EXPECT_EQ(back.b, 0);
        EXPECT_LT(back.b_from, back.b_to);
        EXPECT_EQ(t.neighbours_of(0), (std::vector<int>{0, 1}));
        EXPECT_EQ(t.neighbours_of(1), (std::vector<int>{1, 0}));
    }
}

TEST(TramTrafficAnalysis, SingleTrackUsedBothWaysIsAConflictAndNoSharedRun) {
    TramTraffic t;
    // Same track as a shared run would have, but opposite travel, so the whole length becomes one
    // conflict.
    t.analyze({line_through({{0, 0}, {100, 0}}), line_through({{100, 0}, {0, 0}})});
    EXPECT_TRUE(t.shared_by_line[0].empty());
    EXPECT_TRUE(t.shared_by_line[1].empty());
    ASSERT_EQ(t.clusters.size(), 1u);
    for (int line = 0; line < 2; ++line) {
        // The pad is not cut off at the line's ends: 0 - 2 = -2 and 100 + 2 = 102.
        EXPECT_DOUBLE_EQ(t.clusters[0].spans.at(line).first, -2.0);
        EXPECT_DOUBLE_EQ(t.clusters[0].spans.at(line).second, 102.0);
    }
}

TEST(TramTrafficAnalysis, ParallelTracksConflictOnlyWhenCloserThanAVehicleIsWide) {
    struct Case {
        double apart;
        bool conflict;
    };
    for (const Case c : {Case{2.0, true}, Case{2.5, true}, Case{3.0, false}}) {
        TramTraffic t;
        t.analyze({line_through({{0, 0}, {100, 0}}), line_through({{0, c.apart}, {100, c.apart}})});
        EXPECT_EQ(!t.zones.empty(), c.conflict) << c.apart;
        if (c.conflict) {
            ASSERT_EQ(t.clusters.size(), 1u);
            EXPECT_DOUBLE_EQ(t.clusters[0].spans.at(0).first, -2.0);
            EXPECT_DOUBLE_EQ(t.clusters[0].spans.at(0).second, 102.0);
        }
    }
}

TEST(TramTrafficAnalysis, BusLanesThreeMetresApartConflictOnlyInABend) {
    const auto lane = [](double r, bool bend) {
        std::vector<glm::dvec2> corners{{r, -60.0}, {r, 0.0}};
        if (bend) {
            for (const glm::dvec2 p : arc({0, 0}, r, 0.0, std::numbers::pi / 2)) corners.push_back(p);
            corners.emplace_back(-60.0, r);
        }
        return line_through(corners);
    };
    for (const bool bend : {false, true}) {
        TramTraffic t;
        bus_parameters(t);
        // Both lanes turn about the same centre, so they stay 3 m apart through the straights and
        // the bend, and only the curvature differs between the two cases.
        t.analyze({lane(30.0, bend), lane(33.0, bend)});
        EXPECT_EQ(!t.zones.empty(), bend);
        // Without a bend there are no zones and this loop checks nothing; the expectation above
        // covers that case.
        for (const ConflictZone& z : t.zones) {
            // The bend starts 60 m along the inner lane; its zones lie past the straight.
            EXPECT_GT(z.spans.at(0).second, 60.0);
            EXPECT_GT(z.spans.at(0).first, 45.0);
        }
    }
}

TEST(TramTrafficAnalysis, ABusBesideATramInTheSameDirectionGivesNoZoneButCrossingItDoes) {
    // 1 m and 2 m are below the parallel clearance of 2.6 m, yet no zone may appear while the tram
    // has priority and runs the same way.
    for (const double apart : {1.0, 2.0, 3.0}) {
        TramTraffic t;
        bus_parameters(t);
        t.priority = {1};
        t.analyze({line_through({{0, apart}, {100, apart}}), line_through({{0, 0}, {100, 0}})});
        EXPECT_TRUE(t.zones.empty()) << apart;
    }
    TramTraffic against;
    bus_parameters(against);
    against.priority = {1};
    // The same 2 m offset as in the loop above; only the bus's direction is turned round.
    against.analyze({line_through({{100, 2}, {0, 2}}), line_through({{0, 0}, {100, 0}})});
    EXPECT_FALSE(against.zones.empty());  // the bus runs against the tram: they conflict

    TramTraffic crossing;
    bus_parameters(crossing);
    crossing.priority = {1};
    crossing.analyze({line_through({{50, -50}, {50, 50}}), line_through({{0, 0}, {100, 0}})});
    EXPECT_EQ(crossing.zones.size(), 2u);
    EXPECT_EQ(crossing.clusters.size(), 1u);

    TramTraffic trams_only;  // two priority lines are never compared
    bus_parameters(trams_only);
    // The geometry is that of the crossing above, so the missing zones come from the priority of
    // both lines alone.
    trams_only.priority = {0, 1};
    trams_only.analyze({line_through({{50, -50}, {50, 50}}), line_through({{0, 0}, {100, 0}})});
    EXPECT_TRUE(trams_only.zones.empty());
}

TEST(TramTrafficAnalysis, ZonesWithinTheClusterGapOfEachOtherMergeIntoOneCluster) {
    struct Case {
        double apart;  // m between the zone spans on the first line
        size_t clusters;
    };
    // The gap runs from the end of one span to the start of the next, and 50 m still merges. With
    // 50, x2 is 158 and the spans are 96 to 104 and 154 to 162, giving one cluster from 96 to 162;
    // with 51 the second starts at 155 and stays apart.
    for (const Case c : {Case{40.0, 1}, Case{50.0, 1}, Case{51.0, 2}}) {
        // Two lines cross the first at right angles; each crossing spans 8 m of it.
        const double x2 = 100.0 + 8.0 + c.apart;
        TramTraffic t;
        t.analyze({line_through({{0, 0}, {300, 0}}), line_through({{100, -50}, {100, 50}}),
                   line_through({{x2, -50}, {x2, 50}})});
        ASSERT_EQ(t.zones.size(), 4u);
        ASSERT_EQ(t.clusters.size(), c.clusters) << c.apart;
        EXPECT_EQ(t.clusters_by_line[0].size(), c.clusters);
        if (c.clusters == 1) {
            EXPECT_DOUBLE_EQ(t.clusters[0].spans.at(0).first, 96.0);
            EXPECT_DOUBLE_EQ(t.clusters[0].spans.at(0).second, x2 + 4.0);
            EXPECT_EQ(t.clusters[0].spans.size(), 3u);
        } else {
            // A line's clusters are listed in the order a vehicle travelling along it meets them.
            EXPECT_LT(t.clusters_by_line[0][0].second.first, t.clusters_by_line[0][1].second.first);
        }
    }
}

// Lines 1 and 2 cross line 0 at right angles 30 m apart and never meet each other. Through a
// line whose vehicles wait, the two crossings are one cluster; through a priority line they are
// two, for a vehicle waiting at one crossing has no reason to wait for the other.
TEST(TramTrafficAnalysis, ZonesChainOnlyThroughALineWhoseVehiclesWait) {
    struct Case {
        const char* what;
        std::set<int> priority;
        size_t clusters;
        std::vector<std::pair<int, int>> meetings;  // of the first cluster
        size_t yields;                              // zones with a priority line, both scans of each pair
    };
    const Case cases[] = {
        {"no priority line", {}, 1, {{0, 1}, {0, 2}}, 0},
        {"the crossed line has priority", {0}, 2, {}, 4},
        {"one crossing line has priority", {1}, 1, {{0, 2}}, 2},
    };
    for (const Case& c : cases) {
        TramTraffic t;
        t.priority = c.priority;
        t.analyze({line_through({{0, 0}, {300, 0}}), line_through({{100, -50}, {100, 50}}), line_through({{130, -50}, {130, 50}})});
        ASSERT_EQ(t.clusters.size(), c.clusters) << c.what;
        // The set drops a pair recorded more than once and sorts the rest, so the comparison does
        // not depend on scan order.
        std::set<std::pair<int, int>> met;
        for (const Meeting& m : t.clusters[0].meetings) met.emplace(m.a, m.b);
        const std::vector<std::pair<int, int>> pairs(met.begin(), met.end());
        EXPECT_EQ(pairs, c.meetings) << c.what;
        size_t yields = 0;
        for (const JunctionCluster& cluster : t.clusters) yields += cluster.yields.size();
        EXPECT_EQ(yields, c.yields) << c.what;
    }
}

TEST(TramTrafficAnalysis, ThreeLinesMeetingAtOnePointGiveOneClusterOnAllThree) {
    Lines lines;
    for (int k = 0; k < 3; ++k) {
        // Directions at 0, 60 and 120 degrees, all through the origin 80 m along each line. Three
        // pairs scanned from both sides give six zones.
        const double a = k * std::numbers::pi / 3.0;
        const glm::dvec2 d(std::cos(a), std::sin(a));
        lines.push_back(line_through({d * -80.0, d * 80.0}));
    }
    TramTraffic t;
    t.analyze(lines);
    EXPECT_EQ(t.zones.size(), 6u);
    ASSERT_EQ(t.clusters.size(), 1u);
    EXPECT_EQ(t.clusters[0].spans.size(), 3u);
    for (size_t line = 0; line < 3; ++line) ASSERT_EQ(t.clusters_by_line[line].size(), 1u);
}

TEST(TramTrafficAnalysis, LinesWithoutSegmentsAndUnknownLinesHaveNothing) {
    TramTraffic t;
    // A single point has no segment to scan, so it makes no zone although it lies right on line a.
    // It still keeps its index and an empty cluster list, so that results stay aligned with the
    // input.
    auto lone = std::make_shared<TramLine>();
    lone->points = {{50, 0, 0}};
    lone->distances = {0.0f};
    const auto a = line_through({{0, 0}, {100, 0}});
    t.analyze({a, lone});
    EXPECT_TRUE(t.zones.empty());
    EXPECT_EQ(t.index_of(a.get()), 0);
    EXPECT_EQ(t.index_of(lone.get()), 1);
    const auto other = line_through({{0, 0}, {10, 0}});
    // Lines are looked up by identity, and -1 stands for a line that was not analysed. shared_runs
    // takes such an index, or one past the end, and returns nothing.
    EXPECT_EQ(t.index_of(other.get()), -1);
    EXPECT_TRUE(t.shared_runs(-1, 0).empty());
    EXPECT_TRUE(t.shared_runs(0, 5).empty());
    ASSERT_EQ(t.clusters_by_line.size(), 2u);
    EXPECT_TRUE(t.clusters_by_line[1].empty());
}

TEST(TrafficCurveSwing, TurnIsMeasuredSixMetresEitherSideOfThePoint) {
    // A right-angle corner at 50 m, and a hairpin at 50 m.
    const auto corner = line_through({{0, 0}, {50, 0}, {50, 50}});
    const auto hairpin = line_through({{0, 0}, {50, 0}, {50, 1}, {0, 1}});
    struct Case {
        // A plain pointer: corner and hairpin above own the lines and must outlive the cases.
        const TramLine* line;
        double s;
        double turn;
    };
    const double half_pi = std::numbers::pi / 2.0;
    // The turn compares the directions 6 m before and after s. At 44.5 the window ends at 50.5,
    // past the corner, and sees the full right angle; at 43.5 it ends at 49.5 and sees none.
    // Positions off either end of the line give no turn.
    for (const Case c : {Case{corner.get(), 50.0, half_pi}, Case{corner.get(), 44.5, half_pi},
                         Case{corner.get(), 43.5, 0.0}, Case{corner.get(), 56.5, 0.0}, Case{corner.get(), -20.0, 0.0},
                         Case{corner.get(), 500.0, 0.0}, Case{hairpin.get(), 50.5, std::numbers::pi}}) {
        EXPECT_NEAR(TrafficCurveSwing::turn(*c.line, c.s), c.turn, 1e-6) << c.s;
        // The swing is 1.5 m per radian, at most 6 m: about 2.36 m for the right angle and 4.71 m
        // for the hairpin.
        EXPECT_NEAR(TrafficCurveSwing::of(*c.line, c.s), std::min(6.0, 1.5 * c.turn), 1e-6) << c.s;
    }
}
