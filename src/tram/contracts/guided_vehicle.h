#pragma once
// GuidedVehicle: what road traffic, junction traffic and the blockage guard read of a vehicle
// running on a guided line (a tram, a bus, a train). Lines are known by their index in the list
// of guided lines handed to the road graph. The vehicle is a chain of sections placed on its
// line, front first, each a box of the vehicle's width and height and of its own length.

#include <limits>
#include <string_view>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace game {

// Where a guided vehicle stands in its run: running free, braking toward a stop, the end or an
// obstacle (or held standing short of it), dwelling at a stop or the terminus, or done.
enum class TramMotionState { RUNNING, BRAKING, DWELLING, FINISHED };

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
    // m from its front to its rear.
    [[nodiscard]] virtual double body_length() const { return head_distance() - tail_distance(); }
    // Whether it has a motion (speed and platform state below).
    [[nodiscard]] virtual bool has_motion() const { return true; }
    // m/s.
    [[nodiscard]] virtual double speed() const = 0;
    // True while dwelling at a stop or a terminus.
    [[nodiscard]] virtual bool is_stopped_at_platform() const = 0;
    // Its motion's state, the s it has left at its stop and the m it keeps behind an obstacle.
    [[nodiscard]] virtual TramMotionState motion_state() const {
        return is_stopped_at_platform() ? TramMotionState::DWELLING : TramMotionState::RUNNING;
    }
    [[nodiscard]] virtual double dwell_left() const { return 0.0; }
    [[nodiscard]] virtual double safety_gap() const { return 0.0; }
    // Its name (the node's), and the name of its motion state ("RUNNING", "BRAKING", "DWELLING",
    // "FINISHED"), for diagnostics.
    [[nodiscard]] virtual std::string_view vehicle_name() const { return {}; }
    [[nodiscard]] virtual std::string_view motion_state_name() const { return {}; }

    // --- its body: sections front to back (none for a vehicle without sections)
    [[nodiscard]] virtual int part_count() const { return 0; }
    // World transform of section i (its local -z forward; identity for a bad index).
    [[nodiscard]] virtual engine::Transform3D part_transform(int /*i*/) const { return {}; }
    // m, length of section i along its z axis, centred on its origin.
    [[nodiscard]] virtual float part_length(int /*i*/) const { return 0.0f; }
    [[nodiscard]] virtual float width() const { return 0.0f; }        // m
    [[nodiscard]] virtual float body_height() const { return 0.0f; }  // m
    // Playback speed of its horn (1 for trains and buses; a tram's is higher).
    [[nodiscard]] virtual float horn_pitch() const { return 1.0f; }
    // What its obstacle probe last found in the way; empty when the way was clear.
    [[nodiscard]] virtual engine::ObjectRef<engine::Node> blocker() const { return {}; }
    // Whether the node is its own or part of its body (what another vehicle's probe finds of it).
    [[nodiscard]] virtual bool owns(const engine::Node* /*node*/) const { return false; }
    // m ahead of its head where its own network's junction signal held it at its last step (the
    // stop line before a junction it does not hold); infinite when no signal held it.
    [[nodiscard]] virtual double signal_ahead() const { return std::numeric_limits<double>::infinity(); }

    // The name of a motion state, as motion_state_name gives it.
    [[nodiscard]] static std::string_view state_name(TramMotionState s);
};

inline std::string_view GuidedVehicle::state_name(TramMotionState s) {
    switch (s) {
        case TramMotionState::RUNNING: return "RUNNING";
        case TramMotionState::BRAKING: return "BRAKING";
        case TramMotionState::DWELLING: return "DWELLING";
        case TramMotionState::FINISHED: return "FINISHED";
    }
    return {};
}

}  // namespace game
