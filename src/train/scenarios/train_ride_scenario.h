#pragma once
// The scenario "train_ride": a regional train held at "Nantes", its seats taken, is boarded; the
// player walks in the car, sits at the window and rides at four times the game speed to the first
// station where the train stops, then alights onto the ground beside it, inside the map.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class TrainRideScenario {
public:
    static constexpr const char* NAME = "train_ride";
    static constexpr const char* ORIGIN = "Nantes";
    static constexpr const char* KIND = "regiolis";  // whatever the service runs
    static constexpr double TIME_SCALE = 4.0;
    static constexpr double READY_WAIT = 120.0;   // s for the network
    static constexpr double AREA = 200.0;         // m built round the origin
    static constexpr double HOLD_OTHERS = 3600.0;  // s every departure is put off
    static constexpr double PLATFORM_HOLD = 6.0;  // s the train stands at the origin
    static constexpr double SEATED_WAIT = 1.5;    // s for its seats to be taken, the player beside it
    static constexpr double WALK = 1.5;           // s walking forward in the car
    static constexpr double LEAVE_WAIT = 20.0;    // s for the train to leave
    static constexpr double FIRST_LEG = 32.0;     // s after the start before the picture en route
    static constexpr int ARRIVAL_WAITS = 8;       // of 600 s each, capped by the runner
    static constexpr double ARRIVAL_WAIT = 600.0;

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
