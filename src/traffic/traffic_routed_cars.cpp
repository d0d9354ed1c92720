/*
 * Puts cars in the routed simulation on behalf of a caller that steers them, and takes them out
 * again. The calls hold no state of their own: each one reaches the simulation through the
 * TrafficCars it is given, and a null or missing one gives null, false or the default size.
 */
#include "src/traffic/traffic_routed_cars.h"

#include "src/traffic/traffic_cars.h"

namespace game {

TrafficCar* TrafficRoutedCars::add(TrafficCars* traffic, int edge_id, float s, int lane, int model, float speed) {
    TrafficRoutedSim* sim = traffic ? traffic->sim() : nullptr;
    if (!sim || !traffic->ready_all() || !traffic->enabled()) return nullptr;
    if (edge_id < 0 || edge_id >= sim->graph().edge_count()) return nullptr;
    const int before = static_cast<int>(sim->cars().size());
    TrafficCar& car = sim->add_car(edge_id, s, lane, speed, model);
    // An add_car that refuses still returns a reference, to a slot already freed, so only the car
    // count tells whether the car joined.
    if (static_cast<int>(sim->cars().size()) == before) return nullptr;
    sim->pin(car);
    sim->update_pose(car);
    return &car;
}

bool TrafficRoutedCars::has(const TrafficCars* traffic, const TrafficCar* car) {
    const TrafficRoutedSim* sim = traffic ? traffic->sim() : nullptr;
    if (!sim || !car) return false;
    // Compares addresses without reading through the car pointer, which may be that of a car
    // already gone.
    for (const int slot : sim->cars()) {
        if (&sim->slot(slot) == car) return true;
    }
    return false;
}

void TrafficRoutedCars::remove(TrafficCars* traffic, TrafficCar* car) {
    if (!has(traffic, car)) return;
    if (TrafficBodies* bodies = traffic->bodies()) bodies->release(car->id);
    traffic->sim()->remove_car(*car);
    traffic->_release_removed();
}

bool TrafficRoutedCars::spawn_free(const TrafficCars* traffic, int edge_id, float s, int lane) {
    const TrafficRoutedSim* sim = traffic ? traffic->sim() : nullptr;
    if (!sim || edge_id < 0 || edge_id >= sim->graph().edge_count()) return false;
    return sim->_free_for_spawn(edge_id, s, lane);
}

glm::vec3 TrafficRoutedCars::size_of(const TrafficCars* traffic, const TrafficCar* car) {
    if (!traffic || !car) return DEFAULT_SIZE;
    return traffic->box_size(car->model);
}

}  // namespace game
