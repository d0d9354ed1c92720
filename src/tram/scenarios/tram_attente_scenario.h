#pragma once
// The scenario "tram_attente": the player waits on the Commerce platforms while the network runs
// as in play, the game four times faster. Every line direction serving Commerce gets a tram at
// its platform within MAX_WAIT s of game time, and no tram or bus near the platforms stands still
// away from a stop for more than STAND_LIMIT s ("TRAM_ATTENTE" lines: each platform's arrivals and
// longest wait, and every vehicle of the network that stood, with what held it).

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class TramAttenteScenario {
public:
    static constexpr const char* NAME = "tram_attente";
    static constexpr const char* STOP = "Commerce";
    static constexpr double READY_WAIT = 120.0;   // s for the network
    static constexpr double AREA = 250.0;         // m around the platforms built first
    static constexpr double SPEED = 4.0;          // times the normal speed
    static constexpr double WATCH = 400.0;        // s of game time watched
    static constexpr double MAX_WAIT = 360.0;     // s of game time at most between two trams
    static constexpr double AT_STOP = 15.0;       // m between a dwelling head and the stop
    static constexpr double STAND_LIMIT = 60.0;   // s a running vehicle may stand away from a stop
    static constexpr double STAND_MOVE = 1.0;     // m a standing vehicle may creep
    static constexpr double NEAR = 300.0;         // m from the line 1 stop within which a standing vehicle is judged
    static constexpr double PLAYER_ASIDE = 8.0;   // m from the line 1 stop the player waits
    static constexpr double LEADER_REACH = 400.0; // m ahead a standing tram's report looks

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
