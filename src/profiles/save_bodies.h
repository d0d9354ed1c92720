#pragma once
// What a save reads from and puts back into the player and the car it drives. The player
// node (first of group "player") and the drivable cars offer these.

#include <glm/vec3.hpp>

namespace game {

// A wheeled car the player can drive.
class SaveCar {
public:
    virtual ~SaveCar() = default;
    // World position (m) and rotation about the vertical (rad).
    [[nodiscard]] virtual glm::dvec3 save_origin() const = 0;
    [[nodiscard]] virtual double save_yaw() const = 0;
    // Whether a driver sits in it.
    [[nodiscard]] virtual bool is_occupied() const = 0;
    // Puts the car at a world position (m) and yaw (rad) with no linear or angular velocity.
    virtual void place_at(glm::dvec3 position, double yaw) = 0;
};

class SavePlayer {
public:
    virtual ~SavePlayer() = default;
    // World position (m) and rotation about the vertical (rad).
    [[nodiscard]] virtual glm::dvec3 save_origin() const = 0;
    [[nodiscard]] virtual double save_yaw() const = 0;
    // True while the player drives a drivable as its driver.
    [[nodiscard]] virtual bool is_driving() const = 0;
    // The car driven when it is a wheeled car body, else nullptr.
    [[nodiscard]] virtual SaveCar* current_car() const = 0;
    // True while the player rides a tram, bus, train or ferry as a passenger.
    [[nodiscard]] virtual bool riding_tram() const = 0;
    virtual void leave_tram() = 0;
    // Gets out of the vehicle driven; nothing when not in one.
    virtual void exit_vehicle() = 0;
    // Whether the player may take the wheel of `car` now.
    [[nodiscard]] virtual bool can_enter_vehicle(const SaveCar& car) const = 0;
    virtual void enter_vehicle(SaveCar& car) = 0;
    // Puts the player on foot at a world position (m) and yaw (rad) with no velocity.
    virtual void place_at(glm::dvec3 position, double yaw) = 0;
};

}  // namespace game
