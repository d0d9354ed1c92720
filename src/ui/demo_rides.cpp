/*
 * Plays a driver's ride service from data held in memory. push_offer() adds to the offers,
 * accept() moves one into current and decline() drops one; each successful change emits a signal
 * for its listeners. Nothing here takes the ride beyond the pick-up state.
 */
#include "src/ui/demo_rides.h"

#include <algorithm>
#include <string>

#include "src/rides/ride_router.h"

namespace game {

DemoRides::DemoRides() : RideService(NODE_NAME) {}

void DemoRides::set_online(bool on) {
    online = on;
    online_changed.emit(on);
}

bool DemoRides::accept(int id) {
    const auto it = std::find_if(offers.begin(), offers.end(), [id](const Ride& r) { return r.id == id; });
    if (it == offers.end()) return false;
    // Moved out before erase(), which invalidates the iterator.
    Ride ride = std::move(*it);
    offers.erase(it);
    ride.state = Ride::State::TO_PICKUP;
    current = std::move(ride);
    // Emitted once both fields are set, so a listener finds the offer gone and the ride already
    // current.
    offers_changed.emit(offers);
    ride_changed.emit(*current);
    return true;
}

void DemoRides::decline(int id) {
    const auto it = std::find_if(offers.begin(), offers.end(), [id](const Ride& r) { return r.id == id; });
    // An unknown id changes nothing and emits nothing.
    if (it == offers.end()) return;
    offers.erase(it);
    offers_changed.emit(offers);
}

void DemoRides::push_offer(Ride ride) {
    offers.push_back(std::move(ride));
    offers_changed.emit(offers);
}

double DemoRides::remaining_m() const { return route.size() < 2 ? 0.0 : RideRouter::polyline_length(route); }

Ride DemoRides::demo_offer(int i, glm::dvec2 pickup, glm::dvec2 dropoff) const {
    // Keeps the index within the three rows: 0 reads the first and 7 the third.
    const OfferRow& row = OFFERS[std::clamp(i, 1, 3) - 1];
    Ride r;
    r.id = i;
    r.client_name = std::string(row.client);
    r.pickup.xz = pickup + glm::dvec2(static_cast<double>(i - 1) * SPACING_M, 0.0);
    // The second map coordinate is the world's z; the height is left at 0.
    r.pickup.position = {r.pickup.xz.x, 0.0, r.pickup.xz.y};
    r.pickup.label = std::string(row.pickup);
    r.dropoff.xz = dropoff;
    r.dropoff.position = {dropoff.x, 0.0, dropoff.y};
    r.dropoff.label = std::string(row.dropoff);
    r.payout_cents = row.payout_cents;
    r.route_m = row.route_m;
    r.est_s = row.route_m / EST_MPS;
    // Offer 1 expires 45000 − 9000 = 36000 ms from now, and offer 3 after 18000 ms.
    r.expires_ms = now_ms() + EXPIRY_MS - static_cast<double>(i) * EXPIRY_STEP_MS;
    return r;
}

}  // namespace game
