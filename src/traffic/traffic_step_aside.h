#pragma once
// TrafficStepAside: every half second of simulation time, cars stopped for 4 s or more ask the
// standing pedestrians just in front of them to step aside, so that a pedestrian standing on
// the road does not hold the traffic up for ever.

#include <functional>
#include <span>
#include <vector>

namespace engine {
class Node3D;
}

namespace game {

class DodgingPedestrian;
class TrafficSim;
struct TrafficCar;

class TrafficStepAside {
public:
    static constexpr double ASK_AFTER = 4.0;   // s stopped
    static constexpr float AHEAD = 4.0F;       // m in front of the car
    static constexpr float BEHIND = 0.5F;      // m behind its front still counted
    static constexpr float CLEAR = 2.0F;       // m asked of the body's centre line
    static constexpr float STILL = 0.3F;       // m/s, above it a pedestrian walks on
    static constexpr double PERIOD = 0.5;      // s of simulation time
    static constexpr float CELL = 6.0F;        // m
    static constexpr float SIDE_MARGIN = 0.45F;   // m, the simulation's obstacle margin
    static constexpr float LEVEL = 3.0F;          // m of height difference still counted
    static constexpr float PEDESTRIAN_HALF = 0.35F;  // m

    using BodyOf = std::function<const engine::Node3D*(const TrafficCar&)>;

    // The requests made; at most one run per PERIOD of simulation time.
    static int run(TrafficSim& sim, std::span<DodgingPedestrian* const> npcs, const BodyOf& body_of);
    // Forgets the time of the last run (tests).
    static void clear();
};

}  // namespace game
