#pragma once
// TramMotion: the kinematics of a vehicle along its guided line: where its head is, how fast it
// goes, and whether it runs, brakes toward a stop or an obstacle, dwells at a stop or has
// finished its run. It never looks at the world: its owner gives it the stops and the end at the
// start, sets the cruise speed before each step and passes the free distance ahead with each
// step. Trams, buses, trains and ferries each own one; the settings of each kind are below.

#include <limits>
#include <span>

#include "src/systems/tram_line.h"
#include "src/tram/contracts/guided_vehicle.h"

namespace game {

struct TramMotionSettings {
    static constexpr double INF = std::numeric_limits<double>::infinity();

    double cruise_speed = 8.5;         // m/s sought when free
    double acceleration = 1.0;         // m/s²
    double deceleration = 1.2;         // m/s², for the braking distance
    double power_speed = INF;          // m/s above which the acceleration falls as power_speed / speed
    double limit_deceleration = INF;   // m/s² down to a lower cruise speed; infinity: at once
    double dwell_time = 12.0;          // s standing at a stop
    double safety_gap = 6.0;           // m kept behind an obstacle
    bool terminus_dwell = false;       // dwell at the end of the line before finishing

    // Each kind's values; the cruise speed of a tram, a bus and a ferry is set before each step.
    [[nodiscard]] static TramMotionSettings tram();
    [[nodiscard]] static TramMotionSettings bus();
    [[nodiscard]] static TramMotionSettings passenger_train();
    [[nodiscard]] static TramMotionSettings freight_train();
    [[nodiscard]] static TramMotionSettings ferry();
};

class TramMotion {
public:
    using State = TramMotionState;
    static constexpr double INF = TramMotionSettings::INF;
    static constexpr double STOP_MARGIN = 0.5;     // m: a stop this close ahead is the one stood at
    static constexpr double ARRIVE_MARGIN = 0.05;  // m: arrived when this close to the limit
    static constexpr double CREEP_SPEED = 0.3;     // m/s below which a vehicle within its braking distance arrives

    TramMotion() = default;
    explicit TramMotion(const TramMotionSettings& s) : settings(s) {}

    // Starts a run from rest at `start_distance` toward `stops` (sorted by distance; kept, not
    // copied: they must outlive the run) and the end of the line. Leaves dwell_left as it was.
    void setup(std::span<const TramStop> stops, double end_of_line, double start_distance = 0.0);
    // One step of `delta` s with `obstacle_ahead` m free ahead of the head.
    void update(double delta, double obstacle_ahead = INF);

    // m to stop from the current speed at the settings' deceleration.
    [[nodiscard]] double braking_distance() const { return speed * speed / (2.0 * settings.deceleration); }
    // Dwelling at a stop or at the terminus.
    [[nodiscard]] bool is_stopped_at_platform() const { return state == State::DWELLING; }

    // Written by the owner between steps as its kind asks.
    TramMotionSettings settings;
    double distance = 0.0;      // m, the head along the line
    double speed = 0.0;         // m/s
    State state = State::RUNNING;
    double dwell_left = 0.0;    // s left at the stop
    double target_stop = INF;   // m, the next stop; infinity when none is left
    double end_distance = 0.0;  // m, the end of the line

private:
    void pick_next_stop();
    void arrive_or_hold(double stop_point, double limit);

    std::span<const TramStop> stops_;
    bool at_end_ = false;  // dwelling at the end of the line
};

}  // namespace game
