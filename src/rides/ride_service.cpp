/*
 * Carries a ride from offer to payment or cancellation. An accepted offer moves out of `offers`
 * into `current`; `cancel` and `on_world_jump` close that ride through `finish`, which updates
 * `totals` and pays the wallet. The frame step advances the clock against which offers expire.
 * State changes before the signal that announces it, so a listener reading the service back finds
 * the new state.
 */
#include "src/rides/ride_service.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/wallet.h"
#include "src/rides/ride_router.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {
namespace {

constexpr std::string_view PAY_REASON = "vtc";
// `finish` compares reasons with this text, so any ride cancelled with the same words stays out of
// the cancellation count.
constexpr std::string_view JUMP_REASON = "saut_de_monde";

}  // namespace

RideService::RideService(std::string name) : engine::Node(std::move(name)) {}

double RideService::distance_to_polyline(std::span<const glm::vec2> points, glm::vec2 p) {
    if (points.empty()) return std::numeric_limits<double>::infinity();
    if (points.size() == 1) return glm::length(points.front() - p);
    return RideRouter::nearest_on_polyline(points, p).distance;
}

void RideService::_enter_tree() {
    add_to_group(GROUP);
    set_process(true);
}

void RideService::_process(double delta) {
    // A negative delta counts as zero, so the clock cannot run backwards; it advances even when
    // the early return below is taken.
    now_ms_ += std::max(delta, 0.0) * 1000.0;
    if (!online && offers.empty() && !current) return;
    const auto expired = [this](const Ride& r) { return r.expires_ms <= now_ms_; };
    // Offers that run out in the same frame leave together under one signal; an expiry equal to
    // the clock has already run out.
    if (std::any_of(offers.begin(), offers.end(), expired)) {
        std::erase_if(offers, expired);
        offers_changed.emit(offers);
    }
}

bool RideService::player_drives_car() const {
    const PlayerCharacter* player = tree() ? tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    return player && player->is_driving() && dynamic_cast<const DrivableCar*>(player->current_vehicle()) != nullptr;
}

std::optional<glm::dvec2> RideService::car_xz() const {
    if (!player_drives_car()) return std::nullopt;
    // No null checks here: a true `player_drives_car` has established the tree, the player and the
    // vehicle, and an override must guarantee as much.
    const auto* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    const glm::dvec3 p(player->current_vehicle()->global_position());
    return glm::dvec2(p.x, p.z);
}

bool RideService::drop_offers() {
    if (offers.empty()) return false;
    offers.clear();
    return true;
}

bool RideService::accept(int id) {
    if (current || locked || !player_drives_car()) return false;
    const auto it = std::find_if(offers.begin(), offers.end(), [id](const Ride& r) { return r.id == id; });
    if (it == offers.end()) return false;
    // Taken out of the list before the clear below destroys what is left in it.
    Ride ride = std::move(*it);
    ride.state = Ride::State::TO_PICKUP;
    current = std::move(ride);
    offers.clear();
    offers_changed.emit(offers);
    ride_changed.emit(*current);
    return true;
}

void RideService::decline(int id) {
    const auto it = std::find_if(offers.begin(), offers.end(), [id](const Ride& r) { return r.id == id; });
    if (it == offers.end()) return;
    it->state = Ride::State::CANCELLED;
    it->fail_reason = "refus";
    offers.erase(it);
    offers_changed.emit(offers);
}

void RideService::set_online(bool on) {
    if (on == online) return;
    if (on && (locked || !player_drives_car())) return;
    online = on;
    if (!on && drop_offers()) offers_changed.emit(offers);
    online_changed.emit(on);
}

void RideService::cancel(std::string_view reason) {
    if (!current) return;
    const bool aboard = current->state == Ride::State::TO_DROPOFF || current->state == Ride::State::ALIGHTING;
    if (aboard) {
        const std::optional<glm::dvec2> car = car_xz();
        // With the client aboard, a car exactly 40 m from the drop-off is still paid and one at 41
        // m is cancelled; without a car position the ride is cancelled.
        if (car && glm::length(*car - current->dropoff.xz) <= PAY_NEAR_M) {
            finish(Ride::State::PAID, "");
            return;
        }
    }
    finish(Ride::State::CANCELLED, reason);
}

double RideService::remaining_m() const {
    if (!current || route.size() < 2) return 0.0;
    const std::optional<glm::dvec2> car = car_xz();
    if (!car) return RideRouter::polyline_length(route);
    return RideRouter::remaining_m(route, glm::vec2(*car));
}

void RideService::on_world_jump() {
    // Calls `finish` directly, so a client aboard near the drop-off does not pay as in `cancel`;
    // `online` is still true while the ride's signals go out.
    if (current) finish(Ride::State::CANCELLED, JUMP_REASON);
    if (drop_offers()) offers_changed.emit(offers);
    if (online) {
        online = false;
        online_changed.emit(false);
    }
}

void RideService::finish(Ride::State state, std::string_view reason) {
    if (!current) return;
    // The ride is moved to a local and `current` emptied before the signals, so a listener already
    // finds the service free for another ride.
    Ride ride = std::move(*current);
    current.reset();
    route.clear();
    ride.state = state;
    ride.fail_reason.assign(reason);
    if (state == Ride::State::PAID) {
        // A ride that reaches payment without a positive rating counts as 5 in the sum.
        if (ride.rating <= 0) ride.rating = 5;
        ++totals.count;
        totals.earned_cents += ride.payout_cents + ride.tip_cents;
        totals.rating_sum += ride.rating;
        if (Wallet* wallet = tree() ? Wallet::find(*tree()) : nullptr) {
            wallet->add(ride.payout_cents + ride.tip_cents, PAY_REASON);
        }
    } else if (reason != JUMP_REASON) {
        // FAILED rides are counted here as well as CANCELLED ones.
        ++totals.cancelled;
    }
    ride_changed.emit(ride);
    ride_finished.emit(ride);
}

}  // namespace game
