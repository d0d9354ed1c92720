/*
 * Runs a periodic check that picks blocked cars and takes them out of the simulation. A jam
 * analysis supplies the heads, each with a range of queued cars; a first pass over them updates
 * the memory of starved heads, and a second consults that memory and removes cars. The order
 * matters: a head starved now must have its sighting recorded before its grace is judged.
 */
#include "src/traffic/traffic_untangle.h"

#include <algorithm>

#include "src/traffic/traffic_sim.h"

namespace game {

void TrafficUntangle::reserve(int cars) {
    const auto n = static_cast<size_t>(std::max(cars, 0));
    analysis_.reserve(cars);
    kept_.reserve(n);
    moved_ahead_.reserve(n);
    renewed_.reserve(n);
}

void TrafficUntangle::protect(const TrafficCar& car) {
    // Inserting at the lower bound keeps the ids sorted and unique, which the binary searches rely
    // on.
    const auto it = std::lower_bound(kept_.begin(), kept_.end(), car.id);
    if (it == kept_.end() || *it != car.id) kept_.insert(it, car.id);
}

void TrafficUntangle::release(const TrafficCar& car) {
    const auto it = std::lower_bound(kept_.begin(), kept_.end(), car.id);
    if (it != kept_.end() && *it == car.id) kept_.erase(it);
}

bool TrafficUntangle::is_protected(const TrafficCar& car) const { return std::binary_search(kept_.begin(), kept_.end(), car.id); }

bool TrafficUntangle::removable(const TrafficSim& sim, int slot, const HiddenTest& hidden) const {
    if (!sim.is_live(slot)) return false;
    const TrafficCar& c = sim.slot(slot);
    if (is_protected(c) || !c.pose_valid) return false;
    return !hidden || hidden(c.pos + glm::vec3(0.0F, TrafficSim::SIGHT_LIFT, 0.0F));
}

bool TrafficUntangle::in_grace(const TrafficCar& head, double now) const {
    for (const auto& [id, seen] : moved_ahead_) {
        // Seen starved at 100 s, a head has grace at 119 s but not at 120 s, and none once it has
        // stood 100 s.
        if (id == head.id) return now - seen < STARVED_GRACE && head.stuck < STARVED_MAX;
    }
    return false;
}

int TrafficUntangle::pick_target(const TrafficSim& sim, const TrafficJam::Analysis::Entry& head, const HiddenTest& hidden) const {
    if (removable(sim, head.head, hidden)) return head.head;
    // This wait also covers a head that is protected or has no valid pose, not just one in view.
    if (sim.slot(head.head).stuck < VISIBLE_AFTER) return -1;
    for (int k = head.queue_begin; k < head.queue_end; ++k) {
        if (removable(sim, analysis_.queue[k], hidden)) return analysis_.queue[k];
    }
    return -1;
}

int TrafficUntangle::step(TrafficSim& sim, const HiddenTest& hidden) {
    const double now = sim.time();
    if (now < next_) return 0;
    next_ = now + PERIOD;
    TrafficJam::blocked_heads(sim, AFTER, analysis_);
    // Starved heads are seen now; the others keep their last sighting; the rest is forgotten.
    renewed_.clear();
    for (const TrafficJam::Analysis::Entry& e : analysis_.heads) {
        const int id = sim.slot(e.head).id;
        if (e.starved) {
            renewed_.emplace_back(id, now);
            continue;
        }
        const auto old = std::find_if(moved_ahead_.begin(), moved_ahead_.end(), [&](const auto& p) { return p.first == id; });
        // The old time is kept, so the grace runs out unless the head is found starved again.
        if (old != moved_ahead_.end()) renewed_.push_back(*old);
    }
    moved_ahead_.swap(renewed_);
    int removed = 0;
    for (const TrafficJam::Analysis::Entry& e : analysis_.heads) {
        if (removed >= MAX_PER_CHECK) break;
        // A car removed for an earlier head may have been this one.
        if (!sim.is_live(e.head)) continue;
        // Heads of a cycle get no grace.
        if (!e.cycle && in_grace(sim.slot(e.head), now)) continue;
        const int target = pick_target(sim, e, hidden);
        if (target < 0) continue;
        const size_t before = sim.cars().size();
        sim.remove_car(sim.slot(target));
        // Counts a removal only if the list of cars really shrank.
        removed += sim.cars().size() < before ? 1 : 0;
    }
    return removed;
}

}  // namespace game
