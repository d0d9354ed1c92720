#pragma once
// The scenario "choix_profil": the profile chooser on profile files of its own in the user
// folder (removed after). It opens on the creation form, creates a child and an adult profile
// (the code and its confirmation), shows the list, refuses a wrong code for the adult, and after
// the right one the screen is closed and the game runs unpaused. Shots
// "scenario_choix_profil_0_creation", "_1_liste" and "_2_code".

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class ChoixProfilScenario {
public:
    static constexpr const char* NAME = "choix_profil";
    static constexpr const char* PROFILES_FILE = "essai_choix_profil.json";
    static constexpr const char* LEGACY_FILE = "essai_choix_profil_sauvegarde.json";
    static constexpr const char* CODE = "2468";

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
