#pragma once
// RideDisplay: the player's child node "RideDisplay": the line and stop texts of the ride the
// player is aboard, refreshed every 0.2 s ("" for both when riding nothing). The ride panel
// shows them and a bus's interior screens repeat them.

#include <string>

#include "engine/core/node.h"

namespace game {

class RidableVehicle;

class RideDisplay : public engine::Node {
public:
    static constexpr const char* NAME = "RideDisplay";
    static constexpr double PERIOD = 0.2;  // s between refreshes

    RideDisplay();

    [[nodiscard]] const std::string& line_text() const { return line_text_; }
    [[nodiscard]] const std::string& stop_text() const { return stop_text_; }
    // The texts for a ride (none: riding nothing).
    void refresh(const RidableVehicle* ride);
    // "Arrêt : %s" at a stop with a further stop, "Terminus : %s" at the last one, "Prochain
    // arrêt : %s" on the way, "Terminus" with no stop left.
    [[nodiscard]] static std::string stop_text_of(const RidableVehicle& ride);

protected:
    void _process(double delta) override;

private:
    std::string line_text_;
    std::string stop_text_;
    double timer_ = 0.0;
};

}  // namespace game
