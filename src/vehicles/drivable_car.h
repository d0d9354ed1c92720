#pragma once
// DrivableCar: what other areas ask of a wheeled car the player can drive (group "vehicles").
// The car is a 3D body: its place and facing are its global transform.

#include <glm/vec3.hpp>

namespace engine {
class Node3D;
}

namespace game {

class DrivableCar {
public:
    static constexpr const char* GROUP = "vehicles";

    virtual ~DrivableCar() = default;

    // Whether a driver sits in it.
    [[nodiscard]] virtual bool is_occupied() const = 0;
    // The driver taking the wheel, or nullptr when it leaves.
    virtual void set_driver(engine::Node3D* driver) = 0;
    // m/s, the velocity of its body's centre of mass (zero for a car standing still).
    [[nodiscard]] virtual glm::vec3 linear_velocity() const { return glm::vec3(0.0f); }
    // Puts the car at a world position (m) and yaw (rad) with no linear or angular velocity.
    virtual void place_at(glm::dvec3 position, double yaw) = 0;
};

}  // namespace game
