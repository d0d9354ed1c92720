#pragma once
// PriorityNetwork: what road traffic takes of a guided network whose vehicles cars give way to
// where its lines cross the roads (the trams, the buses). Road traffic reads its lines once, on
// its worker, to find where they cross the roads; reads its vehicles live on every regrouping
// (so vehicles the network adds later are seen); and, for lines that slow down at those
// crossings, has the network plan the slow-down on that worker and install it afterwards on the
// main thread.
//
// A network offers it beside GuidedNetwork; road traffic finds it by casting the network node.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "src/tram/contracts/guided_vehicle.h"

namespace game {

class TramLine;

// The vehicles cars give way to, read one at a time.
class PriorityVehicles {
public:
    virtual ~PriorityVehicles() = default;
    // Every vehicle, parked ones included; a vehicle's line() indexes the network's lines.
    [[nodiscard]] virtual int priority_count() const = 0;
    // Vehicle i; nullptr for a bad index.
    [[nodiscard]] virtual const GuidedVehicle* priority_vehicle(int i) const = 0;
};

// Per line, the distances along it (m) where a road crosses it.
using RoadCrossingDistances = std::map<const TramLine*, std::vector<double>>;

// What a network planned for its road crossings; only that network reads it.
class RoadCrossingPlan {
public:
    virtual ~RoadCrossingPlan() = default;
};

// Plans the slow-down from the crossings; safe on a worker (it reads the lines only).
using RoadCrossingPlanner = std::function<std::shared_ptr<RoadCrossingPlan>(const RoadCrossingDistances&)>;

class PriorityNetwork : public PriorityVehicles {
public:
    // Tram lines (cars give way from 70 m, or 8 s of the vehicle's speed), not bus routes (30 m).
    [[nodiscard]] virtual bool tram_lines() const = 0;
    // Its lines in its own order, shared so that the worker may read them while the network
    // lives on.
    [[nodiscard]] virtual std::vector<std::shared_ptr<const TramLine>> priority_lines() const = 0;
    // The planner of its road crossings; empty when its lines keep their speeds there.
    [[nodiscard]] virtual RoadCrossingPlanner road_crossing_planner() const { return {}; }
    // Installs a plan its planner made (main thread).
    virtual void apply_road_crossing_plan(RoadCrossingPlan& /*plan*/) {}
};

}  // namespace game
