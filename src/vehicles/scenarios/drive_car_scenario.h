#pragma once
// The scenario "drive_car": a first drive. The test car stands on the ground, the player
// boards it with the interact key, it drives off at full throttle, the speedometer and the
// engine follow, and it stays on its wheels.

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace game {

class Player;
class ScenarioLauncher;
class VehicleBase;

class DriveCarScenario {
public:
    static constexpr const char* NAME = "drive_car";
    static constexpr double SIDE = 2.5;           // m to the car's left where boarding starts
    static constexpr double BOARD_WAIT = 4.0;     // s
    static constexpr double DRIVE = 3.0;          // s of full throttle
    static constexpr double MIN_DISTANCE = 5.0;   // m driven

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // Puts the player beside the car's driver side, presses interact and waits for the wheel;
    // checks "le joueur est au volant" and answers it.
    [[nodiscard]] static engine::Task<bool> board(ScenarioLauncher& r, engine::ObjectRef<Player> player,
                                                  engine::ObjectRef<VehicleBase> car);
};

}  // namespace game
