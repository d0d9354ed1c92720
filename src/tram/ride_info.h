#pragma once
// RideInfo: how the game names a ride to the player, in the boarding prompt and on the ride
// panel: its line's label, then an arrow and the destination when one is known, and the stop it
// stands at or the next one.
//
// The stops searched are the line's intermediate stops and its terminal stops together, in
// order of distance along the line; the line's own lists are left as they are.

#include <string>
#include <string_view>

namespace game {

class RidableVehicle;
struct TramStop;

class RideInfo {
public:
    static constexpr std::string_view ARROW = " → ";

    static constexpr double STOP_REACH = 1.5;  // m from the head to the stop it stands at

    // The line label, then ARROW and the destination when known.
    [[nodiscard]] static std::string label(const RidableVehicle& ride);
    // The same written into `out`, which keeps its storage (the ride panel's refresh).
    static void label_into(const RidableVehicle& ride, std::string& out);
    // The vehicle's own label; else, for a bus, its reference when it begins with "C", else
    // "Busway" or "Bus" and the reference; for a train, its reference or "Train"; else "Tram"
    // and the reference.
    [[nodiscard]] static std::string line_label(const RidableVehicle& ride);
    // The stop within STOP_REACH of the ride's head while it stands at a platform; "" otherwise.
    [[nodiscard]] static std::string current_stop(const RidableVehicle& ride);
    // The first stop lying more than STOP_REACH beyond the ride's head; "" without a line or
    // with no stop left.
    [[nodiscard]] static std::string next_stop(const RidableVehicle& ride);
    // The stops themselves, nullptr for none (they live as long as the ride's line).
    [[nodiscard]] static const TramStop* current_stop_of(const RidableVehicle& ride);
    [[nodiscard]] static const TramStop* next_stop_of(const RidableVehicle& ride);
    // The destination of the ride's line name.
    [[nodiscard]] static std::string_view destination(const RidableVehicle& ride);
    // The part of a line's name after its last arrow ("→" or "=>"), trimmed; "" without one.
    [[nodiscard]] static std::string_view destination(std::string_view line_name);
};

}  // namespace game
