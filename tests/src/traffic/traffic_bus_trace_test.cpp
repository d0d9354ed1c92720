/*
 * Feeds the bus trace a made-up bus network and a traffic sim, and reads back the report lines
 * through a log sink. The first three tests call the trace directly with a clock of their own; the
 * last goes through the traffic node's tick, with the network placed in the scene tree. A trace
 * carries its overlap count, the last holders and the last intrusion count from one pass to the
 * next, so independent cases each take a new trace, while tests of limits and changes keep one.
 */
#include "src/traffic/traffic_bus_trace.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "src/traffic/traffic_cars.h"
#include "tests/src/traffic/fake_bus_network.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

// Report lines written during a test.
class TrafficBusTraceTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        // Report lines are told from ordinary log lines by the stdout flag; the view is copied,
        // since the lines are read after the call.
        engine::log::set_sink([this](engine::log::Level, bool to_stdout, std::string_view line) {
            if (to_stdout) lines.emplace_back(line);
        });
        town.emplace();
        start(town->file);
    }
    void TearDown() override {
        // The sink points at this fixture, so it has to go before the fixture does.
        engine::log::clear_sink();
        TrafficTest::TearDown();
    }
    // The network owns the bus through a pointer, so the reference stays good when more buses are
    // added.
    FakeBus& add_bus(FakeBusNetwork& net, const char* name, float x, float z) {
        net.buses_.push_back(std::make_unique<FakeBus>(name, x, z));
        return *net.buses_.back();
    }

    // Optional so that the town is built in SetUp, after the base class's own, and not along with
    // the fixture.
    std::optional<Town> town;
    std::vector<std::string> lines;
};

