#pragma once
// RideDisplay: the player's child node "RideDisplay": the line and stop texts of the ride the
// player is aboard, refreshed every 0.2 s ("" for both when riding nothing), and the small panel
// at the top centre of the screen that shows them while the player rides. A bus's interior
// screens repeat the texts.

#include <string>

#include "engine/core/node.h"

namespace game {

class RidableVehicle;
class RidePanel;

class RideDisplay : public engine::Node {
public:
    static constexpr const char* NAME = "RideDisplay";
    static constexpr double PERIOD = 0.2;  // s between refreshes

    RideDisplay();

    [[nodiscard]] const std::string& line_text() const { return line_text_; }
    [[nodiscard]] const std::string& stop_text() const { return stop_text_; }
    // The texts and the panel for the ride the parent player is aboard, at once.
    void refresh();
    // The texts and the panel for a ride (none: riding nothing).
    void refresh(const RidableVehicle* ride);
    // "Arrêt : %s" at a stop with a further stop, "Terminus : %s" at the last one, "Prochain
    // arrêt : %s" on the way, "Terminus" with no stop known.
    [[nodiscard]] static std::string stop_text_of(const RidableVehicle& ride);
    // The panel drawn from the texts (made when the node enters the scene; nullptr before).
    [[nodiscard]] const RidePanel* panel() const { return panel_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    static void write_stop_text(const RidableVehicle& ride, std::string& out);

    std::string line_text_;
    std::string stop_text_;
    double timer_ = 0.0;
    RidePanel* panel_ = nullptr;  // child
};

}  // namespace game
