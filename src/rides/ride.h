#pragma once
// Ride: one ride of the driver mode, from the offer to its end. An offer is OFFERED until it
// expires or is taken; a taken ride goes TO_PICKUP → BOARDING → TO_DROPOFF → ALIGHTING → PAID,
// or ends CANCELLED or FAILED with a `fail_reason`.

#include <cstdint>
#include <string>
#include <vector>

#include "src/rides/ride_point.h"

namespace game {

struct Ride {
    enum class State { OFFERED, TO_PICKUP, BOARDING, TO_DROPOFF, ALIGHTING, PAID, CANCELLED, FAILED };

    int id = 0;
    State state = State::OFFERED;
    std::string client_name;
    RidePoint pickup;
    RidePoint dropoff;
    double route_m = 0.0;
    double est_s = 0.0;
    int64_t payout_cents = 0;
    int64_t tip_cents = 0;
    int rating = 0;                  // 1 to 5 once paid
    std::vector<std::string> notes;  // about the driving
    double expires_ms = 0.0;         // the offer's expiry, on the service's clock
    // Why an ended ride ended: "joueur", "client_parti", "vehicule_perdu", "mort",
    // "chauffeur_sorti", "saut_de_monde"; "refus" for a declined offer.
    std::string fail_reason;

    // Going to the client, the client boarding, riding or getting out.
    [[nodiscard]] bool under_way() const {
        return state == State::TO_PICKUP || state == State::BOARDING || state == State::TO_DROPOFF ||
               state == State::ALIGHTING;
    }
    [[nodiscard]] bool ended() const {
        return state == State::PAID || state == State::CANCELLED || state == State::FAILED;
    }
};

}  // namespace game
