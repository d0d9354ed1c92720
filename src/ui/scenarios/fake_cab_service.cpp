/*
 * Simulates a cab order as a small state machine: begin, choose and confirm lead from IDLE through
 * CHOOSING and QUOTED to WAITING, then _process brings the car to ARRIVED, try_board moves to
 * ABOARD and _process finishes the trip. Steps within an order go through set_state, which signals
 * the change, while closing a confirmed order goes through end, which charges the wallet, records
 * a paid trip and resets to idle. Refused calls return a short code and leave the order as it was;
 * an empty string means success.
 */
#include "src/ui/scenarios/fake_cab_service.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/wallet.h"
#include "src/systems/contracts/world_clock.h"

namespace game {

using State = CabOrder::State;

FakeCabService::FakeCabService() : engine::Node("FakeCabService") {}

void FakeCabService::_enter_tree() {
    add_to_group(GROUP);
    set_process(true);
}

bool FakeCabService::player_in_vehicle() const {
    const PlayerCharacter* p = tree() ? tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    return p && (p->is_driving() || p->current_vehicle() != nullptr);
}

// The ground plane is world x and z, so the y of the returned vector holds z. Without a player the
// trip starts at the world's origin.
glm::dvec2 FakeCabService::player_xz() const {
    const PlayerCharacter* p = tree() ? tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    if (!p) return {0.0, 0.0};
    const glm::dvec3 o = p->world_origin();
    return {o.x, o.z};
}

int64_t FakeCabService::balance() const {
    const Wallet* w = tree() ? Wallet::find(*tree()) : nullptr;
    return w ? w->cents() : 0;
}

// The state is written before the signal, so listeners receive the order already in its new state.
void FakeCabService::set_state(State state) {
    order.state = state;
    order_changed.emit(order);
}

std::string FakeCabService::begin() {
    if (order.state != State::IDLE) return "deja";
    if (player_in_vehicle()) return "vehicule";
    order = CabOrder{};
    quote_route.clear();
    set_state(State::CHOOSING);
    return "";
}

std::string FakeCabService::choose(glm::dvec2 xz, std::string_view label) {
    // QUOTED is accepted as well, so picking another point replaces the quote without going back
    // first.
    if (order.state != State::CHOOSING && order.state != State::QUOTED) return "deja";
    const glm::dvec2 from = player_xz();
    const double route = glm::length(xz - from) * ROAD_FACTOR;
    // The minimum applies to the road length, not the straight line: 150 m gives 195 m and is
    // refused, 160 m gives 208 m and passes.
    if (route < MIN_TRIP_M) return "trop_pres";
    order.pickup = {from, ""};
    order.destination = {xz, label.empty() ? std::string("Point sur la carte") : std::string(label)};
    order.route_m = route;
    order.est_s = route / ETA_MPS;
    // A destination 1000 m away in a straight line makes a 1300 m route: 400 + 1.3 * 150 = 595
    // cents.
    order.price_cents = BASE_CENTS + static_cast<int64_t>(std::llround(route / 1000.0 * PER_KM_CENTS));
    const WorldClock* clock = tree() ? tree()->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    order.hour = clock ? clock->current_time() : 12.0;
    quote_route = {glm::vec2(from), glm::vec2(xz)};
    set_state(State::QUOTED);
    return "";
}

// The state is tested first because the price only counts once quoted. The balance is merely
// compared here; no money is taken before end.
std::string FakeCabService::confirm_refusal() const {
    if (order.state != State::QUOTED) return "deja";
    if (player_in_vehicle()) return "vehicule";
    if (balance() < order.price_cents) return "solde";
    return "";
}

std::string FakeCabService::confirm() {
    const std::string code = confirm_refusal();
    if (!code.empty()) return code;
    // At APPROACH_MPS the 300 m take 10 s of processing.
    order.car_distance_m = APPROACH_M;
    set_state(State::WAITING);
    return "";
}

void FakeCabService::back() {
    if (order.state == State::QUOTED) {
        set_state(State::CHOOSING);
    } else if (order.state == State::CHOOSING) {
        set_state(State::IDLE);
    }
}

// Giving up costs nothing until the car has arrived, then the cancellation fee. Once aboard it
// returns false and the order goes on.
bool FakeCabService::cancel() {
    switch (order.state) {
        case State::CHOOSING:
        case State::QUOTED: set_state(State::IDLE); return true;
        case State::WAITING: end(State::CANCELLED, "joueur", 0); return true;
        case State::ARRIVED: end(State::CANCELLED, "joueur", CabFare::CANCEL_FEE_CENTS); return true;
        default: return false;
    }
}

bool FakeCabService::skip() {
    if (order.state != State::ABOARD) return false;
    // Completes the distance first, because end copies done_m into the trip's record.
    order.done_m = order.route_m;
    end(State::PAID, "passe", order.price_cents);
    return true;
}

bool FakeCabService::try_board(PlayerCharacter& /*player*/) {
    if (order.state != State::ARRIVED) return false;
    set_state(State::ABOARD);
    return true;
}

double FakeCabService::remaining_m() const {
    if (order.state == State::WAITING) return std::max(order.car_distance_m, 0.0);
    if (order.state == State::ABOARD) return std::max(order.route_m - order.done_m, 0.0);
    return 0.0;
}

int64_t FakeCabService::missing_cents() const {
    return order.state == State::QUOTED ? std::max<int64_t>(order.price_cents - balance(), 0) : 0;
}

// The history runs from newest to oldest, so each label keeps its latest trip: A, B, A, C, D gives
// A, B, C.
std::vector<CabTrip> FakeCabService::recent_places() const {
    std::vector<CabTrip> out;
    for (const CabTrip& t : history) {
        if (out.size() >= 3) break;
        if (std::none_of(out.begin(), out.end(), [&t](const CabTrip& o) { return o.label == t.label; })) out.push_back(t);
    }
    return out;
}

CabContext FakeCabService::context() const {
    CabContext c;
    c.in_vehicle = player_in_vehicle();
    c.traffic = true;
    return c;
}

// An active order is closed without a fee and reported as finished; a mere choice or quote just
// returns to idle, with no order_finished.
void FakeCabService::on_world_jump() {
    if (order.active()) {
        end(State::CANCELLED, "saut", 0);
    } else if (order.state == State::CHOOSING || order.state == State::QUOTED) {
        set_state(State::IDLE);
    }
}

void FakeCabService::_process(double delta) {
    switch (order.state) {
        case State::WAITING:
            order.car_distance_m -= APPROACH_MPS * delta;
            if (order.car_distance_m <= 0.0) {
                order.car_distance_m = 0.0;
                order.waited_s = 0.0;
                set_state(State::ARRIVED);
            }
            break;
        case State::ARRIVED:
            order.waited_s += delta;
            if (order.waited_s >= CabOrder::WAIT_S) end(State::CANCELLED, "absent", CabFare::CANCEL_FEE_CENTS);
            break;
        case State::ABOARD:
            order.done_m += TRIP_MPS * delta;
            // The last step may carry done_m past the route's length, which is why the test is >=
            // and remaining_m clamps at zero.
            if (order.done_m >= order.route_m) end(State::PAID, "arrive", order.price_cents);
            break;
        default: break;
    }
}

// The charge never exceeds the balance: a fee of 500 with 300 in the wallet takes 300. With no
// wallet, or if the spending is refused, charged stays 0 and the order still ends.
void FakeCabService::end(State state, std::string_view reason, int64_t cents) {
    Wallet* wallet = tree() ? Wallet::find(*tree()) : nullptr;
    int64_t charged = 0;
    const int64_t take = wallet ? std::min(cents, wallet->cents()) : 0;
    if (take > 0 && wallet->spend(take, PAY_REASON)) charged = take;
    CabOrder ended = order;
    ended.state = state;
    ended.reason.assign(reason);
    ended.charged_cents = charged;
    if (state == State::PAID) {
        ++stats.count;
        CabTrip trip;
        trip.label = ended.destination.label;
        trip.cents = charged;
        trip.m = ended.done_m;
        trip.hour = ended.hour;
        trip.reason = ended.reason;
        trip.x = ended.destination.xz.x;
        trip.z = ended.destination.xz.y;
        history.insert(history.begin(), trip);
        // New trips go in at the front, so cutting to ten drops the oldest.
        if (history.size() > 10) history.resize(10);
    }
    stats.spent_cents += charged;
    // The live order is reset before the signals go out: listeners to order_finished read the
    // result from the copy while the service is already idle.
    order = CabOrder{};
    quote_route.clear();
    order_finished.emit(ended);
    order_changed.emit(order);
}

}  // namespace game
