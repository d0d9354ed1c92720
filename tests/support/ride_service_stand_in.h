#pragma once
// RideServiceStandIn: the driver-mode ride service with the player's car set by hand (driving
// or not, where it stands), and an offer maker for tests.

#include <optional>
#include <string>
#include <utility>

#include <glm/vec2.hpp>

#include "src/rides/ride_service.h"

namespace game {

class RideServiceStandIn : public RideService {
public:
    RideServiceStandIn() : RideService("Rides") {}

    bool driving = true;
    glm::dvec2 car{0.0};

    // An offer `id` for `client`, standing `ms` from now.
    [[nodiscard]] Ride offer(int id, std::string client, double ms = OFFER_MS) const {
        Ride r;
        r.id = id;
        r.client_name = std::move(client);
        r.pickup.xz = {100.0 * id, 0.0};
        r.pickup.label = "Prise " + std::to_string(id);
        r.dropoff.xz = {100.0 * id, 900.0};
        r.dropoff.label = "Dépose " + std::to_string(id);
        r.route_m = 1800.0;
        r.est_s = 360.0;
        r.payout_cents = 1000 + id;
        r.expires_ms = now_ms() + ms;
        return r;
    }
    void push(Ride r) {
        offers.push_back(std::move(r));
        offers_changed.emit(offers);
    }

protected:
    [[nodiscard]] bool player_drives_car() const override { return driving; }
    [[nodiscard]] std::optional<glm::dvec2> car_xz() const override {
        return driving ? std::optional<glm::dvec2>(car) : std::nullopt;
    }
};

}  // namespace game
