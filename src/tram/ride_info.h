#pragma once
// RideInfo: how the game names a ride to the player, in the boarding prompt and on the ride
// panel: its line's label, then an arrow and the destination when one is known.

#include <string>
#include <string_view>

namespace game {

class RidableVehicle;

class RideInfo {
public:
    static constexpr std::string_view ARROW = " → ";

    static constexpr double STOP_REACH = 1.5;  // m from the head to the stop it stands at

    // The line label, then ARROW and the destination when known.
    [[nodiscard]] static std::string label(const RidableVehicle& ride);
    // The vehicle's own label; else, for a bus, its reference when it begins with "C", else
    // "Busway" or "Bus" and the reference; for a train, its reference or "Train"; else "Tram"
    // and the reference.
    [[nodiscard]] static std::string line_label(const RidableVehicle& ride);
    // The stop within STOP_REACH of the ride's head while it stands at a platform; "" otherwise.
    [[nodiscard]] static std::string current_stop(const RidableVehicle& ride);
    // The part of a line's name after its last arrow ("→" or "=>"), trimmed; "" without one.
    [[nodiscard]] static std::string_view destination(std::string_view line_name);
};

}  // namespace game
