/*
 * Clears cars around a point in two passes, choosing the slots and then freeing each body and
 * record, before the traffic node releases what was removed.
 */
#include "src/traffic/traffic_clear_around.h"

#include <cmath>
#include <vector>

#include "src/traffic/traffic_cars.h"

namespace game {

int TrafficClearAround::run(TrafficCars* traffic, glm::vec3 p, float radius) {
    TrafficSim* sim = traffic ? traffic->sim() : nullptr;
    if (!sim) return 0;
    // Slots are collected first so that remove_car() never runs while the simulation's list is
    // being walked.
    std::vector<int> gone;
    for (const int slot : sim->cars()) {
        const TrafficCar& car = sim->slot(slot);
        if (std::hypot(car.pos.x - p.x, car.pos.z - p.z) < radius) gone.push_back(slot);
    }
    for (const int slot : gone) {
        TrafficCar& car = sim->slot(slot);
        if (TrafficBodies* bodies = traffic->bodies()) bodies->release(car.id);
        sim->remove_car(car);
    }
    traffic->_release_removed();
    return static_cast<int>(gone.size());
}

int TrafficCars::clear_around(glm::vec3 point, float radius) { return TrafficClearAround::run(this, point, radius); }

}  // namespace game
