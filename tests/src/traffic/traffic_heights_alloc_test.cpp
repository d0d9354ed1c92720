// Road heights are sampled while the traffic ticks: storing an edge's samples the first time a
// car asks must not allocate.
#include <gtest/gtest.h>

#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/traffic_fixture.h"
#include "tests/support/allocation_counter.h"

namespace game {
namespace {

using TrafficHeightsAllocTest = TrafficTest;

TEST_F(TrafficHeightsAllocTest, StoringAnEdgesHeightsAllocatesNothing) {
    Town town;
    start(town.file);
    sim->set_height_source([](glm::vec2 p, bool) { return 0.01F * p.x; });
    const long before = test_support::allocation_count();
    for (int e = 0; e < graph->edge_count(); ++e) (void)sim->edge_height(e, 1.0F);
    EXPECT_EQ(test_support::allocation_count() - before, 0);
    for (int e = 0; e < graph->edge_count(); ++e) {
        ASSERT_EQ(graph->e_heights(e).size(), static_cast<size_t>(RoadGraph::height_samples(graph->e_length(e), TrafficSim::HEIGHT_STEP)));
    }
    // Stored once: what was stored is what is read back.
    const int e = edge({-100, 0}, {0, 0});
    EXPECT_NEAR(sim->edge_height(e, 0.0F), 0.01F * graph->e_point(e, 0.0F).x, 1e-4F);
}

}  // namespace
}  // namespace game
