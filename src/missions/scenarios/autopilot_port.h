#pragma once
// AutopilotPort: what the mission autopilot asks of the running game besides the mission
// service: the scenario runner's checks and waits, and the player's body, cars, wallet and
// helicopter moved the way a scripted player moves them. The game's scenarios give one over the
// runner and the main scene; tests give a fake.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "src/missions/moteur/mission_world.h"

namespace engine {
class Node3D;
}

namespace game {
class CabService;
class PlayerCharacter;
}  // namespace game

namespace game::missions {

// A point of a road edge: on its axis, with the edge's direction there and its half width.
struct EdgeFrame {
    glm::dvec2 point{0.0};  // m
    glm::dvec2 dir{0.0, -1.0};
    double half_width = 0.0;  // m
};

class AutopilotPort {
public:
    virtual ~AutopilotPort() = default;

    // --- the runner: a check prints "  ok: " and its label or records a failure
    virtual bool check(bool condition, std::string_view label) = 0;
    virtual void print(std::string_view line) = 0;
    // The scenario's progress line.
    virtual void progress(std::string_view line) = 0;
    [[nodiscard]] virtual bool headless() const = 0;
    [[nodiscard]] virtual engine::Task<bool> wait_area(glm::dvec2 at, double radius, std::string label) = 0;
    [[nodiscard]] virtual engine::Task<void> wait_seconds(double seconds) = 0;  // game time
    [[nodiscard]] virtual engine::Task<void> wait_ticks(int ticks) = 0;         // physics ticks
    [[nodiscard]] virtual engine::Task<void> wait_frame() = 0;
    [[nodiscard]] virtual engine::Task<bool> wait_until(std::function<bool()> predicate, double seconds) = 0;
    // The screenshot of a car and a person from a temporary camera beside the car.
    [[nodiscard]] virtual engine::Task<void> witness(NodeRef car, NodeRef person, std::string name) = 0;

    // --- the player
    // 1 m above the walkable surface at xz, still.
    virtual void place_player(glm::dvec2 xz) = 0;
    // At a world position, still (in the water, for a swim).
    virtual void place_player_at(glm::dvec3 position) = 0;
    virtual void face_player(glm::dvec2 toward) = 0;
    [[nodiscard]] virtual bool is_driving() const = 0;
    virtual void exit_vehicle() = 0;
    virtual void enter_vehicle(NodeRef vehicle) = 0;
    // One press and release of "interact" into the main view's input events.
    virtual void press_interact() = 0;

    // --- cars
    // Sets a car down at xz, its forward axis along dir, still.
    virtual void place_car(NodeRef car, glm::dvec2 xz, glm::dvec2 dir) = 0;
    [[nodiscard]] virtual NodeRef test_car() = 0;
    // The nearest unoccupied drivable car strictly nearer than `radius` m to `from`.
    [[nodiscard]] virtual NodeRef nearest_free_car(glm::dvec2 from, double radius) const = 0;
    [[nodiscard]] virtual std::optional<EdgeFrame> edge_at(int64_t edge, double s) const = 0;
    [[nodiscard]] virtual bool over_water(glm::dvec2 xz) const = 0;

    // --- the wallet: money put in with the reason "scenario"
    virtual void top_up(int64_t cents) = 0;
    [[nodiscard]] virtual std::string money_text(int64_t cents) const = 0;

    // --- the cab service (group "cab"), none without one
    [[nodiscard]] virtual CabService* cab_service() const = 0;
    [[nodiscard]] virtual PlayerCharacter* player_character() const = 0;
    // Where a passenger gets out of a car, in the world; none without one.
    [[nodiscard]] virtual std::optional<glm::dvec3> exit_point(engine::Node3D* car) const = 0;

    // --- transit: the ridable vehicles (group "trams") that are not parked, in group order
    [[nodiscard]] virtual std::vector<NodeRef> running_vehicles() const = 0;
    // A train of "TER 10" started on the Pont-Rousseau scenario's route, held 6 s doors open;
    // none without the train network or that route.
    virtual NodeRef spawn_train() = 0;
    virtual void board_tram(NodeRef vehicle) = 0;
    virtual void leave_tram() = 0;

    // --- a scripted car (one that drives a path of its own), none for any other car
    struct ScriptedDrive {
        double speed = 0.0;         // m/s now
        double cruise = 0.0;        // m/s
        bool held = false;          // stopped for a pedestrian
        int next = 0;               // index of its next path point
        int points = 0;
        double remaining_m = 0.0;   // along its path
    };
    [[nodiscard]] virtual std::optional<ScriptedDrive> scripted_drive(NodeRef car) const = 0;
    // A node's forward axis (+z) in the (x, z) plane.
    [[nodiscard]] virtual glm::dvec2 heading(NodeRef node) const = 0;

    // --- fights: the player's melee and health
    // Sets whether the melee attacks as if the game held the mouse; answers the previous value.
    virtual bool set_assume_captured(bool on) = 0;
    // The melee can punch now: neither busy nor stunned (false without a melee).
    [[nodiscard]] virtual bool melee_ready() const = 0;
    virtual void punch() = 0;
    [[nodiscard]] virtual int hits_landed() const = 0;  // -1 without a melee
    // Health (when the adult systems keep one) and stamina back to full.
    virtual void heal_and_rest() = 0;
    [[nodiscard]] virtual bool can_be_hit(NodeRef person) const = 0;

    // --- helicopter and bikes
    [[nodiscard]] virtual NodeRef helicopter() const = 0;
    // The helicopter back on its parked place; none without one.
    virtual void reset_helicopter() = 0;
    // The helicopter `height` m above the walkable surface at xz, still, not landed, full lift.
    virtual void drop_helicopter(glm::dvec2 xz, double height) = 0;
    // The input action "heli_down" held or released.
    virtual void hold_heli_down(bool held) = 0;
    [[nodiscard]] virtual bool has_bike_share() const = 0;
    [[nodiscard]] virtual NodeRef take_nearest_bike(double radius) = 0;
};

}  // namespace game::missions
