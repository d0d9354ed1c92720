#pragma once
// PlayerCharacter: what other areas ask of the player node ("Player", group "player"): where it
// stands, what it drives or rides, and the operations that take it in and out of them. `Player`
// implements it; the save and the world reset use it.

#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"

namespace game {

class PlayerCharacter {
public:
    static constexpr const char* NODE_NAME = "Player";
    static constexpr const char* GROUP = "player";

    virtual ~PlayerCharacter() = default;

    // --- queries
    // World position (m) and rotation about the vertical (rad).
    [[nodiscard]] virtual glm::dvec3 world_origin() const = 0;
    [[nodiscard]] virtual double world_yaw() const = 0;
    // True while the player drives a drivable as its driver.
    [[nodiscard]] virtual bool is_driving() const = 0;
    // The drivable driven, or nullptr.
    [[nodiscard]] virtual engine::Node3D* current_vehicle() const = 0;
    // The tram, bus, train or ferry ridden as a passenger, or nullptr.
    [[nodiscard]] virtual engine::Node3D* riding_tram() const = 0;
    // Aboard that ride, neither stepping in nor stepping out.
    [[nodiscard]] virtual bool is_aboard() const { return riding_tram() != nullptr; }
    // The name of the state it is in ("Swimming", "Walking" …); empty when it has none.
    [[nodiscard]] virtual std::string_view state_name() const { return {}; }
    // Its velocity, m/s.
    [[nodiscard]] virtual glm::dvec3 world_velocity() const { return glm::dvec3(0.0); }
    // Its physics body, for the queries that must leave it out; a null handle while it has none.
    [[nodiscard]] virtual engine::physics::BodyHandle body_handle() const { return {}; }

    // --- commands; each does nothing when there is nothing to leave
    virtual void leave_tram() = 0;
    virtual void exit_vehicle() = 0;
    // Takes the wheel of `vehicle` at once.
    virtual void enter_vehicle(engine::Node3D& vehicle) = 0;
    // On foot at a world position (m) and yaw (rad), with no velocity.
    virtual void place_at(glm::dvec3 position, double yaw) = 0;
    // Back on foot, still and idle, for the world reset between two scenarios: a car theft or
    // entry under way cancelled, out of a ride, a boarding and a driven car, its own camera the
    // current one, and at `at` when given.
    virtual void reset_for_scenario(const std::optional<engine::Transform3D>& /*at*/) {}
};

}  // namespace game
