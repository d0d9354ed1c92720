#include "src/tram/ride_display.h"

#include "engine/core/format.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/tram_line.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/ride_info.h"

namespace game {

RideDisplay::RideDisplay() : engine::Node(NAME) { set_process(true); }

void RideDisplay::_process(double delta) {
    timer_ -= delta;
    if (timer_ > 0.0) return;
    timer_ = PERIOD;
    const auto* player = dynamic_cast<const PlayerCharacter*>(parent());
    refresh(player ? dynamic_cast<const RidableVehicle*>(player->riding_tram()) : nullptr);
}

void RideDisplay::refresh(const RidableVehicle* ride) {
    if (!ride) {
        line_text_.clear();
        stop_text_.clear();
        return;
    }
    line_text_ = RideInfo::label(*ride);
    stop_text_ = stop_text_of(*ride);
}

std::string RideDisplay::stop_text_of(const RidableVehicle& ride) {
    const std::string here = RideInfo::current_stop(ride);
    const TramLine* line = ride.ride_line();
    const double head = ride.ride_head();
    const TramStop* next = nullptr;
    if (line) {
        for (const TramStop& s : line->stops) {
            if (s.distance > head + RideInfo::STOP_REACH) {
                next = &s;
                break;
            }
        }
    }
    if (!here.empty()) return engine::format(next ? "Arrêt : %s" : "Terminus : %s", here.c_str());
    if (next) return engine::format("Prochain arrêt : %s", next->name.c_str());
    return "Terminus";
}

}  // namespace game
