#pragma once
// DrivableCar: what other areas ask of a wheeled car the player can drive (group "vehicles").
// The car is a 3D body: its place and facing are its global transform. Its own frame: +z
// forward, +y up, +x its left-hand side, where the driver sits.

#include <string>

#include <glm/vec3.hpp>

namespace engine {
class Node3D;
}

namespace game {

class DrivableCar {
public:
    static constexpr const char* GROUP = "vehicles";

    virtual ~DrivableCar() = default;

    // --- queries
    // Whether a driver sits in it.
    [[nodiscard]] virtual bool is_occupied() const = 0;
    // World position of the driver's seat (m); the car's origin when it has no seat marker.
    [[nodiscard]] virtual glm::vec3 get_driver_seat_position() const { return {}; }
    // World position where a leaving driver stands (m), before the free-spot search.
    [[nodiscard]] virtual glm::vec3 get_exit_position() const { return {}; }
    // Tilted more than 60° from upright.
    [[nodiscard]] virtual bool is_flipped() const { return false; }
    // The driver may stand it back on its wheels now.
    [[nodiscard]] virtual bool can_right() const { return false; }
    // The prompt of its own interact action while driven ("E : demander l'arrêt"), or "".
    [[nodiscard]] virtual std::string interact_hint() const { return {}; }
    // Whether it takes the interact key itself while driven (a passenger's seat does).
    [[nodiscard]] virtual bool has_passenger_interact() const { return false; }

    // --- commands
    // The driver taking the wheel, or nullptr when it leaves.
    virtual void set_driver(engine::Node3D* driver) = 0;
    // m/s, the velocity of its body's centre of mass (zero for a car standing still).
    [[nodiscard]] virtual glm::vec3 linear_velocity() const { return glm::vec3(0.0f); }
    // Puts the car at a world position (m) and yaw (rad) with no linear or angular velocity.
    virtual void place_at(glm::dvec3 position, double yaw) = 0;
    // Its own interact action while driven; true when it acted.
    virtual bool passenger_interact() { return false; }
    // Stands a flipped car upright on nearby ground.
    virtual void right_itself() {}
    // Empty, still and dry at the place it was given as its spawn.
    virtual void reset_to_spawn() {}
};

}  // namespace game
