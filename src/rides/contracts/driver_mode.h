#pragma once
// DriverMode: what the missions ask of the ride-hailing driver mode (the first node of group
// "rides"): whether a ride is under way, and a lock on going online and taking offers while a
// mission runs; the phone's start screen also reads its statistics and puts it online.

#include <cstdint>

namespace game {

struct DriverStats {
    int count = 0;             // paid rides
    int64_t earned_cents = 0;  // payouts plus tips
    double rating_sum = 0.0;
    int cancelled = 0;
};

class DriverMode {
public:
    static constexpr const char* GROUP = "rides";

    virtual ~DriverMode() = default;

    [[nodiscard]] virtual bool has_current_ride() const = 0;
    // Offline, its pending offers dropped.
    virtual void go_offline() = 0;
    // Locked, it can neither go online nor take an offer.
    virtual void set_locked(bool locked) = 0;
    // Going online is refused while locked or when the player does not drive a car.
    virtual void set_online(bool /*on*/) {}
    [[nodiscard]] virtual bool is_online() const { return false; }
    [[nodiscard]] virtual DriverStats stats() const { return {}; }
};

// The cab the player ordered, as a vehicle: the player rides it at its wheel seat as a client.
class CabCar {
public:
    virtual ~CabCar() = default;
};

}  // namespace game
