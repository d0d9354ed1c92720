#pragma once
// GivingWayNetwork: what a network whose vehicles give way to the trams (the buses, the road
// traffic) tells the tram network of a tram that must wait all the same: before a crossing or a
// street run along its track against it, while one of that network's vehicles is still on it. A
// tram's probe asks it at every step; the tram network finds it by casting the network node.

#include <limits>

#include "engine/core/node.h"
#include "src/tram/contracts/guided_vehicle.h"

namespace game {

struct PriorityWait {
    double distance = std::numeric_limits<double>::infinity();  // m from the tram's head to where it waits
    engine::Node* body = nullptr;                                // the vehicle it waits for
};

class GivingWayNetwork {
public:
    virtual ~GivingWayNetwork() = default;
    // Where the tram waits; none (infinite, null) when nothing it must wait for stands ahead.
    [[nodiscard]] virtual PriorityWait priority_wait(const GuidedVehicle& tram) const = 0;
};

}  // namespace game
