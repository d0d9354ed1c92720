#pragma once
// GuidedJunctions: what other areas read of the junction controller of a guided network (the
// clusters of line junctions that one vehicle at a time may hold): how many times a vehicle was
// found inside a cluster another held, who holds each cluster and over which stretch of its line,
// and how far a vehicle may run before the next cluster it must wait for.

#include <optional>

#include <glm/vec2.hpp>

#include "src/tram/contracts/guided_vehicle.h"

namespace game {

class GuidedJunctions {
public:
    virtual ~GuidedJunctions() = default;

    // Times a vehicle was found inside a cluster already held by another.
    [[nodiscard]] virtual int intrusions() const = 0;
    [[nodiscard]] virtual int cluster_count() const = 0;
    // The vehicles inside cluster c, in the controller's order.
    [[nodiscard]] virtual int holder_count(int c) const = 0;
    [[nodiscard]] virtual const GuidedVehicle& holder(int c, int k) const = 0;
    // m along the vehicle's line, from and to, of cluster c; none when the cluster is not on it.
    [[nodiscard]] virtual std::optional<glm::vec2> span_on(int c, const GuidedVehicle& v) const = 0;
    // m the vehicle may run before a cluster it must wait for.
    [[nodiscard]] virtual float free_distance(const GuidedVehicle& v) const = 0;
};

}  // namespace game
