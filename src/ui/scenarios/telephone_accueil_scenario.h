#pragma once
// The scenario "telephone_accueil": the phone key as the player uses it. On foot Tab opens the
// home screen with the app table's tiles whose apps stand in the game; Enter on "Lieux" opens
// the places app, Enter on a place puts the destination marker on the minimap, and Tab closes
// the phone. At the wheel of the test car Tab opens the ride-hailing app straight away. Every
// key goes through the game's input. Drawn, the open home screen changes the phone's rectangle
// of the picture taken without the phone.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class TelephoneAccueilScenario {
public:
    static constexpr const char* NAME = "telephone_accueil";
    static constexpr const char* SHOT_NONE = "telephone_accueil_0_sans_telephone";
    static constexpr const char* SHOT_HOME = "telephone_accueil_1_accueil";
    static constexpr const char* SHOT_PLACES = "telephone_accueil_2_lieux";
    static constexpr double KEY_WAIT = 0.5;        // s of game time after a key
    static constexpr double AREA_M = 120.0;        // m about the player, built first
    static constexpr double MIN_CHANGED = 0.25;    // share of the phone's pixels the home screen changes

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
