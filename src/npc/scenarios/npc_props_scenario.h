#pragma once
// The scenario "pnj_accessoires": what pedestrians carry and how a blow fells them, in the real
// game on the Bouffay square. Five demo pedestrians stand before the camera, held in place: one
// on the phone, one under an umbrella, one pushing a pram, one walking a dog on a leash, and one
// with a phone and a shopping bag who is knocked down (in the adult content profile, marked
// "stay_down"). The checks read the posed skeletons: the phone in the right hand, both hands on
// the pram's handle, the leash from the left hand to the dog's collar, the felled pedestrian off
// the pedestrians' layer with what it held lying on the ground. A drawn run captures the scene
// ("scenario_pnj_accessoires").

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class NpcPropsScenario {
public:
    static constexpr const char* NAME = "pnj_accessoires";
    static constexpr double AREA = 60.0;     // m around the square built first
    static constexpr double EYE = 1.6;       // m above the ground
    static constexpr double PITCH = -6.0;    // ° up: a little down toward the five
    static constexpr double SETTLE = 2.5;    // s of simulation before the checks
    static constexpr float HAND_SLACK = 0.1f;   // m between a hand and its grip
    static constexpr float LEASH_SLACK = 0.05f; // m between the leash's end and the collar
    static constexpr float LYING = 0.4f;        // m above the ground a fallen prop lies within

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
