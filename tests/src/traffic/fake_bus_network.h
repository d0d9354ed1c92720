/*
 * Answers the bus overlap trace with constants and with plain public members that a test fills
 * before reading. A FakeBusNetwork owns its buses and one FakeJunctions, and hands both out by
 * reference or pointer. The junction clusters hold bare pointers to vehicles, so a vehicle listed
 * there must outlive the reads.
 */
#pragma once
// A bus network reduced to what the bus overlap trace reads, set by hand: buses of one section,
// a junction controller with its clusters, registered as "BusNetwork".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "src/bus/contracts/guided_bus_network.h"

namespace game {

// A bus of one section, a 12 m by 2.5 m box heading east with its centre at (x, z).
class FakeBus final : public GuidedBus {
public:
    FakeBus(std::string name, float x, float z) : name_(std::move(name)), centre_(x, z) {}
    [[nodiscard]] int line() const override { return 0; }
    [[nodiscard]] bool parked() const override { return parked_; }
    // Head minus tail is 120 - 108 = 12 m, the box length in body_rect; neither follows centre_.
    [[nodiscard]] double head_distance() const override { return 120.0; }
    [[nodiscard]] double tail_distance() const override { return 108.0; }
    [[nodiscard]] double speed() const override { return 4.5; }
    [[nodiscard]] bool is_stopped_at_platform() const override { return false; }
    [[nodiscard]] std::string_view vehicle_name() const override { return name_; }
    [[nodiscard]] std::string_view motion_state_name() const override { return "RUNNING"; }
    [[nodiscard]] std::string_view line_ref() const override { return "C5"; }
    [[nodiscard]] std::string_view line_direction() const override { return "aller"; }
    [[nodiscard]] int section_count() const override { return 1; }
    [[nodiscard]] glm::vec3 section_position(int) const override { return {centre_.x, 0.0F, centre_.y}; }
    // The extents are halves, so shrink comes off every side: 0.25 gives 5.75 and 1.0, a box of
    // 11.5 m by 2 m. Above 1.25 the half width turns negative.
    [[nodiscard]] Footprint body_rect(int, float shrink) const override {
        return {centre_, {1.0F, 0.0F}, 6.0F - shrink, 1.25F - shrink};
    }

    bool parked_ = false;
    std::string name_;
    glm::vec2 centre_;
};

class FakeJunctions final : public GuidedJunctions {
public:
    [[nodiscard]] int intrusions() const override { return intrusions_; }
    [[nodiscard]] int cluster_count() const override { return static_cast<int>(clusters_.size()); }
    // The index is unchecked: c must lie in 0 to cluster_count() - 1.
    [[nodiscard]] int holder_count(int c) const override { return static_cast<int>(clusters_[c].size()); }
    [[nodiscard]] const GuidedVehicle& holder(int c, int k) const override { return *clusters_[c][k]; }
    // Every holder gets the same span, so two holders of one cluster coincide along it.
    [[nodiscard]] std::optional<glm::vec2> span_on(int, const GuidedVehicle&) const override { return glm::vec2(100.0F, 130.0F); }
    [[nodiscard]] float free_distance(const GuidedVehicle&) const override { return 7.0F; }

    int intrusions_ = 0;
    std::vector<std::vector<const GuidedVehicle*>> clusters_;
};

class FakeBusNetwork final : public engine::Node, public GuidedBusNetwork {
public:
    // Registering in the constructor makes the network findable by name as soon as it exists.
    FakeBusNetwork() : Node(GuidedNetwork::BUS_NODE) { register_as(GuidedNetwork::BUS_NODE); }
    [[nodiscard]] bool ready_all() const override { return true; }
    [[nodiscard]] int bus_count() const override { return static_cast<int>(buses_.size()); }
    [[nodiscard]] const GuidedBus& bus(int i) const override { return *buses_[i]; }
    [[nodiscard]] const GuidedJunctions* junctions() const override { return &junctions_; }
    [[nodiscard]] float free_distance_ahead(const GuidedVehicle&) const override { return 12.0F; }
    [[nodiscard]] std::string wait_reason(const GuidedVehicle& bus) const override {
        return "attend " + std::string(bus.vehicle_name());
    }

    // Held by pointer so that a bus keeps its address when the vector grows, and cluster entries
    // naming it stay valid.
    std::vector<std::unique_ptr<FakeBus>> buses_;
    FakeJunctions junctions_;
};

}  // namespace game
