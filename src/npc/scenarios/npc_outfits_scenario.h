#pragma once
// The scenario "pnj_tenues": what the pedestrians wear, in the real game on the Bouffay square.
// Twenty pedestrians of the demo scenes, dressed by the look generator as the spawner dresses
// them, stand in two rows before the camera. The checks read the materials the near level of
// each body is drawn with: every tinted region of its look in that look's colour, the skin in
// the scene's own, and at least six different top colours among the twenty. A drawn run
// captures them ("scenario_pnj_tenues") and writes beside the picture where each chest shows
// ("scenario_pnj_tenues_poitrines.txt": one line "a b" a walker not hidden behind another, the chest's offset from the
// picture's centre over half the picture's height, right and up positive), so that the picture
// check reads the colours actually drawn there. With "--pnj-une-tenue" every walker wears the
// first one's look: the top colours' checks must then fail.

#include <cstdint>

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
    static constexpr const char* CHEST_BONE = "mixamorig_Spine1";
    static constexpr float SIGHT_CLEAR = 0.35f;  // m from a nearer walker's axis a chest's line of sight keeps
    static constexpr float HEAD_TOP = 1.9f;      // m above its feet, the top of a nearer walker
    static constexpr const char* ONE_LOOK_FLAG = "--pnj-une-tenue";
    static constexpr uint64_t SEED = 9100;    // of the first walker's look, the next ones counting up

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
