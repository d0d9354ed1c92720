#pragma once
// GuidedVehicle: what road traffic reads of a tram or a bus running on a guided line. Lines are
// known by their index in the list of guided lines handed to the road graph.

#include <string_view>

namespace game {

class GuidedVehicle {
public:
    virtual ~GuidedVehicle() = default;

    // Index of the guided line it runs on; -1 while not placed.
    [[nodiscard]] virtual int line() const = 0;
    // Taken out of service.
    [[nodiscard]] virtual bool parked() const = 0;
    // m along its line of its front.
    [[nodiscard]] virtual double head_distance() const = 0;
    // m along its line of its rear.
    [[nodiscard]] virtual double tail_distance() const = 0;
    // Whether it has a motion (speed and platform state below).
    [[nodiscard]] virtual bool has_motion() const { return true; }
    // m/s.
    [[nodiscard]] virtual double speed() const = 0;
    // True while dwelling at a stop or a terminus.
    [[nodiscard]] virtual bool is_stopped_at_platform() const = 0;
    // Its name (the node's), and the name of its motion state ("RUNNING", "BRAKING", "DWELLING",
    // "FINISHED"), for diagnostics.
    [[nodiscard]] virtual std::string_view vehicle_name() const { return {}; }
    [[nodiscard]] virtual std::string_view motion_state_name() const { return {}; }
};

}  // namespace game
