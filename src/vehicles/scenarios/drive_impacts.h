#pragma once
// DriveImpacts: the test bench's impacts against a wall, a kerb, a parked car body and a
// record of the parked-car layer. Each run holds a speed into the obstacle, notes the contact
// and measures the car for a while after.

#include <functional>

#include "engine/core/task.h"
#include "src/vehicles/scenarios/drive_probe.h"

namespace game {

class DriveBench;

class DriveImpacts {
public:
    using Result = engine::Task<DriveMeasures>;
    // The owner under which the record test gives the parked-car layer its record.
    static constexpr int TILE = 990001;

    [[nodiscard]] static Result wall(DriveBench& bench, double kmh, double angle_deg);
    [[nodiscard]] static Result kerb(DriveBench& bench, double kmh, double angle_deg);
    [[nodiscard]] static Result parked_car(DriveBench& bench, double kmh);
    // A parked-car record of the layer (made when missing) that the car shoves, each call on a
    // fresh strip 40 m further along x. The record stands `lateral` m to the car's left of its
    // line, turned by `angle_deg` to the right: at 1.4 m and 20° the car's front corner meets
    // its rear corner, as when pulling out of a kerbside place.
    [[nodiscard]] static Result parked_static(DriveBench& bench, double kmh, double angle_deg = 0.0,
                                              double lateral = 0.5);

private:
    // The shared run: hold v into whatever stands ahead, until `after` seconds past contact.
    [[nodiscard]] static Result hit(DriveBench& bench, double kmh, double after, std::function<void()> probe);
};

}  // namespace game
