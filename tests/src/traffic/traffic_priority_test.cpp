// The guided networks as road traffic takes them: a tram network and a bus network side by side
// over the test town's dead-end street E-D, lines numbered across them, crossings attached, the
// tram network's slow-down planned from its crossings, and vehicles read live.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "src/systems/tram_line.h"
#include "src/traffic/traffic_priority.h"
#include "tests/src/traffic/traffic_fixture.h"
#include "tests/support/guided_vehicle_stand_in.h"

namespace game {
namespace {

// A network node with one straight line north to south at x, 50 m of it north of the street.
class NetworkStandIn final : public engine::Node, public PriorityNetwork {
public:
    NetworkStandIn(bool tram, float x) : Node(tram ? "TramNetwork" : "BusNetwork"), tram_(tram) {
        auto line = std::make_shared<TramLine>();
        line->points = {{x, 0.0F, -50.0F}, {x, 0.0F, 50.0F}};
        line->distances = {0.0F, 100.0F};
        lines.push_back(line);
    }

    std::vector<std::shared_ptr<TramLine>> lines;
    PriorityVehiclesStandIn fleet;
    RoadCrossingDistances planned;  // what the planner was given
    int applied = 0;                // plans installed

    [[nodiscard]] bool tram_lines() const override { return tram_; }
    [[nodiscard]] std::vector<std::shared_ptr<const TramLine>> priority_lines() const override { return {lines.begin(), lines.end()}; }
    [[nodiscard]] int priority_count() const override { return fleet.priority_count(); }
    [[nodiscard]] const GuidedVehicle* priority_vehicle(int i) const override { return fleet.priority_vehicle(i); }
    [[nodiscard]] RoadCrossingPlanner road_crossing_planner() const override {
        if (!tram_) return {};
        auto* self = const_cast<NetworkStandIn*>(this);
        return [self](const RoadCrossingDistances& d) {
            self->planned = d;
            return std::make_shared<RoadCrossingPlan>();
        };
    }
    void apply_road_crossing_plan(RoadCrossingPlan& /*plan*/) override { ++applied; }

private:
    bool tram_;
};

class TrafficPriorityTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        Town town;
        graph = build(town.file);
        e = edge({100, 0}, {200, 0});
    }
    // The edge's guided-line crossing of line `line`, m along the edge.
    [[nodiscard]] float crossing_of(int line) const {
        for (const CrossingEntry& cr : graph->e_crossings(e)) {
            if (cr.kind == CrossingKind::LINE && cr.line == line) return cr.at;
        }
        return -1.0F;
    }
    TrafficSim::Car& car_at(float s) {
        TrafficSim::Car& c = sim->add_car(e, s, 0, 8.0F, 1);
        sim->update_pose(c);
        return c;
    }
    int e = -1;
};

TEST_F(TrafficPriorityTest, LinesAreNumberedAcrossTheNetworksAndABusClaimsOnlyItsOwnRouteCrossing) {
    NetworkStandIn trams(true, 130.0F), buses(false, 170.0F);
    TrafficPriority priority;
    priority.add(trams);
    priority.add(buses);
    ASSERT_EQ(priority.line_count(), 2);
    // Each line crosses both directions of the street.
    EXPECT_EQ(priority.attach(*graph), 4);
    const float tram_at = crossing_of(0), bus_at = crossing_of(1);
    ASSERT_GT(tram_at, 0.0F);
    ASSERT_GT(bus_at, tram_at);
    for (const CrossingEntry& cr : graph->e_crossings(e)) {
        if (cr.kind == CrossingKind::LINE) {
            EXPECT_EQ(cr.tram, cr.line == 0);
        }
    }
    // Only the tram line is slowed down, around the two crossings 50 m along it.
    ASSERT_EQ(trams.planned.size(), 1U);
    ASSERT_EQ(trams.planned.count(trams.lines[0].get()), 1U);
    for (const double s : trams.planned[trams.lines[0].get()]) EXPECT_NEAR(s, 50.0, 0.01);
    sim = std::make_unique<TrafficSim>(graph);
    priority.install(*sim);
    EXPECT_EQ(trams.applied, 1);
    // A bus 25 m before its crossing (on the bus network's first route, the second line of the
    // graph); no tram runs. A car driving east passes the tram line and stops for the bus.
    auto bus = buses.fleet.add(0);
    bus->head = 25.0;
    bus->speed_now = 5.0;
    TrafficSim::Car& c = car_at(tram_at - 15.0F);
    run(12.0, [&] { ASSERT_LE(c.s, bus_at - TrafficSim::CROSSING_SETBACK + 0.01F); });
    EXPECT_GT(c.s, tram_at + 5.0F);
    EXPECT_LT(c.v, TrafficSim::STOPPED);
    bus->head = 90.0;  // its rear is 10 m past the crossing
    run(8.0);
    EXPECT_GT(c.s, bus_at + 5.0F);
}

