#pragma once
// TrafficImpacts: which traffic car the player's driven car has just struck, and which stopped
// car the player can take from its driver. Pure choices over the simulation's records; the
// traffic node turns the chosen record into a real car.

#include <functional>

#include <glm/vec3.hpp>

#include "src/traffic/traffic_car.h"

namespace game {

class TrafficSim;

class TrafficImpacts {
public:
    static constexpr float IMPACT_SPEED = 2.5f;    // m/s, least relative speed that promotes
    static constexpr float IMPACT_REACH = 8.0f;    // m, cars looked at around the player's car
    static constexpr float IMPACT_SIDE = 1.2f;     // m grown on each side of the car's box
    static constexpr float IMPACT_END = 2.6f;      // m grown at each end
    static constexpr float TAKE_REACH = 3.0f;      // m, ground distance to a driver door
    static constexpr float TAKE_SPEED = 1.0f;      // m/s
    static constexpr float TAKE_NEAR = 6.0f;       // m, cars looked at around the player
    static constexpr float TAKE_HEIGHT = 2.0f;     // m, door height difference allowed
    static constexpr float DOOR_OUT = 0.3f;        // m beyond the car's side
    static constexpr float DOOR_Z = 0.25f;         // m forward of the car's middle
    static constexpr float DRIVER_RADIUS = 0.35f;  // m
    static constexpr float DRIVER_HEIGHT = 1.5f;   // m, capsule of the blocked test
    static constexpr float DRIVER_LIFT = 1.05f;    // m, capsule centre above the ground

    // Box size (width, height, length) of a car model.
    using SizeOf = std::function<glm::vec3(int model)>;
    // Whether a car is protected from being taken (a routed car).
    using Pinned = std::function<bool(const TrafficCar&)>;

    // The point just outside the driver's door, in the world.
    [[nodiscard]] static glm::vec3 driver_door(const TrafficCar& car, glm::vec3 size);
    // The takeable car whose driver door is nearest to `pos` on the ground, strictly within
    // `reach`; nullptr when none.
    [[nodiscard]] static TrafficCar* takeable(TrafficSim& sim, const SizeOf& size_of, const Pinned& pinned, glm::vec3 pos,
                                              float reach = TAKE_REACH);
    // The first car the player's car (at `at`, moving at `velocity`) is striking now; nullptr
    // when none.
    [[nodiscard]] static TrafficCar* struck(TrafficSim& sim, const SizeOf& size_of, glm::vec3 at, glm::vec3 velocity);
    // The car's own velocity: its forward axis times its speed.
    [[nodiscard]] static glm::vec3 velocity_of(const TrafficCar& car);
};

}  // namespace game
