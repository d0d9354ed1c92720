#pragma once
// PedestrianPopulation: what other areas ask of the street population node ("NPCSpawner"):
// how full it is for the loading screen, and emptying and restarting it for the world reset.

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
};

}  // namespace game