TEST_F(TrafficPriorityTest, ATramTheNetworkAddsLaterIsSeenAndANetworkThatLeavesIsForgotten) {
    auto trams = std::make_unique<NetworkStandIn>(true, 130.0F);
    TrafficPriority priority;
    priority.add(*trams);
    ASSERT_EQ(priority.attach(*graph), 2);
    sim = std::make_unique<TrafficSim>(graph);
    priority.install(*sim);  // no tram yet
    const float at = crossing_of(0);
    TrafficSim::Car& c = car_at(at - 60.0F);
    run(1.0);
    // A tram comes into service 40 m before the crossing: the car stops at the line.
    auto tram = trams->fleet.add(0);
    tram->head = 10.0;
    tram->speed_now = 8.0;
    run(10.0, [&] {
        priority.watch(*sim);
        ASSERT_LE(c.s, at - TrafficSim::CROSSING_SETBACK + 0.01F);
    });
    EXPECT_LT(c.v, TrafficSim::STOPPED);
    // The network goes with its tram (the stand-in's vehicle stays, still on the crossing's
    // reach): the next tick forgets it and the car drives on.
    trams.reset();
    run(8.0, [&] { priority.watch(*sim); });
    EXPECT_GT(c.s, at + 5.0F);
}

// Two sections of 10 m along +x, centred at x = 5 and x = 15.
class TwoSectionTram final : public GuidedVehicle {
public:
    bool out = false;
    [[nodiscard]] int line() const override { return 0; }
    [[nodiscard]] bool parked() const override { return out; }
    [[nodiscard]] double head_distance() const override { return 20.0; }
    [[nodiscard]] double tail_distance() const override { return 0.0; }
    [[nodiscard]] double speed() const override { return 0.0; }
    [[nodiscard]] bool is_stopped_at_platform() const override { return false; }
    [[nodiscard]] int part_count() const override { return 2; }
    [[nodiscard]] engine::Transform3D part_transform(int i) const override {
        engine::Transform3D xf;
        xf.basis = glm::mat3(glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(2, 0, 0));  // z along +x, scaled
        xf.origin = {5.0F + 10.0F * static_cast<float>(i), 0.0F, 0.0F};
        return xf;
    }
    [[nodiscard]] float part_length(int /*i*/) const override { return 10.0F; }
};

class SectionedNetwork final : public engine::Node, public PriorityNetwork {
public:
    explicit SectionedNetwork(bool tram) : Node("Network"), tram_(tram) {}
    std::vector<std::unique_ptr<TwoSectionTram>> vehicles;
    [[nodiscard]] bool tram_lines() const override { return tram_; }
    [[nodiscard]] std::vector<std::shared_ptr<const TramLine>> priority_lines() const override { return {}; }
    [[nodiscard]] int priority_count() const override { return static_cast<int>(vehicles.size()); }
    [[nodiscard]] const GuidedVehicle* priority_vehicle(int i) const override { return vehicles[static_cast<size_t>(i)].get(); }

private:
    bool tram_;
};

TEST(TrafficPrioritySections, OnlyTheRunningVehiclesOfTramNetworksStandInTheWayBySection) {
    SectionedNetwork trams(true), buses(false);
    for (auto* n : {&trams, &buses}) {
        n->vehicles.push_back(std::make_unique<TwoSectionTram>());
        n->vehicles.push_back(std::make_unique<TwoSectionTram>());
    }
    trams.vehicles[1]->out = true;
    TrafficPriority priority;
    priority.add(trams);
    priority.add(buses);
    std::vector<glm::vec3> centres;
    priority.for_each_tram_section([&](glm::vec3 centre, glm::vec3 axis, float length) {
        centres.push_back(centre);
        EXPECT_NEAR(axis.x, 1.0F, 1e-5F);
        EXPECT_FLOAT_EQ(length, 10.0F);
    });
    ASSERT_EQ(centres.size(), 2U);  // the running tram's two sections; neither the parked one nor the buses
    EXPECT_FLOAT_EQ(centres[0].x, 5.0F);
    EXPECT_FLOAT_EQ(centres[1].x, 15.0F);
    // Parked ones count for the room kept for obstacles.
    EXPECT_EQ(priority.tram_section_count(), 4);
}

}  // namespace
}  // namespace game
