#pragma once
// Player: the player character's node ("Player", group "player"). This is the part of it that
// the start road, the save and the automated runs use: its place and velocity, what it drives
// or rides, and the operations that take it in and out of them. Walking, swimming and the rest
// of its body come with the player's own area.

#include <string>

#include <glm/vec3.hpp>

#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/node3d.h"
#include "src/player/player_character.h"

namespace game {

// The player's car-theft attempt; with nothing running, cancelling does nothing.
class CarTheft {
public:
    [[nodiscard]] bool running() const { return active_; }
    void cancel() { active_ = false; }

private:
    bool active_ = false;
};

class Player : public engine::Node3D, public PlayerCharacter {
public:
    Player();

    // --- PlayerCharacter
    [[nodiscard]] glm::dvec3 world_origin() const override { return glm::dvec3(global_position()); }
    [[nodiscard]] double world_yaw() const override { return global_transform().yaw(); }
    [[nodiscard]] bool is_driving() const override { return current_vehicle_node_.alive(); }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return current_vehicle_node_.get(); }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return riding_.get(); }
    // Out of the driven vehicle, the ridden vehicle, or the walk to a ride's door; each does
    // nothing when there is nothing to leave.
    void exit_vehicle() override;
    void leave_tram() override;
    // At the wheel at once: at the vehicle's place, and its driver when it is a drivable car.
    void enter_vehicle(engine::Node3D& vehicle) override;
    void place_at(glm::dvec3 position, double yaw) override;

    [[nodiscard]] bool boarding() const { return boarding_ride_; }
    [[nodiscard]] CarTheft& theft() { return car_theft_; }
    [[nodiscard]] engine::Camera3D* camera() const { return player_camera_; }
    [[nodiscard]] glm::vec3 velocity() const { return speed_; }
    void set_velocity(glm::vec3 v) { speed_ = v; }
    [[nodiscard]] const std::string& get_current_state() const { return state_; }
    void change_state(std::string name) { state_ = std::move(name); }

    void _cancel_boarding();

private:
    engine::ObjectRef<engine::Node3D> current_vehicle_node_;
    engine::ObjectRef<engine::Node3D> riding_;
    bool boarding_ride_ = false;
    CarTheft car_theft_;
    engine::Camera3D* player_camera_ = nullptr;  // a child: lives as long as the player
    glm::vec3 speed_{0.0f};
    std::string state_ = "Idle";
};

}  // namespace game
