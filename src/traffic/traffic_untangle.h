#pragma once
// TrafficUntangle: removes traffic cars that stand for good without a reason. Once a simulated
// second it takes the blocked heads stopped for 60 s and removes at most two of them that are out
// of sight; a head waiting for a gap in a moving stream gets a grace, and a head that stays in
// view for 150 s gives way to the removal of the nearest car behind it. Protected cars (pinned
// routed cars) are never removed. One per simulation, run by its despawning pass.

#include <functional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "src/traffic/traffic_jam.h"

namespace game {

class TrafficSim;
struct TrafficCar;

class TrafficUntangle {
public:
    static constexpr double PERIOD = 1.0;         // s between checks
    static constexpr float AFTER = 60.0F;         // s stopped before a head is removed
    static constexpr float VISIBLE_AFTER = 150.0F;  // s a head in view stands before the queue gives
    static constexpr int MAX_PER_CHECK = 2;
    static constexpr double STARVED_GRACE = 20.0;  // s since a head was last seen starved
    static constexpr float STARVED_MAX = 100.0F;   // s a starved head may stand
    // A 3D point is out of the player's sight.
    using HiddenTest = std::function<bool(glm::vec3)>;

    // Grows the analysis and the lists for a traffic of `cars` cars, so checks allocate nothing.
    void reserve(int cars);
    void protect(const TrafficCar& car);
    void release(const TrafficCar& car);
    [[nodiscard]] bool is_protected(const TrafficCar& car) const;
    // Checks at most once a simulated second; returns the cars removed. `hidden` absent:
    // everything counts as out of sight.
    int step(TrafficSim& sim, const HiddenTest& hidden);

private:
    [[nodiscard]] bool removable(const TrafficSim& sim, int slot, const HiddenTest& hidden) const;
    [[nodiscard]] int pick_target(const TrafficSim& sim, const TrafficJam::Analysis::Entry& head, const HiddenTest& hidden) const;
    [[nodiscard]] bool in_grace(const TrafficCar& head, double now) const;

    double next_ = 0.0;                               // s, simulation time of the next check
    std::vector<int> kept_;                           // ids of the protected cars, sorted
    std::vector<std::pair<int, double>> moved_ahead_;  // head id, last time found starved
    std::vector<std::pair<int, double>> renewed_;      // scratch for the renewal
    TrafficJam::Analysis analysis_;
};

}  // namespace game
