#pragma once
// GuidedVehicleStandIn: a tram or bus reduced to the fields road traffic reads, set by hand:
// the tests' guided vehicle.

#include <memory>
#include <vector>

#include "src/tram/contracts/guided_vehicle.h"
#include "src/tram/contracts/priority_network.h"

namespace game {

class GuidedVehicleStandIn final : public GuidedVehicle {
public:
    int line_index = -1;
    bool out_of_service = false;
    double head = 0.0;             // m along the line
    double body_length = 30.0;     // m
    double speed_now = 0.0;        // m/s
    bool at_platform = false;
    bool moving_parts = true;      // has a motion

    [[nodiscard]] int line() const override { return line_index; }
    [[nodiscard]] bool parked() const override { return out_of_service; }
    [[nodiscard]] double head_distance() const override { return head; }
    [[nodiscard]] double tail_distance() const override { return head - body_length; }
    [[nodiscard]] bool has_motion() const override { return moving_parts; }
    [[nodiscard]] double speed() const override { return speed_now; }
    [[nodiscard]] bool is_stopped_at_platform() const override { return at_platform; }
};

// A network's vehicles as road traffic reads them: the stand-ins, in order.
class PriorityVehiclesStandIn final : public PriorityVehicles {
public:
    std::vector<std::shared_ptr<GuidedVehicleStandIn>> vehicles;

    std::shared_ptr<GuidedVehicleStandIn> add(int line) {
        auto v = std::make_shared<GuidedVehicleStandIn>();
        v->line_index = line;
        vehicles.push_back(v);
        return v;
    }
    [[nodiscard]] int priority_count() const override { return static_cast<int>(vehicles.size()); }
    [[nodiscard]] const GuidedVehicle* priority_vehicle(int i) const override {
        return i >= 0 && i < priority_count() ? vehicles[static_cast<size_t>(i)].get() : nullptr;
    }
};

}  // namespace game
