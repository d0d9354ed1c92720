#pragma once
// The scenario "joueur_depart": the player placed at the start while the loading screen holds
// him (nothing processes the body) is drawn standing on the ground, posed, from that very frame.
// The character is first put back in the rest pose it is loaded in (arms stretched out), then
// the start places the held body; one frame later the skinned bones must show the feet on the
// drawn ground and the arms hanging.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class StartPoseScenario {
public:
    static constexpr const char* NAME = "joueur_depart";
    static constexpr double FEET_ABOVE = 0.25;   // m at most between the drawn ground and a foot bone
    static constexpr double FEET_BELOW = 0.08;   // m at most a foot bone sinks under it
    static constexpr double ARM_HANG = 0.3;      // m at least the hand hangs below the shoulder

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
