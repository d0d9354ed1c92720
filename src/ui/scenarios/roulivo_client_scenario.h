#pragma once
// The scenario "roulivo_client": a whole cab order from the phone, against a cab service of the
// scenario's own (`FakeCabService`, the game having no ride hailing). On foot the player opens the
// phone on its start screen, orders, picks the first listed place on the city map, reads the
// quote and confirms; the phone follows the car coming, its arrival and the ride, which the
// player skips; the receipt shows on the phone, then on the band once the phone is closed.
// Drawn, the shots are read: the start and waiting screens change the picture inside the phone
// and hardly outside, the band inside the band, the city map the whole frame.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class RoulivoClientScenario {
public:
    static constexpr const char* NAME = "roulivo_client";
    static constexpr double AREA_M = 100.0;          // m about the player, built before the order
    static constexpr double SETTLE_S = 0.4;          // s of game time for the phone to compose
    static constexpr double ARRIVAL_WAIT_S = 30.0;   // s of game time for the car to come
    static constexpr double INSIDE_CHANGED = 0.3;    // share of a changed area's pixels, at least
    static constexpr double OUTSIDE_CHANGED = 0.05;  // share of the rest, at most
    static constexpr double MAP_CHANGED = 0.5;       // share of the frame the city map changes
    static constexpr const char* SHOT_NONE = "roulivo_client_0_sans_telephone";
    static constexpr const char* SHOT_HOME = "roulivo_client_1_accueil";
    static constexpr const char* SHOT_MAP = "roulivo_client_2_carte";
    static constexpr const char* SHOT_WAIT = "roulivo_client_3_attente";
    static constexpr const char* SHOT_RECEIPT = "roulivo_client_4_recu";
    static constexpr const char* SHOT_BAND = "roulivo_client_5_bandeau";

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
