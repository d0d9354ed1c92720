#pragma once
// MissionRidePilot: the scripted player's rides that go through a service: the cab ordered from
// the phone for "commander_course". Class-level operations only, as MissionAutopilot's.

#include "engine/core/task.h"
#include "src/missions/moteur/mission_values.h"
#include "src/missions/scenarios/autopilot_port.h"

namespace game::missions {

class MissionEngine;
class MissionObjective;
class MissionRun;

class MissionRidePilot {
public:
    static constexpr int ORDER_ATTEMPTS = 4;
    static constexpr int ARRIVAL_WAITS = 3;        // of ARRIVAL_WAIT each, per attempt
    static constexpr double ARRIVAL_WAIT = 90.0;   // s
    static constexpr double TRAFFIC_WAIT = 150.0;  // s
    static constexpr double RETRY_PAUSE = 2.0;     // s

    static constexpr double VEHICLE_WAIT = 30.0;  // s for a vehicle of the line
    static constexpr double TRAIN_WAIT = 12.0;    // s for a train
    static constexpr double ABOARD_WAIT = 3.0;    // s

    // Plays a ride step: the cab order of a "commander_course" objective, else the transit ride.
    [[nodiscard]] static engine::Task<void> run(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                                MissionObjective* objective, Json step);
    // Orders a cab to the objective's place, rides it there and pays: four attempts at most, a
    // refused order ending the play, a car that does not arrive cancelled before the next.
    [[nodiscard]] static engine::Task<void> order_ride(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                                       MissionObjective* objective);
    // Boards the first running vehicle of a line the step accepts, wherever it is on its line
    // (a train started for a train step when none runs), then gets off and walks to the
    // alighting stop.
    [[nodiscard]] static engine::Task<void> _ride(AutopilotPort& port, MissionEngine& service, MissionObjective* objective,
                                                  Json step);
};

}  // namespace game::missions
