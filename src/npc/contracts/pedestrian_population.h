#pragma once
// PedestrianPopulation: what other areas ask of the street population node ("NPCSpawner"):
// how full it is for the loading screen, emptying and restarting it for the world reset, and
// lending and making the passers-by who board and leave the buses.

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"

namespace game {

class PedestrianPopulation {
public:
    static constexpr const char* NODE_NAME = "NPCSpawner";

    virtual ~PedestrianPopulation() = default;

    // Share of the wanted population standing in the streets; negative while the target is undecided.
    [[nodiscard]] virtual double fill_ratio() const = 0;
    // Removes every pedestrian it owns.
    virtual void despawn_all() = 0;
    // Keeps (or stops) the loop that places new pedestrians.
    virtual void set_auto_spawn(bool on) = 0;
    // Whether that loop runs (off while a scenario or a check stages the pedestrians).
    [[nodiscard]] virtual bool auto_spawning() const { return true; }
    // The pedestrians it has placed, for the captures that stand near one.
    [[nodiscard]] virtual std::vector<engine::Node3D*> spawned_npcs() const { return {}; }

    // --- lending
    // A new pedestrian of a loaded scene standing at `pos`, owned and counted like the others;
    // nullptr over water or when none can be made.
    virtual engine::Node3D* spawn_npc_at(glm::vec3 /*pos*/) { return nullptr; }
    // Lends one of its pedestrians: out of the count, neither recycled nor removed for distance,
    // until given back or removed. False, nothing lent, for a pedestrian it does not own.
    virtual bool lend(engine::Node3D& /*npc*/) { return false; }
    // A lent pedestrian back into the crowd; ignored for one it did not lend.
    virtual void give_back(engine::Node3D& /*npc*/) {}
    // Its own removal of a pedestrian it owns or has lent: out of its lists, freed at the end of
    // the frame. A pedestrian it does not know is left alone.
    virtual void remove(engine::Node3D& /*npc*/) {}
};

}  // namespace game
