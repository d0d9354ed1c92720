#pragma once
// PedestrianPopulation: what other areas ask of the street population node ("NPCSpawner"):
// how full it is for the loading screen, and emptying and restarting it for the world reset.

#include <vector>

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
    // The pedestrians it has placed, for the captures that stand near one.
    [[nodiscard]] virtual std::vector<engine::Node3D*> spawned_npcs() const { return {}; }
};

}  // namespace game
