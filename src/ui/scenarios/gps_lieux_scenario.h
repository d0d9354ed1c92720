#pragma once
// The scenario "gps_lieux": from the shop's icon on the minimap to the arrival. The player stands
// 70 m from the shop "Le Grenier de Beaulieu", opens the phone's "Lieux" app from its home
// screen, picks the shop, and finds the pin and the route on the minimap; 3 m from the shop the
// guidance ends and the pin goes. Drawn, the route's picture must differ from the icon's inside
// the minimap's disk.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class GpsLieuxScenario {
public:
    static constexpr const char* NAME = "gps_lieux";
    static constexpr const char* START_REF = "mp:centre_beaulieu/parking_entree_sud_est";
    static constexpr const char* SHOP_ID = "grenier_beaulieu";
    static constexpr double APPROACH_M = 70.0;    // m from the shop, towards the start
    static constexpr double AREA_M = 150.0;       // m about the start, built before the player goes
    static constexpr double ABOVE_M = 0.3;        // m above the walkable surface
    static constexpr double IN_DISK = 0.95;       // share of the minimap's radius the shop lies within
    static constexpr double ARRIVAL_WAIT = 3.0;   // s of game time
    static constexpr const char* SHOT_ICON = "gps_lieux_0_minicarte_icone";
    static constexpr const char* SHOT_LIST = "gps_lieux_1_liste";
    static constexpr const char* SHOT_ROUTE = "gps_lieux_2_itineraire";

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
