#pragma once
// TrafficClearAround: removes every traffic car, routed ones too, whose ground distance to a
// point is below a radius (a test vehicle put back at its start clears 15 m around it).

#include <glm/vec3.hpp>

namespace game {

class TrafficCars;

class TrafficClearAround {
public:
    // The number of cars removed; 0 without a traffic node or simulation.
    static int run(TrafficCars* traffic, glm::vec3 p, float radius);
};

}  // namespace game
