#pragma once
// The scenario "ter_pont_rousseau": the "TER 10" ridden seated from "Nantes" to
// "Rezé - Pont-Rousseau" at four times the game speed. It checks the travel time, the speed,
// that the passenger never jumps, the track against the drawn ground and the rail decks, a
// viaduct on the way, the precise stop with the doors along the platform, the announcement of
// the tram connection, the player on the platform after alighting, the tram stop nearby and
// built, and the train leaving after a normal dwell.

#include <limits>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/task.h"
#include "src/systems/tram_line.h"

namespace game {

class ScenarioLauncher;
class TrainNetwork;
struct TrainService;

// A route of the "TER 10" from "Nantes" that stops at "Rezé - Pont-Rousseau".
struct TerRouteChoice {
    int route = -1;
    int service = -1;
    TramStop stop;
};

class TerPontRousseauScenario {
public:
    static constexpr const char* NAME = "ter_pont_rousseau";
    static constexpr const char* SERVICE_REF = "TER 10";
    static constexpr const char* ORIGIN = "Nantes";
    static constexpr const char* STATION = "Rezé - Pont-Rousseau";
    static constexpr const char* TRAM_LINE = "2";
    static constexpr const char* TRAM_STOP = "Gare de Pont-Rousseau";
    static constexpr double TIME_SCALE = 4.0;
    // s of game time, exclusive. The demo city's line runs 2.85 km from Nantes to Pont-Rousseau
    // with no speed limit under the trains' 60 km/h: about 200 s. Faster is a jump, slower a stall.
    static constexpr double RIDE_MIN = 180.0, RIDE_MAX = 540.0;
    static constexpr double DWELL_MIN = 45.0, DWELL_MAX = 90.0;   // s, exclusive
    static constexpr double DECK_GAP = 1.0;            // m between the track and a rail deck
    static constexpr double BELOW_GROUND = 0.3;        // m of track under the terrain
    static constexpr double VIADUCT_CLEARANCE = 4.0;   // m of a rail deck above the terrain
    static constexpr double TRACK_CLEARANCE = 1.9;     // m from every track axis after alighting
    static constexpr double TRAM_REACH = 300.0;        // m to the tram stop
    static constexpr double RIDE_LIMIT = 2400.0;       // s of game time
    static constexpr double NO_DISPATCH = 1e9;         // s every departure is put off
    static constexpr double STATION_MATCH = 60.0;      // m from the stop's point to the station's
    static constexpr double AT_STATION = 150.0;        // m from the station after alighting
    static constexpr double AREA = 200.0;              // m built round each station
    static constexpr double INF = std::numeric_limits<double>::infinity();

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // The first route in order from "Nantes" running a "TER 10" service with a stop named
    // "Rezé - Pont-Rousseau"; none when there is none.
    [[nodiscard]] static std::optional<TerRouteChoice> find_route(const TrainNetwork& net);
    // World x/z of the first station record named "Rezé - Pont-Rousseau"; infinite without one.
    [[nodiscard]] static glm::dvec2 station_position(const TrainNetwork& net);
    // m from the point to the nearest platform outline of the route (open chains); infinite without.
    [[nodiscard]] static double platform_distance(const TramLine& route, glm::dvec2 point);
    // m from the point to the nearest track axis, at its projection; infinite without tracks.
    [[nodiscard]] static double track_distance(const TrainNetwork& net, glm::dvec2 point);
};

}  // namespace game
