#pragma once
// The scenario "tram_blocage": a car is left on the track past the stop Wattignies, two trams of
// the line come to stand behind it; the first honks, and while the player watches the car
// nothing is towed and no tram is taken away. Once the player has gone 380 m back, the car is
// cleared out of sight (towed beside the track, or the head tram parked) and the queue starts
// again.

#include <memory>

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace engine {
class Node;
}

namespace game {

class ScenarioLauncher;
class TramLine;
class TramNetwork;
class TramVehicle;

class TramBlocageScenario {
public:
    static constexpr const char* NAME = "tram_blocage";
    static constexpr const char* STOP = "Wattignies";
    static constexpr const char* CAR_NAME = "VoitureAbandonneeWattignies";
    static constexpr double CAR_PAST_STOP = 25.0;       // m past the stop
    static constexpr double CAR_ASIDE = 0.4;            // m right of the track
    static constexpr double FIRST_HEAD = 70.0;          // m before the stop
    static constexpr double SECOND_HEAD = 160.0;        // m before the stop
    static constexpr double READY_WAIT = 120.0;         // s for the network to be ready
    static constexpr double STOP_AREA = 200.0;          // m around the stop built first
    static constexpr double BACK_AREA = 150.0;          // m around the track behind the trams
    static constexpr double QUEUE_WAIT = 150.0;         // s for the queue to stand
    static constexpr double WATCH = 40.0;               // s: the guard's tow delay + 10 s
    static constexpr double PLAYER_BACK = 380.0;        // m before the stop the player goes
    static constexpr int RESTART_LIMIT = 180;           // s for the queue to start again
    static constexpr double PLACE_WAIT = 60.0;          // s of placement tries
    static constexpr double PLACE_BACK = 80.0;          // m behind the wanted head, the last try
    static constexpr double PLACE_STEP = 8.0;           // m

    // The same steps and checks in the living city: road traffic, pedestrians and the trams of
    // the other lines run on; only the line's own trams are taken out of service.
    static constexpr const char* NAME_LIVE = "tram_blocage_vivant";

    // Runs the steps. Unless `live`, with the road traffic switched off, the street emptied and
    // the network's other trams parked (the other line through Wattignies shares the track): its
    // cars would queue behind the car or shove it along the track, a pedestrian or another tram
    // would stand in for it as the obstacle, and where each stands when the scenario starts
    // depends on how long the loading took; the checks then judge the guard against the car
    // alone. The trams held are queued to start again at the end.
    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r, bool live = false);
    // The tram at the head of the queue behind the car: the tram itself when the car is its
    // blocker, else the root of its guard cause when the car is the cause's node; none otherwise.
    [[nodiscard]] static const TramVehicle* queue_head(const TramNetwork& network, const TramVehicle& tram, const engine::Node* car);
    // Starts the tram at the wanted head or up to 80 m behind it, wherever it fits first, trying
    // for up to 60 s; true once placed (checked "%s posée à %.0f m"), false after the failed check
    // "%s posée vers %.0f m".
    [[nodiscard]] static engine::Task<bool> place(ScenarioLauncher& r, engine::ObjectRef<TramNetwork> network,
                                                  engine::ObjectRef<TramVehicle> tram, std::shared_ptr<TramLine> line, double wanted);

private:
    struct HeldTrams;
    [[nodiscard]] static engine::Task<void> steps(ScenarioLauncher& r, HeldTrams& held, bool live);
};

}  // namespace game
