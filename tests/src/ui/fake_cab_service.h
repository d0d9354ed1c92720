/*
 * Plays the cab service for tests without a real ride behind it. The order calls either return a
 * code set by the test or move the shared order on through set(), which announces the change;
 * arrival and boarding happen only when the test calls set() itself. Counters record cancel and
 * skip calls, and the remaining queries answer from public fields or with fixed values.
 */
#pragma once
// Test fake of the cab service.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "src/rides/contracts/cab_service.h"

namespace game::test {

// A cab service whose answers the test sets: codes per step, a balance, and the order moved by
// hand; cancelling applies the fee rule of an arrived car.
class FakeCabService : public engine::Node, public CabService {
public:
    using State = CabOrder::State;

    FakeCabService() : engine::Node("Cab") { add_to_group(GROUP); }

    // A non-empty code is returned before the order changes or a signal goes out. refusal_now
    // affects confirm_refusal() alone; confirm() does not consult it.
    std::string begin_code, choose_code, confirm_code, refusal_now;
    int64_t balance = 100000;
    double remaining = 800.0;
    int cancels = 0;
    int skips = 0;
    engine::Node3D* car = nullptr;  // the cab car the player may sit in
    std::vector<CabTrip> recent;    // what recent_places() answers

    std::string begin() override {
        if (!begin_code.empty()) return begin_code;
        set(State::CHOOSING);
        return "";
    }
    std::string choose(glm::dvec2 xz, std::string_view label) override {
        if (!choose_code.empty()) return choose_code;
        // The quote is filled in before the state changes, so listeners receive it complete.
        order.destination = {xz, std::string(label)};
        order.route_m = 2400;
        order.est_s = 420;
        order.price_cents = 1250;
        quote_route = {{0, 0}, {100, 50}};
        set(State::QUOTED);
        return "";
    }
    std::string confirm() override {
        if (!confirm_code.empty()) return confirm_code;
        set(State::WAITING);
        return "";
    }
    [[nodiscard]] std::string confirm_refusal() const override {
        if (!refusal_now.empty()) return refusal_now;
        // Equality is enough: with a price of 1250, a balance of 1249 gives "solde" and 1250 gives
        // no refusal.
        return balance < order.price_cents ? "solde" : "";
    }
    void back() override { set(order.state == State::QUOTED ? State::CHOOSING : State::IDLE); }
    bool cancel() override {
        // Counts the refused attempts too, such as one made aboard.
        ++cancels;
        if (order.state == State::ABOARD) return false;
        // Before confirmation there is nothing to charge, so the order goes idle without
        // order_finished.
        if (order.state != State::WAITING && order.state != State::ARRIVED) {
            set(State::IDLE);
            return true;
        }
        // Only this copy is ever CANCELLED. While order_finished runs, the order itself is still
        // WAITING or ARRIVED; it turns IDLE afterwards.
        CabOrder ended = order;
        ended.reason = "joueur";
        ended.charged_cents = order.state == State::ARRIVED ? CabFare::CANCEL_FEE_CENTS : 0;
        ended.state = State::CANCELLED;
        order_finished.emit(ended);
        set(State::IDLE);
        return true;
    }
    // Counts first, so the answer is true from the first call.
    bool skip() override { return ++skips > 0; }
    [[nodiscard]] double remaining_m() const override { return remaining; }
    [[nodiscard]] int64_t missing_cents() const override {
        // Zero outside a quote; in one, a price of 1250 and a balance of 1000 leave 250 missing.
        return order.state == State::QUOTED ? std::max<int64_t>(order.price_cents - balance, 0) : 0;
    }
    [[nodiscard]] std::vector<CabTrip> recent_places() const override { return recent; }
    [[nodiscard]] CabContext context() const override { return {}; }
    [[nodiscard]] bool skipping() const override { return false; }
    bool try_board(PlayerCharacter&) override { return false; }
    void forget_player_position() override {}
    [[nodiscard]] engine::Node3D* cab() const override { return car; }
    void on_world_jump() override {}

    // Emits even when the state stays the same, and leaves the other fields alone: an idle order
    // keeps its last destination and price.
    void set(State s) {
        order.state = s;
        order_changed.emit(order);
    }
};

}  // namespace game::test
