/*
 * Selects traffic cars by geometry and speed from the simulation's live slots. Both searches walk
 * the same list and drop cars without a valid pose before reading their position; one then ranks
 * cars by door distance, the other stops at the first car that passes its box and speed tests. The
 * returned pointer refers to the simulation's own record, which the caller does not own.
 */
#include "src/traffic/traffic_impacts.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

glm::vec3 forward_of(const TrafficCar& car) { return {std::sin(car.yaw), 0.0f, std::cos(car.yaw)}; }

// A world point in the car's frame turned by its yaw only: +x the driver's side, +z forward.
glm::vec3 to_car_frame(const TrafficCar& car, glm::vec3 p) {
    const glm::vec3 f = forward_of(car);
    // At yaw 0 forward is (0, 0, 1) and this gives (1, 0, 0), the +x side on which driver_door
    // also places its point.
    const glm::vec3 side(f.z, 0.0f, -f.x);
    const glm::vec3 d = p - car.pos;
    return {glm::dot(d, side), d.y, glm::dot(d, f)};
}

}  // namespace

glm::vec3 TrafficImpacts::driver_door(const TrafficCar& car, glm::vec3 size) {
    return glm::vec3(car.xform * glm::vec4(size.x * 0.5f + DOOR_OUT, 0.0f, DOOR_Z, 1.0f));
}

glm::vec3 TrafficImpacts::velocity_of(const TrafficCar& car) { return forward_of(car) * car.v; }

TrafficCar* TrafficImpacts::takeable(TrafficSim& sim, const SizeOf& size_of, const Pinned& pinned, glm::vec3 pos,
                                     float reach) {
    TrafficCar* best = nullptr;
    // Starting at the reach makes one comparison do two jobs: a door at exactly the reach is
    // refused, and of two equally near doors the first listed wins.
    float best_d = reach;
    for (const int slot : sim.cars()) {
        TrafficCar& car = sim.slot(slot);
        if (!car.pose_valid || car.v > TAKE_SPEED || car.on_move) continue;
        if (pinned && pinned(car)) continue;
        // A cheap test on the car's position, made before the model size is looked up and the door
        // computed.
        if (glm::distance(car.pos, pos) > TAKE_NEAR) continue;
        const glm::vec3 door = driver_door(car, size_of(car.model));
        if (std::abs(door.y - pos.y) > TAKE_HEIGHT) continue;
        const float d = std::hypot(door.x - pos.x, door.z - pos.z);
        if (d >= best_d) continue;
        best_d = d;
        best = &car;
    }
    return best;
}

TrafficCar* TrafficImpacts::struck(TrafficSim& sim, const SizeOf& size_of, glm::vec3 at, glm::vec3 velocity) {
    for (const int slot : sim.cars()) {
        TrafficCar& car = sim.slot(slot);
        if (!car.pose_valid || glm::distance(car.pos, at) > IMPACT_REACH) continue;
        const glm::vec3 size = size_of(car.model);
        const glm::vec3 local = to_car_frame(car, at);
        // The box is tested in the car's yaw frame, so x and z line up with width and length. A
        // car 1.8 m wide and 4.4 m long is reached within 0.9 + 1.2 = 2.1 m sideways and 2.2 + 2.6
        // = 4.8 m lengthways.
        if (std::abs(local.x) > size.x * 0.5f + IMPACT_SIDE || std::abs(local.z) > size.z * 0.5f + IMPACT_END) continue;
        // The relative speed counts: at 10 m/s behind a car doing 8 m/s the difference is 2, under
        // the 2.5 needed, while the same car standing gives 10.
        if (glm::length(velocity - velocity_of(car)) < IMPACT_SPEED) continue;
        return &car;
    }
    return nullptr;
}

}  // namespace game
