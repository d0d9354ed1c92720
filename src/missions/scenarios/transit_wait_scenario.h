#pragma once
// TransitWaitScenario: the mission steps that take a tram, checked with real trams. What it
// settles before the wait: the route (the line, in one direction, that runs from the boarding
// stop to the alighting one), and the state text of the line's trams it prints while waiting
// and when no tram came.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/task.h"

namespace game {
class ScenarioLauncher;
class TramLine;
}

namespace game::missions {

// A tram as the wait reports it.
struct TramReport {
    const TramLine* line = nullptr;
    std::string name;
    double head = 0.0;     // m along its line
    std::string state;     // "RUNNING", "BRAKING", "DWELLING", "FINISHED"
    double speed = 0.0;    // m/s
    bool parked = false;
};

class TransitWaitScenario {
public:
    static constexpr double MAX_WAIT = 210.0;  // s of game time, counted by whole seconds
    static constexpr double AT_STOP = 40.0;    // m, the dwelling tram's head strictly nearer the stop
    static constexpr const char* NAME = "attente_transport";

    // Every catalogue mission whose test names a transit step ("attente_transport"), in turn.
    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& runner);
    // One mission started at that step: the wait at the right platform, the ride, the alighting.
    [[nodiscard]] static engine::Task<void> _run_one(ScenarioLauncher& runner, std::string mission, std::string step_id);

    // The last line the step accepts on which `board` comes before `alight` among the
    // intermediate stops; none when no line does (a terminus is no intermediate stop).
    [[nodiscard]] static const TramLine* _route(std::span<const std::shared_ptr<TramLine>> lines,
                                                const std::function<bool(const TramLine&)>& accepts, std::string_view board, std::string_view alight);
    // The trams of the route's line, both directions ("→" its own, "←" the other), and the
    // trams waiting to start.
    [[nodiscard]] static std::string _report(std::span<const TramReport> trams, const TramLine& route, double at,
                                             int waiting);
};

}  // namespace game::missions
