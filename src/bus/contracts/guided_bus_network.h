#pragma once
// GuidedBusNetwork: what other areas read of the bus network node ("BusNetwork" under "Nantes")
// beyond what every guided network offers: its buses, its junction controller, and what holds a
// bus back.

#include <string>

#include "src/bus/contracts/guided_bus.h"
#include "src/tram/contracts/guided_junctions.h"
#include "src/tram/contracts/guided_network.h"

namespace game {

class GuidedBusNetwork : public GuidedNetwork {
public:
    // Every bus, parked ones included.
    [[nodiscard]] virtual int bus_count() const = 0;
    [[nodiscard]] virtual const GuidedBus& bus(int i) const = 0;
    // Its junction controller; nullptr while it has none.
    [[nodiscard]] virtual const GuidedJunctions* junctions() const = 0;
    // m free before one of its buses, obstacles included (its controller's holders are given
    // as guided vehicles).
    [[nodiscard]] virtual float free_distance_ahead(const GuidedVehicle& bus) const = 0;
    // One French line on what holds one of its buses.
    [[nodiscard]] virtual std::string wait_reason(const GuidedVehicle& bus) const = 0;
};

}  // namespace game
