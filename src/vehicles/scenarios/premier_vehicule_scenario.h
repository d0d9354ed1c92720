#pragma once
// The scenario "premier_vehicule": the player's own car stands parked near its place, along a
// street, out of the water, marked on the minimap, the same in every audience; the player
// drives it, and it stays where it is while the player goes through a respawn.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class PremierVehiculeScenario {
public:
    static constexpr const char* NAME = "premier_vehicule";
    static constexpr double START_CLEAR_M = 45.0;  // m around the start without a parked drivable car
    static constexpr double KERB_M = 4.5;          // m, farthest from the carriageway's edge
    static constexpr float ROAD_REACH = 40.0f;     // m, the road edge looked for around the car
    static constexpr double AREA_RADIUS = 150.0;   // m
    static constexpr double CAR_WAIT = 40.0;       // s
    static constexpr double GRAPH_WAIT = 60.0;     // s
    static constexpr double MOVED_AWAY = 20.0;     // m, a respawn takes the player farther than this
    static constexpr double STAYED = 1.5;          // m, the car moves less than this meanwhile

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
