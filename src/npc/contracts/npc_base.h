#pragma once
// NPCBase: what cars, traffic and the scenario runner ask of a pedestrian body (group "npc"):
// its motion, what it waits for, its state, and the operations through which a car acts on it.

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/physics/physics_types.h"

namespace engine {
class Node3D;
}

namespace game {

class NPCBase {
public:
    static constexpr const char* GROUP = "npc";
    static constexpr engine::physics::LayerMask LAYER = 4;  // the pedestrians' collision layer bit
    static constexpr double CLEAR = 1.6;                      // m, default clearance of a step aside

    virtual ~NPCBase() = default;

    // --- queries
    [[nodiscard]] virtual glm::vec3 velocity() const = 0;   // m/s
    // "seat" seated, "ride" aboard a vehicle, "" or another wait otherwise.
    [[nodiscard]] virtual std::string_view wait_reason() const { return {}; }
    // Whether its state machine is in that state ("Dead" once run over).
    [[nodiscard]] virtual bool is_in_state(std::string_view state) const = 0;
    [[nodiscard]] virtual std::string_view current_state() const = 0;
    [[nodiscard]] virtual bool pinned() const = 0;

    // --- commands
    // Run over: thrown along the impact (m/s) with 6 m/s upward, off the pedestrians' layer,
    // freed 10 s later.
    virtual void kill(glm::vec3 impact = glm::vec3(0.0f)) = 0;
    // Steps aside from the vehicle's path over 0.45 s, unless pinned, dodging already or dead.
    virtual void dodge(const engine::Node3D& vehicle, double clear = CLEAR) = 0;
    // Steps away from the vehicle over 0.16 s, unless pinned, evading already or dead.
    virtual void evade(const engine::Node3D& vehicle, double clear = CLEAR) = 0;
    // Pinned: it neither steps aside nor flees, and stands where it is put.
    virtual void pin() = 0;
    // s of the idle waits from now on; restarts the current state so that they apply at once.
    virtual void set_idle_time(double min_s, double max_s) = 0;
};

}  // namespace game
