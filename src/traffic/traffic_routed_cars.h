#pragma once
// TrafficRoutedCars: the cars another area puts in the traffic and steers itself (the cab of a
// ride): added pinned and posed at once, tested, removed with their body, and measured.

#include <glm/vec3.hpp>

namespace game {

class TrafficCars;
struct TrafficCar;

class TrafficRoutedCars {
public:
    static constexpr glm::vec3 DEFAULT_SIZE{1.8F, 1.5F, 4.4F};  // m

    // A new pinned car at s on the edge, or null when there is no ready, running traffic.
    // model -1 draws one by share; the lane is clamped to the edge.
    static TrafficCar* add(TrafficCars* traffic, int edge_id, float s, int lane = 0, int model = -1, float speed = 0.0F);
    [[nodiscard]] static bool has(const TrafficCars* traffic, const TrafficCar* car);
    // Removes the car (pinned or not) and gives its body back at once.
    static void remove(TrafficCars* traffic, TrafficCar* car);
    // A new car may stand there.
    [[nodiscard]] static bool spawn_free(const TrafficCars* traffic, int edge_id, float s, int lane = 0);
    // The box of the car's model (width, height, length).
    [[nodiscard]] static glm::vec3 size_of(const TrafficCars* traffic, const TrafficCar* car);
};

}  // namespace game
