#pragma once
// FerryCycle: the service of one ferry boat. Docked and boarding at the first stop of its route,
// under way with calls at the intermediate stops, alighting at the last stop, then docked at
// the start of the return route, or laid up while the line does not need it. It owns the boat's
// motion along the route and takes every wait from the timetable. The boat ticks it every
// physics tick with the free distance its lookout found; the ferry network gives it the
// timetable, the return-route function, the wait scale, the hour and the day, and switches it
// on and off to fit the boats the line needs. Only a laid-up boat looks at `enabled` and the
// timetable: a boat boarding or under way finishes its run first.

#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/signal.h"
#include "src/navibus/ferry_route.h"
#include "src/navibus/ferry_timetable.h"
#include "src/tram/tram_motion.h"

namespace game {

enum class FerryPhase {
    BOARDING,   // docked at the first stop, doors open, waiting to leave
    UNDERWAY,   // sailing, calls at intermediate stops included
    ALIGHTING,  // dwelling at the last stop
    LAID_UP,    // docked and out of service
};

class FerryCycle {
public:
    static constexpr double ACCELERATION = 0.35;  // m/s²
    static constexpr double DECELERATION = 0.4;   // m/s², braking and down to a lower limit
    static constexpr double ALIGHT_TIME = 20.0;   // s at the last stop; the doors of a laid-up boat with someone aboard
    static constexpr double MIN_DWELL = 20.0;     // s, shortest dwell anywhere and boarding after a turnaround
    static constexpr double FIRST_WAIT = 40.0;    // s, first boarding of a boat in service when it is spawned
    static constexpr double HELD_WAIT = 1'000'000.0;  // s, that wait with the boats held at their pontoons
    static constexpr std::string_view HELD_FLAG = "--bateaux-a-quai";
    static constexpr double END_MARGIN = 0.5;     // m from the end where a dwell is the last stop's
    static constexpr double INF = std::numeric_limits<double>::infinity();

    using RoutePtr = std::shared_ptr<const FerryRoute>;
    // The route a boat takes back once its route is done.
    using PairOf = std::function<RoutePtr(const RoutePtr&)>;

    FerryCycle();

    // True when "--bateaux-a-quai" is among the user arguments.
    [[nodiscard]] static bool held_by_args(std::span<const std::string> args);
    // s, the first boarding wait of a boat spawned in service whose route leaves
    // `offset_minutes` after the line's first departure.
    [[nodiscard]] static double first_wait(bool held, double offset_minutes, double wait_scale);

    // Enabled, with a timetable and a route whose direction runs at `hour` on `day`.
    [[nodiscard]] bool in_service() const;
    // Docks at the start of the route: boarding for `wait` s (the turnaround dwell when
    // negative) while in service, laid up otherwise. Emits route_changed.
    void dock_at_start(RoutePtr route, double wait = -1.0);
    // One tick of `delta` s with `free_ahead` m free ahead of the boat.
    void update(double delta, double free_ahead = INF);
    // The stop where the boat lies now; nullptr while it moves or is between stops.
    [[nodiscard]] const FerryStop* stop_here() const;

    [[nodiscard]] const RoutePtr& route() const { return route_; }
    [[nodiscard]] FerryPhase phase() const { return phase_; }
    // s the boat waits at the start of its route: the turnaround less the time spent alighting.
    [[nodiscard]] double turnaround_dwell() const;
    // s it will dwell at its motion's next stop.
    [[nodiscard]] double next_dwell() const;

    engine::Signal<const RoutePtr&> route_changed;

    // Shared with the boat as its own motion.
    TramMotion motion;
    std::shared_ptr<const FerryTimetable> timetable;
    double hour = 15.0;             // hour of the day, from the network
    std::string day = "weekday";    // day key, from the network
    bool enabled = true;            // the network wants this boat in service
    double relay_wait = -1.0;       // s of boarding when next leaving lay-up after a relay; -1 none
    double wait_scale = 1.0;        // multiplies every wait taken from the timetable
    PairOf pair_of;                 // none: the boat runs the same route again
    bool occupied = false;          // someone rides the boat (set by the boat every tick)

private:
    void board(double wait);
    void lay_up();
    void tick_laid_up();

    RoutePtr route_;
    FerryPhase phase_ = FerryPhase::LAID_UP;
};

}  // namespace game