TEST_F(TrafficBusTraceTest, BusesOverlapOnlyWhenTheirShrunkBodiesMeetNearby) {
    struct Case {
        const char* what;
        float x, z;  // the second bus's centre; the first is at the origin
        bool parked;
        bool overlap;
    };
    const Case cases[] = {
        {"0.4 m into each other end to end", 11.6F, 0.0F, false, true},
        {"0.2 m: less than the two shrinks", 11.8F, 0.0F, false, false},
        {"side by side, 0.5 m into each other", 0.0F, 2.0F, false, true},
        {"the same place but parked", 0.0F, 0.0F, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FakeBusNetwork net;
        add_bus(net, "Bus_1", 0.0F, 0.0F);
        add_bus(net, "Bus_2", k.x, k.z).parked_ = k.parked;
        TrafficBusTrace trace;
        trace.trace(net, *sim, 1.0);
        EXPECT_EQ(trace.overlaps(), k.overlap ? 1 : 0);
    }
    // Turned a quarter turn, a body reaches across another.
    const Footprint long_one{{0.0F, 0.0F}, {1.0F, 0.0F}, 6.0F, 1.25F};
    // The turned body covers x 3.75 to 6.25 and z -4 to 8, across the first one, which ends at x 6
    // and z 1.25. With its centre at z 8 it begins at z 2, 0.75 m clear.
    EXPECT_TRUE(TrafficBusTrace::intersects(long_one, {{5.0F, 2.0F}, {0.0F, 1.0F}, 6.0F, 1.25F}));
    EXPECT_FALSE(TrafficBusTrace::intersects(long_one, {{5.0F, 8.0F}, {0.0F, 1.0F}, 6.0F, 1.25F}));
}

TEST_F(TrafficBusTraceTest, AnOverlapIsReportedWithTheBusesAndTheCarsAroundThemThreeTimesAtMost) {
    FakeBusNetwork net;
    add_bus(net, "Bus_1", -80.0F, 0.0F);
    add_bus(net, "Bus_2", -69.0F, 0.0F);
    TrafficCar& near = car_on({-100, 0}, {0, 0}, 50.0F, 2.0F);  // beside the buses
    car_on({0, -100}, {0, 0}, 10.0F, 2.0F);                      // far from them
    TrafficBusTrace trace;
    trace.trace(net, *sim, 12.5);
    // A heading, then three lines for each bus: its state, what it waits for and the near car,
    // which is listed under both. The far car would add to the count.
    ASSERT_EQ(lines.size(), 7U);
    EXPECT_EQ(lines[0], "TRACEBUS recouvrement 1 à 12.50 s (horloge des voitures 0.00 s)");
    EXPECT_EQ(lines[1],
              "TRACEBUS bus Bus_1 ligne C5 aller tête 120.0 queue 108.0 v 4.50 état RUNNING libre devant 12.0 (bus/signaux 7.0) "
              "avant (-80.0, 0.0, 0.0)");
    EXPECT_EQ(lines[2], "TRACEBUS   attend Bus_1");
    EXPECT_EQ(lines[3].rfind("TRACEBUS   voiture " + sim->describe(near) + " v 2.00 acc 0.00 freine false en (", 0), 0U) << lines[3];
    EXPECT_EQ(lines[4].rfind("TRACEBUS bus Bus_2 ", 0), 0U);
    EXPECT_EQ(lines[5], "TRACEBUS   attend Bus_2");
    EXPECT_EQ(lines[6].rfind("TRACEBUS   voiture ", 0), 0U);
    // The second and third reports use up the allowance, so the fourth pass is silent although the
    // buses still overlap.
    trace.trace(net, *sim, 12.6);
    trace.trace(net, *sim, 12.7);
    EXPECT_TRUE(trace.done());
    lines.clear();
    trace.trace(net, *sim, 12.8);
    EXPECT_TRUE(lines.empty());
}

// The buses stand 100 m apart, so no overlap report mixes with the holder lines.
TEST_F(TrafficBusTraceTest, HolderChangesAreReportedWhenTwoBusesAreInvolved) {
    FakeBusNetwork net;
    const FakeBus& a = add_bus(net, "Bus_1", 0.0F, 0.0F);
    const FakeBus& b = add_bus(net, "Bus_2", 100.0F, 0.0F);
    auto& cluster = net.junctions_.clusters_.emplace_back();
    TrafficBusTrace trace;
    struct Step {
        std::vector<const GuidedVehicle*> holders;
        int intrusions;
        std::vector<std::string> expect;
    };
    const std::string holder_a = "TRACEBUS   Bus_1 tête 120.0 queue 108.0 zone (100.0, 130.0) v 4.50 état RUNNING libre 12.0";
    const std::string holder_b = "TRACEBUS   Bus_2 tête 120.0 queue 108.0 zone (100.0, 130.0) v 4.50 état RUNNING libre 12.0";
    // A change is told when two buses held the junction before or after it: going from two to one
    // is reported, from one to none is not. The heading is followed by a line for each present
    // holder, so the fourth step describes Bus_2 alone.
    const Step steps[] = {
        {{&a}, 0, {}},  // one holder after none: nothing to say
        {{&a, &b}, 1,
         {"TRACEBUS intrusions 0 -> 1 à 2.00 s", "TRACEBUS carrefour 0 titulaires [Bus_1] -> [Bus_1, Bus_2] à 2.00 s", holder_a,
          holder_b}},
        {{&a, &b}, 1, {}},  // unchanged
        {{&b}, 1, {"TRACEBUS carrefour 0 titulaires [Bus_1, Bus_2] -> [Bus_2] à 4.00 s", holder_b}},
        {{}, 1, {}},
    };
    // Starts at 1 and gains 1 a step, which gives the 2.00 s and 4.00 s in the expected lines of
    // the second and fourth steps.
    double now = 1.0;
    for (const Step& s : steps) {
        SCOPED_TRACE(now);
        cluster = s.holders;
        net.junctions_.intrusions_ = s.intrusions;
        lines.clear();
        trace.trace(net, *sim, now);
        EXPECT_EQ(lines, s.expect);
        now += 1.0;
    }
}

// The traffic node runs the trace after its tick only with the option, and only when the bus
// network is there.
TEST_F(TrafficBusTraceTest, TheTrafficNodeTracesOnlyWithTheOptionAndTheNetwork) {
    engine::physics::PhysicsWorld world;
    engine::World3D::install(nullptr, &world);
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        // Set before the node is made, so the option is in place whether it is read then or at the
        // tick.
        engine::os::UserArgs::set_current(engine::os::UserArgs(option ? std::vector<std::string>{"--trace-bus"} : std::vector<std::string>{}));
        engine::SceneTree tree;
        auto* node = tree.root()->add(std::make_unique<TrafficCars>());
        node->adopt_sim(graph, std::make_unique<TrafficRoutedSim>(graph, nullptr, 1));
        lines.clear();
        node->tick(TICK, glm::vec3(0.0F), nullptr);
        EXPECT_TRUE(lines.empty());  // no bus network yet
        auto* net = tree.root()->add(std::make_unique<FakeBusNetwork>());
        add_bus(*net, "Bus_1", 0.0F, 0.0F);
        // 11 m between centres puts the 12 m bodies 1 m into each other, an overlap in both
        // rounds; just the option decides whether it is reported.
        add_bus(*net, "Bus_2", 11.0F, 0.0F);
        node->tick(TICK, glm::vec3(0.0F), nullptr);
        EXPECT_EQ(!lines.empty() && lines[0].rfind("TRACEBUS recouvrement 1 à ", 0) == 0, option);
    }
    // The arguments and the installed world are global: both are reset for later tests, and the
    // world before the local object it points to is destroyed.
    engine::os::UserArgs::set_current({});
    engine::World3D::install(nullptr, nullptr);
}

}  // namespace
}  // namespace game
