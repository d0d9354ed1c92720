#pragma once
// The scenario "joueur_depart": the player placed at the start while the loading screen holds
// him (nothing processes the body) is drawn standing on the ground, posed, from that very frame,
// and stays so from the first tick of the game on. As at launch, the body first falls for a
// moment (its character in the air pose), then is held with the character back in the rest pose
// it is loaded in (arms stretched out), and the start places it; one frame later the skinned
// bones must show the feet on the drawn ground and the arms hanging, and once released the body
// must neither fall nor leave that pose for RELEASED_TICKS physics ticks.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class StartPoseScenario {
public:
    static constexpr const char* NAME = "joueur_depart";
    static constexpr double FEET_ABOVE = 0.25;   // m at most between the drawn ground and a foot bone
    static constexpr double FEET_BELOW = 0.08;   // m at most a foot bone sinks under it
    static constexpr double ARM_HANG = 0.3;      // m at least the hand hangs below the shoulder
    static constexpr double FALL_FROM = 30.0;    // m above the start the body falls from first
    static constexpr double FALL_TIME = 0.5;     // s it falls before being held
    static constexpr int RELEASED_TICKS = 60;    // physics ticks watched once the game starts

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
