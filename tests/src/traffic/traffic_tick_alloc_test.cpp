// Ticks of a traffic grown for its fleet allocate nothing, even the first time an edge holds a
// longer queue than ever and the untangler first analyses a jam: once in a while on the demo
// city, that was one allocation in a warm frame.
#include <gtest/gtest.h>

#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/traffic_fixture.h"
#include "tests/support/allocation_counter.h"

namespace game {
namespace {

using TrafficTickAllocTest = TrafficTest;

TEST_F(TrafficTickAllocTest, AQueueLongerThanAnyBeforeAndItsJamAllocateNothing) {
    // A one-way street from the west into a junction at (0, 0), whose only way on is a 100 m dead
    // end; a side street from the south comes in too, so that (0, 0) is a real junction.
    RoadFile f;
    const int w = f.node(-150, 0), b = f.node(0, 0);
    f.row({.a = w, .b = b, .bwd = 0});
    f.row({.a = b, .b = f.node(100, 0), .bwd = 0});
    f.row({.a = f.node(0, 60), .b = b, .bwd = 0});
    start(f);
    sim->set_height_source([](glm::vec2, bool) { return 0.0F; });
    sim->reserve_fleet(40);
    constexpr int CARS = 10;
    const int approach = edge({-150, 0}, {0, 0});
    for (int k = 0; k < CARS; ++k) sim->update_pose(sim->add_car(approach, graph->e_start_at(approach) + 5.0F + 12.0F * k, 0, 8.0F, 1));
    const int dead_end = graph->m_to(graph->e_moves(approach)[0]);
    // Every car in sight: the untangler analyses the jam and removes nobody.
    const TrafficSim::HiddenTest in_sight = [](glm::vec3) { return false; };

    const long before = test_support::allocation_count();
    run(200.0, [&] { (void)sim->despawn_far(cam, in_sight); });
    const long allocations = test_support::allocation_count() - before;

    EXPECT_EQ(sim->on_edge(dead_end).size(), static_cast<size_t>(CARS)) << "every car queued in the dead end";
    int stuck = 0;
    for (const int slot : sim->cars()) stuck += sim->slot(slot).stuck > TrafficUntangle::AFTER ? 1 : 0;
    EXPECT_EQ(stuck, CARS) << "the whole queue stood long enough to be analysed";
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace game
