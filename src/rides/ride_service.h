#pragma once
// RideService: the driver mode of ride hailing (the first node of group "rides", which it joins
// on entering the scene tree). Online and at the wheel of a car, the player is offered rides
// (at most 3 at once, each for 45 s), takes one, which becomes the current ride, and is paid at
// its end. The phone shows this service's fields and signals and hands the player's choices to
// its operations; the missions lock it while they run.
//
// This base keeps the offers, the current ride and the statistics, lets offers expire on its own
// clock and ends rides. Making offers and supervising a ride under way belong to the subclasses
// that have clients and cars to do it with.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "src/profiles/contracts/save_section.h"
#include "src/rides/contracts/driver_mode.h"
#include "src/rides/ride.h"

namespace game {

class RideService : public engine::Node, public DriverMode, public WorldJumpListener {
public:
    static constexpr int MAX_OFFERS = 3;
    static constexpr double OFFER_MS = 45000.0;  // how long an offer stands
    static constexpr double PAY_NEAR_M = 40.0;   // a client cancelled this near the drop-off pays

    explicit RideService(std::string name = "RideService");

    bool online = false;
    std::vector<Ride> offers;      // OFFERED, oldest first
    std::optional<Ride> current;   // the ride under way
    std::vector<glm::vec2> route;  // guidance of the current ride
    bool auto_offers = true;
    bool locked = false;           // neither going online nor taking an offer
    DriverStats totals;            // paid rides, payouts plus tips, ratings, cancellations

    engine::Signal<bool> online_changed;
    engine::Signal<const std::vector<Ride>&> offers_changed;  // added, expired, declined or dropped
    engine::Signal<const Ride&> ride_changed;                 // every state change, the end included
    engine::Signal<const Ride&> ride_finished;                // after ride_changed, once paid

    // False while a ride runs or the service is locked, when the player does not drive a car or
    // the id is unknown; else the offer becomes the current ride going to the pick-up and the
    // other offers are dropped.
    virtual bool accept(int id);
    // The offer leaves the list, CANCELLED for "refus".
    virtual void decline(int id);
    // Going online is refused while locked or when the player does not drive a car; going
    // offline drops the offers. Nothing when unchanged.
    void set_online(bool on) override;
    // Ends the current ride CANCELLED for `reason`; a client aboard within 40 m of the drop-off
    // pays instead. Nothing without a current ride.
    virtual void cancel(std::string_view reason = "joueur");
    // m left along `route` from the car; 0 without a ride or a route.
    [[nodiscard]] virtual double remaining_m() const;
    // A teleport, a load or a new game: the current ride cancelled for "saut_de_monde" (not
    // counted as a cancellation), the offers dropped, offline.
    void on_world_jump() override;

    // The service's clock: ms of unpaused frames since it entered the tree. Offer expiry times
    // are on it.
    [[nodiscard]] double now_ms() const { return now_ms_; }

    // The shortest distance (m) from `p` to the polyline through `points`, across its segments:
    // infinite for an empty polyline, the distance to the point for a single point.
    [[nodiscard]] static double distance_to_polyline(std::span<const glm::vec2> points, glm::vec2 p);

    // --- DriverMode
    [[nodiscard]] bool has_current_ride() const override { return current.has_value(); }
    void go_offline() override { set_online(false); }
    void set_locked(bool on) override { locked = on; }
    [[nodiscard]] bool is_online() const override { return online; }
    [[nodiscard]] DriverStats stats() const override { return totals; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

    // The player sits at the wheel of a car.
    [[nodiscard]] virtual bool player_drives_car() const;
    // The ground position of the car the player drives, none when they drive none.
    [[nodiscard]] virtual std::optional<glm::dvec2> car_xz() const;
    // Ends the current ride in `state` (PAID, CANCELLED or FAILED): counts it, pays a paid one
    // into the wallet, then emits ride_changed and ride_finished.
    void finish(Ride::State state, std::string_view reason);
    // Drops every offer; true when there was one.
    bool drop_offers();

private:
    double now_ms_ = 0.0;
};

}  // namespace game
