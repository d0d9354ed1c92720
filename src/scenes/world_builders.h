#pragma once
// What the start road reads of the world's slow builders, each a node under "Nantes" (or, for
// the pedestrians, below the main scene). Each builder's own area implements its contract;
// the loading screen and the scenario runner only read them, and a missing node counts as ready.

namespace game {

// "Bridges": every bridge deck and underpass body.
class BridgesProgress {
public:
    virtual ~BridgesProgress() = default;
    [[nodiscard]] virtual bool all_built() const = 0;
    [[nodiscard]] virtual int built() const = 0;
    [[nodiscard]] virtual int total() const = 0;  // negative until counted
};

// "Landmarks": every landmark placed.
class LandmarksProgress {
public:
    virtual ~LandmarksProgress() = default;
    [[nodiscard]] virtual bool all_placed() const = 0;
    [[nodiscard]] virtual int handled() const = 0;
    [[nodiscard]] virtual int landmark_count() const = 0;  // size of the landmark table
};

// "TramNetwork", "BusNetwork", "TrainNetwork", "Traffic": running.
class NetworkReadiness {
public:
    virtual ~NetworkReadiness() = default;
    [[nodiscard]] virtual bool ready_all() const = 0;
};

// "NPCSpawner": how full the pedestrian population is (negative while its target is undecided).
class PopulationFill {
public:
    virtual ~PopulationFill() = default;
    [[nodiscard]] virtual double fill_ratio() const = 0;
};

}  // namespace game
