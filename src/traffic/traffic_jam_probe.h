#pragma once
// TrafficJamProbe: why a traffic car is held, in French, for scenarios that follow a car (a cab
// stuck in traffic, a car that never reaches its junction). It reads what the car's own update
// reads: its leader, corridor, obstacles, halt point and the crossings of its edge, and follows
// the cars ahead of it. Keeps no state; the texts are built on demand, never per tick.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace game {

class TrafficSim;
struct TrafficCar;

class TrafficJamProbe {
public:
    static constexpr int HOPS = 8;             // cars followed ahead by default
    static constexpr float JAM_AFTER = 10.0F;  // s, a car ahead standing this long makes a jam
    static constexpr float FROZEN_S = 30.0F;   // s, a car standing longer counts as frozen
    static constexpr float AROUND = 150.0F;    // m, default radius of frozen_around

    struct Frozen {
        int frozen = 0;  // cars stopped for more than FROZEN_S
        int near = 0;    // cars counted
    };

    // One line on what holds the car back: leader, corridor, obstacle, stopped times, halt
    // point, then the nearest obstacle and the crossings of its edge.
    [[nodiscard]] static std::string limits(const TrafficSim& sim, const TrafficCar& car);
    // The registered obstacle nearest to the car's front, wherever it is.
    [[nodiscard]] static std::string nearest_obstacle(const TrafficSim& sim, const TrafficCar& car);
    // The car in front of it, on its edge, on its next edge or in its junction; nullptr when none.
    [[nodiscard]] static const TrafficCar* car_ahead(const TrafficSim& sim, const TrafficCar& car);
    // The car, then the cars ahead of it in order, each once, at most `hops` in all.
    [[nodiscard]] static std::vector<const TrafficCar*> queue(const TrafficSim& sim, const TrafficCar& car, int hops = HOPS);
    // One line per car of its queue: why it stands and what limits it.
    [[nodiscard]] static std::vector<std::string> describe_queue(const TrafficSim& sim, const TrafficCar& car, int hops = HOPS);
    // A jam of ordinary (not routed) traffic standing ahead of the car, or "".
    [[nodiscard]] static std::string jam_ahead(const TrafficSim& sim, const TrafficCar& car);
    // Ordinary cars with a pose within `radius` of the ground point `at` (x, z), and how many
    // of them have stood for more than FROZEN_S.
    [[nodiscard]] static Frozen frozen_around(const TrafficSim& sim, glm::vec2 at, float radius = AROUND);

private:
    [[nodiscard]] static bool routed(const TrafficSim& sim, const TrafficCar& car);
    [[nodiscard]] static std::string crossings(const TrafficSim& sim, const TrafficCar& car);
};

}  // namespace game
