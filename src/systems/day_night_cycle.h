#pragma once
// DayNightCycle: what the rest of the game asks of the day and night cycle without holding its
// node. The street lamps' state is class-level: lamps, car headlights and windows all follow
// the one answer. The cycle sets it at each update; before its first update it is false.

#include <atomic>

namespace game {

class DayNightCycle {
public:
    [[nodiscard]] static bool street_lights_on() { return lights_on().load(std::memory_order_relaxed); }
    static void set_street_lights_on(bool on) { lights_on().store(on, std::memory_order_relaxed); }

private:
    static std::atomic<bool>& lights_on() {
        static std::atomic<bool> on{false};
        return on;
    }
};

}  // namespace game
