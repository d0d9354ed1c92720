#pragma once
// BusStepAside: when a pedestrian in a bus's path is asked to step aside. The bus network's
// obstacle probe asks for every obstacle it measures, and once more for the bus's blocker. A
// pedestrian standing still in the lane is asked at once; one who walks is left to clear the way
// by itself and asked only once it has held the bus for a while. Class-level; main thread.

#include "engine/core/node.h"

namespace game {

class BusVehicle;

class BusStepAside {
public:
    static constexpr double AHEAD = 30.0;      // m: only pedestrians nearer along the path are asked
    static constexpr float CLEAR = 2.4f;       // m asked of the pedestrian's dodge
    static constexpr double STILL = 0.3;       // m/s: at most this fast on the ground counts as still
    static constexpr double HELD_AFTER = 3.0;  // s a bus is held before a walking blocker is asked

    // Requests made so far, repeats included.
    static inline int asked = 0;

    // Asks a still pedestrian `distance` m ahead along the bus's path.
    static void ask(engine::Node* node, const BusVehicle& bus, double distance);
    // Asks a walking pedestrian that blocks a bus held `held` s, `distance` m ahead.
    static void ask_blocker(engine::Node* blocker, const BusVehicle& bus, double distance, double held);

private:
    // Asks `node` when it is a pedestrian that can dodge and whose stillness is `still`.
    static void request(engine::Node* node, const BusVehicle& bus, bool still);
};

}  // namespace game
