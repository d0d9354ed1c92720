#pragma once
// The scenario "bus_c4": the player rides the C4 as a passenger from Pirmil to Pont-Rousseau
// Martyrs: boards by the prompt, reads the ride display, takes a seat, and gets off onto the
// ground at the next stop. When the bus never gets there, what holds it is written out: the cars
// round it, the buses standing, and whatever stands in its way.

#include <string>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "engine/core/task.h"

namespace engine {
class SceneTree;
}

namespace game {

class BusVehicle;
class NPCBase;
class Player;
class ScenarioLauncher;

class BusC4Scenario {
public:
    static constexpr const char* NAME = "bus_c4";
    static constexpr const char* REF = "C4";
    static constexpr const char* DESTINATION = "Les Sorinières";
    static constexpr const char* BOARD_AT = "Pirmil";
    static constexpr const char* LEAVE_AT = "Pont-Rousseau Martyrs";
    static constexpr double STALL = 60.0;          // s, one cycle of the arrival wait
    static constexpr double STALL_PROGRESS = 2.0;  // m a cycle must bring
    static constexpr double ARRIVAL_LIMIT = 480.0;  // s of game time for the whole arrival wait
    static constexpr double BOARD_STOP_WAIT = 60.0;  // s
    static constexpr double STOP_TOLERANCE = 1.0;    // m
    static constexpr double PROMPT_WAIT = 2.0;       // s
    static constexpr double STEP_IN_WAIT = 8.0;      // s
    static constexpr double ABOARD_WAIT = 4.0;       // s
    static constexpr double DEPART_WAIT = 30.0;      // s
    static constexpr double SEAT_DELAY = 3.0;        // s after departure before looking for a seat
    static constexpr int WALK_STEPS = 40;            // 1/60 s each, toward the rear
    static constexpr float SEAT_REACH = 4.0f;        // m
    static constexpr double SIT_WAIT = 4.0;          // s
    static constexpr double ALIGHT_WAIT = 10.0;      // s
    static constexpr double LAND_WAIT = 1.5;         // s
    static constexpr double OUT_OF_BODY = 0.5;       // m
    static constexpr double GROUND_TOLERANCE = 0.5;  // m under the surface
    static constexpr double JAM_WATCH = 3.0;         // s between two notes of the pedestrians
    static constexpr double CAR_REACH = 60.0;        // m from the front section, cars described
    static constexpr double STILL_SPEED = 0.1;       // m/s: a bus standing
    static constexpr double FINDING_REACH = 15.0;    // m of free distance ahead of the bus
    static constexpr double CAR_NPC_REACH = 8.0;     // m round a car, pedestrians described
    static constexpr double DOOR_CROWD = 2.5;        // m round the front door, pedestrians counted

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);

    // What a pedestrian is doing, with how far it moved since `before` (none: −1).
    [[nodiscard]] static std::string _npc_detail(const NPCBase& npc, const glm::vec3* before);
    // Where the player stands in its boarding of the bus.
    [[nodiscard]] static std::string _boarding_state(engine::SceneTree& tree, const Player* player, const BusVehicle& bus);
};

}  // namespace game
