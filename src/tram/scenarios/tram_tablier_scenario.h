#pragma once
// The scenario "tram_tablier": a tram is put on the line that crosses the Sèvre at Pont-Rousseau
// on the trams' own deck, some way before it, and runs across. Its sections ride on the deck's
// running surface (their height above the rails measured on the ground before it), it crosses
// the whole deck without stopping, and a shot from the side shows it halfway over.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class TramTablierScenario {
public:
    static constexpr const char* NAME = "tram_tablier";
    static constexpr const char* DECK = "Pont du tramway (La Sèvre Nantaise)";
    static constexpr double AREA = 200.0;          // m around the deck built first
    static constexpr double START_BEFORE = 120.0;  // m of line before the deck of the first head tried
    static constexpr double START_FAR = 220.0;     // m before it, the last
    static constexpr double START_STEP = 10.0;     // m
    static constexpr double CROSS_WAIT = 90.0;     // s of game time to cross the deck
    static constexpr double ON_DECK = 0.5;         // m a section's rails may lie off the deck's surface
    static constexpr double SIDE = 35.0;           // m from the deck's axis to the camera
    static constexpr double EYE = 4.0;             // m above the deck

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
