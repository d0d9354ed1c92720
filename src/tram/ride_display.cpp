#include "src/tram/ride_display.h"

#include "src/player/contracts/player_character.h"
#include "src/systems/tram_line.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/ride_info.h"
#include "src/tram/ride_panel.h"

namespace game {

RideDisplay::RideDisplay() : engine::Node(NAME) { set_process(true); }

void RideDisplay::_enter_tree() {
    if (!panel_) panel_ = emplace_child<RidePanel>();
}

void RideDisplay::_process(double delta) {
    timer_ -= delta;
    // Within a hair of 0 counts as run out: frame times summed in floating point would else
    // hold the refresh a whole frame past its period.
    if (timer_ > 1e-9) return;
    timer_ = PERIOD;
    refresh();
}

void RideDisplay::refresh() {
    const auto* player = dynamic_cast<const PlayerCharacter*>(parent());
    refresh(player ? dynamic_cast<const RidableVehicle*>(player->riding_tram()) : nullptr);
}

void RideDisplay::refresh(const RidableVehicle* ride) {
    if (!ride) {
        line_text_.clear();
        stop_text_.clear();
    } else {
        RideInfo::label_into(*ride, line_text_);
        write_stop_text(*ride, stop_text_);
    }
    if (panel_) panel_->show_texts(line_text_, stop_text_);
}

std::string RideDisplay::stop_text_of(const RidableVehicle& ride) {
    std::string out;
    write_stop_text(ride, out);
    return out;
}

void RideDisplay::write_stop_text(const RidableVehicle& ride, std::string& out) {
    // Written in place: the texts keep their storage from one refresh to the next.
    const TramStop* here = RideInfo::current_stop_of(ride);
    const TramStop* next = RideInfo::next_stop_of(ride);
    if (here) {
        out.assign(next ? "Arrêt : " : "Terminus : ").append(here->name);
    } else if (next) {
        out.assign("Prochain arrêt : ").append(next->name);
    } else {
        out.assign("Terminus");
    }
}

}  // namespace game
