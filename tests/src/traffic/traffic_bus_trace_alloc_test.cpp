// With "--trace-bus" the trace runs after every traffic tick: a pass in which nothing changed
// must not allocate. This program counts every operator new made during one.

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/traffic/road_graph.h"
#include "src/traffic/traffic_bus_trace.h"
#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/fake_bus_network.h"
#include "tests/support/allocation_counter.h"

namespace game {
namespace {

TEST(TrafficBusTraceAllocation, APassWithNothingNewAllocatesNothing) {
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    engine::SceneTree tree;
    auto* net = tree.root()->add(std::make_unique<FakeBusNetwork>());
    for (const float x : {0.0F, 30.0F, 200.0F}) net->buses_.push_back(std::make_unique<FakeBus>("Bus", x, 0.0F));
    net->junctions_.clusters_ = {{net->buses_[0].get(), net->buses_[1].get()}, {net->buses_[2].get()}};
    net->junctions_.intrusions_ = 2;
    TrafficSim sim(std::make_shared<RoadGraph>());
    TrafficBusTrace trace;
    trace.after_tick(&tree, sim);  // the holders and the intrusion count are new once
    trace.after_tick(&tree, sim);

    const long before = test_support::allocation_count();
    trace.after_tick(&tree, sim);
    EXPECT_EQ(test_support::allocation_count(), before);
    EXPECT_EQ(trace.overlaps(), 0);
    engine::log::clear_sink();
}

}  // namespace
}  // namespace game
