/*
 * Checks how signalled junctions are grouped under controllers and which light each entry shows
 * over time. A test describes roads in a RoadFile, turns them into a graph, and has the signals
 * built from that graph before asking for phases or lights. An entry's light depends on its phase
 * and on the time shifted by its controller's offset, so tests either cancel the offset or compare
 * entries that share it. The cycle table needs no graph, as it goes straight to the static
 * function.
 */
#include "src/traffic/traffic_signals.h"

#include <cmath>

#include "tests/src/traffic/road_fixture.h"

namespace game {
namespace {

using Light = TrafficSignals::Light;

class TrafficSignalsTest : public RoadTest {
protected:
    // Signalled crossroads whose centres lie at the given x, each with a north-south main road.
    RoadFile crossroads_at(std::initializer_list<double> xs) {
        RoadFile f;
        for (double x : xs) {
            // The junctions get no road between them, so only their distance can bring them under
            // one controller.
            const int c = f.node(x, 0);
            f.row({.a = f.node(x, -100), .b = c, .rank = 3, .ctl_b = 1});
            f.row({.a = f.node(x, 100), .b = c, .rank = 3, .ctl_b = 1});
        }
        return f;
    }
    TrafficSignals signals;
};

TEST_F(TrafficSignalsTest, TheCycleTable) {
    struct Case {
        int phase;
        double t;
        Light light;
    };
    // Phase 0 is green from 0 to 26 and amber to 29; phase 1 is green from 31 to 51 and amber to
    // 54. Both are red from 29 to 31 and from 54 to 56. Samples at 25.9 and 26.0 pin the change to
    // the start of amber.
    for (const Case c : {Case{0, 0.0, Light::GREEN}, Case{0, 25.9, Light::GREEN}, Case{0, 26.0, Light::AMBER},
                         Case{0, 29.0, Light::RED}, Case{0, 29.5, Light::RED}, Case{1, 29.5, Light::RED},
                         Case{1, 31.0, Light::GREEN}, Case{1, 50.9, Light::GREEN}, Case{1, 51.0, Light::AMBER},
                         Case{1, 54.0, Light::RED}, Case{0, 55.9, Light::RED}}) {
        EXPECT_EQ(TrafficSignals::light_at(c.phase, c.t), c.light) << "phase " << c.phase << " at " << c.t;
    }
    EXPECT_DOUBLE_EQ(TrafficSignals::CYCLE, 56.0);
}

TEST_F(TrafficSignalsTest, TheCrossroadsRunsTheMainRoadInPhaseZero) {
    Town town;
    graph = build(town.file);
    signals.build(*graph);
    ASSERT_EQ(signals.controllers().size(), 1U);
    const auto& ctl = signals.controllers()[0];
    EXPECT_EQ(ctl.nodes, std::vector<int>{at(0, 0)});
    EXPECT_EQ(graph->node_controller(at(0, 0)), 0);
    EXPECT_EQ(graph->node_controller(at(0, -100)), -1);
    EXPECT_GE(ctl.offset, 0.0);
    EXPECT_LT(ctl.offset, 56.0);

    const int nc = edge({0, -100}, {0, 0}), sc = edge({0, 100}, {0, 0});
    const int wc = edge({-100, 0}, {0, 0}), ec = edge({100, 0}, {0, 0});
    EXPECT_EQ(signals.phase_of(nc), 0);
    EXPECT_EQ(signals.phase_of(sc), 0);
    EXPECT_EQ(signals.phase_of(wc), 1);
    EXPECT_EQ(signals.phase_of(ec), 1);
    EXPECT_EQ(signals.phase_of(edge({0, 0}, {0, -100})), -1);

    // In controller time: t = time + offset.
    const double t0 = 56.0 - ctl.offset;
    // At t0 the controller's time is 56, a whole cycle, so the number added to t0 is the place in
    // the cycle whatever the offset.
    EXPECT_EQ(signals.light(nc, t0 + 1.0), Light::GREEN);
    EXPECT_EQ(signals.light(wc, t0 + 1.0), Light::RED);
    EXPECT_EQ(signals.light(wc, t0 + 32.0), Light::GREEN);
    EXPECT_EQ(signals.light(nc, t0 + 29.5), Light::RED);
    EXPECT_EQ(signals.light(wc, t0 + 29.5), Light::RED);
    EXPECT_NEAR(signals.time_to_change(nc, t0), 26.0, 1e-9);
    // An edge leaving the junction has phase -1: it reads green, with a full cycle as its time to
    // change.
    EXPECT_DOUBLE_EQ(signals.time_to_change(edge({0, 0}, {0, -100}), 3.0), 56.0);
    EXPECT_EQ(signals.light(edge({0, 0}, {0, -100}), 3.0), Light::GREEN);

    // The same graph, the same offsets.
    TrafficSignals again;
    again.build(*build(town.file));
    EXPECT_DOUBLE_EQ(again.controllers()[0].offset, ctl.offset);
}

TEST_F(TrafficSignalsTest, JunctionsCloserThanThirtyMetresShareAController) {
    struct Case {
        const char* what;
        std::initializer_list<double> xs;
        size_t controllers;
    };
    // In the chain the outer junctions are 50 m apart, yet the middle one, 25 m from each, joins
    // all three.
    for (const Case& c : {Case{"25 m", {0, 25}, 1}, Case{"en chaîne", {0, 25, 50}, 1}, Case{"35 m", {0, 35}, 2}}) {
        SCOPED_TRACE(c.what);
        graph = build(crossroads_at(c.xs));
        // The same object is rebuilt for each case, so the exact counts also require that earlier
        // controllers are dropped.
        signals.build(*graph);
        EXPECT_EQ(signals.controllers().size(), c.controllers);
    }
    graph = build(crossroads_at({0, 25}));
    signals.build(*graph);
    // Entries of both junctions switch together.
    const int a = edge({0, -100}, {0, 0}), b = edge({25, -100}, {25, 0});
    for (double t = 0.0; t < 56.0; t += 0.5) ASSERT_EQ(signals.light(a, t), signals.light(b, t)) << t;
}

TEST_F(TrafficSignalsTest, EntriesUpToFortyFiveDegreesFromTheMainOneArePhaseZero) {
    RoadFile f;
    const int c = f.node(0, 0);
    f.row({.a = f.node(0, -100), .b = c, .fwd = 1, .bwd = 0, .rank = 4, .ctl_b = 1});
    for (double deg : {45.0, 46.0}) {
        const double r = deg * M_PI / 180.0;
        // One-way rows give one edge each, so edge ids 0, 1 and 2 below follow row order: main, 45
        // and 46 degrees.
        f.row({.a = f.node(-100 * std::sin(r), -100 * std::cos(r)), .b = c, .fwd = 1, .bwd = 0, .ctl_b = 1});
    }
    graph = build(f);
    signals.build(*graph);
    EXPECT_EQ(signals.phase_of(0), 0);
    EXPECT_EQ(signals.phase_of(1), 0);
    EXPECT_EQ(signals.phase_of(2), 1);
}

}  // namespace
}  // namespace game
