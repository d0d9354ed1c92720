#pragma once
// What the destination-sign scenario and its frame measure share: two trams of line 1, one each
// way, brought to a quiet stop that both directions serve (far from the line ends and from every
// junction), doors held so that they stay there, the player lifted out of the pictures.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"

namespace game {

class Player;
class ScenarioLauncher;

struct TramSignStage {
    engine::ObjectRef<TramNetwork> network;
    engine::ObjectRef<TramVehicle> a;  // on the first direction
    engine::ObjectRef<TramVehicle> b;  // on the second
    std::shared_ptr<TramLine> first;
    std::shared_ptr<TramLine> second;
    std::string stop;
    engine::ObjectRef<Player> player;
    bool ready = false;
};

class TramScenarioSetup {
public:
    static constexpr const char* REF = "1";
    static constexpr double START_CLEAR = 200.0;     // m from a line's start
    static constexpr double END_CLEAR = 50.0;        // m before its end
    static constexpr double JUNCTION_CLEAR = 90.0;   // m from every junction span
    static constexpr double AREA = 150.0;            // m around the stop built first
    static constexpr double APPROACH = 50.0;         // m before the stop of the first head tried
    static constexpr double APPROACH_FAR = 150.0;    // m before it, the last
    static constexpr double APPROACH_STEP = 8.0;     // m
    static constexpr double PLAYER_LIFT = 60.0;      // m above the stop
    static constexpr double DWELL_WAIT = 60.0;       // s for both trams to stand at the stop
    static constexpr double DAY_HOUR = 14.0;

    // The first stop of `a` that both lines serve, whose first occurrence on each lies at least
    // START_CLEAR m from the start, END_CLEAR m before the end and JUNCTION_CLEAR m from every
    // junction span of that line; none when there is none.
    [[nodiscard]] static std::optional<std::string> quiet_stop(const TramLine& a, const TramLine& b, const TramTraffic& traffic);
    // The set-up; `ready` false (after a failed check) when it could not be made.
    [[nodiscard]] static engine::Task<TramSignStage> stage(ScenarioLauncher& r);
    // The player processed again and both trams' doors released.
    static void release(TramSignStage& s);
    // Sets the day and night cycle's hour when there is one.
    static void set_hour(ScenarioLauncher& r, double hour);
    // A camera over the track `ahead` m before the tram's head, EYE m up, looking at its front sign.
    [[nodiscard]] static engine::Transform3D front_view(const TramVehicle& tram, double ahead);
};

}  // namespace game
