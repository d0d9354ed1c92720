#pragma once
// The scenario "pnj_tenues": what the pedestrians wear, in the real game on the Bouffay square.
// Twenty pedestrians of the demo scenes, dressed by the look generator as the spawner dresses
// them, stand in two rows before the camera. The checks read the materials the near level of
// each body is drawn with: every tinted region of its look in that look's colour, the skin in
// the scene's own, and at least six different top colours among the twenty. A drawn run
// captures them ("scenario_pnj_tenues").

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class NpcOutfitsScenario {
public:
    static constexpr const char* NAME = "pnj_tenues";
    static constexpr double AREA = 60.0;      // m around the square built first
    static constexpr int PEOPLE = 20;
    static constexpr int TOP_COLOURS = 6;     // distinct top colours wanted at least
    static constexpr double SETTLE = 1.0;     // s of simulation before the checks
    static constexpr float SAME = 0.004f;     // colour difference within which two are one

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
