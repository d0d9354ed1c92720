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

    // The line label, then ARROW and the destination when known.
    [[nodiscard]] static std::string label(const RidableVehicle& ride);
    // The vehicle's own label; else, for a train, its reference or "Train"; else "Tram" and
    // the reference.
    [[nodiscard]] static std::string line_label(const RidableVehicle& ride);
    // The part of a line's name after its last arrow ("→" or "=>"), trimmed; "" without one.
    [[nodiscard]] static std::string_view destination(std::string_view line_name);
};

}  // namespace game
