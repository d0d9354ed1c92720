#pragma once
// The scenario "pnj_repos": how pedestrians look when they stand still. On the Bouffay square,
// before a camera of its own, the spawner stages three formations (a talking pair, a group of
// three, one person waiting alone), lets them settle, then checks that nobody stands nose to nose
// with a neighbour, that stopped people keep a metre apart, that feet stay under the pelvis and
// arms hang along the body. A drawn run photographs each formation twice
// ("scenario_pnj_repos_<k>_a" and "_b").

#include <cstdint>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class NpcRestScenario {
public:
    static constexpr const char* NAME = "pnj_repos";
    static constexpr uint64_t SEED = 20261115;
    static constexpr double FACE_ANGLE = 30.0;   // °: each looks within this of the other
    static constexpr double FACE_DIST = 1.0;     // m: face to face under it; least gap between the stopped
    static constexpr double FEET_MAX = 0.4;      // m: widest sideways spread of the feet
    static constexpr double HAND_SIDE = 0.35;    // m: farthest a hand strays sideways from the hips
    static constexpr double HAND_UP = 0.1;       // m above the hips a hand counts as raised
    static constexpr double SHOT_DIST = 3.4;     // m from a formation's centre to the photo's eye
    static constexpr float FOV = 50.0f;          // °
    static constexpr double EYE = 1.7;           // m above the terrain
    static constexpr double PITCH = 2.0;         // ° up
    static constexpr double HOUR = 15.0;
    static constexpr double AREA = 60.0;   // m around the site built first
    static constexpr float AHEAD = 8.0f;   // m from the camera to the formations
    static constexpr float APART = 4.5f;   // m between two formations
    static constexpr float SIDEWALK_REACH = 6.0f;
    static constexpr double SETTLE = 3.0;      // s
    static constexpr double NEIGHBOUR = 2.5;   // m: farther pairs are not looked at
    static constexpr int LEAST_STOPPED = 5;
    static constexpr double SHOT_EYE = 1.6;   // m above the ground point
    static constexpr double SHOT_GAP = 1.5;   // s between the two photos of a formation

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
