#pragma once
// GuidedVehicleStandIn: a tram or bus reduced to the fields road traffic reads, set by hand:
// the tests' guided vehicle.

#include "src/tram/contracts/guided_vehicle.h"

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

}  // namespace game
