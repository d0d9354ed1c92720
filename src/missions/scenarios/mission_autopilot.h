#pragma once
// MissionAutopilot: the scripted player of the automated mission runs. It plays the running
// mission's current step the way a player would reach the same state, without skill: it puts
// the player (or the player's car or helicopter) where the step wants it, presses interact and
// calls the few operations a player reaches through the HUD. It never judges a step: the caller
// waits for the engine to move on. What a play relies on is a check of the port. Class-level
// operations only; nothing is kept between calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/task.h"
#include "src/missions/moteur/mission_values.h"
#include "src/missions/scenarios/autopilot_port.h"

namespace game::missions {

class MissionEngine;
class MissionObjective;
class MissionRun;

// Where a car is set down, facing `dir`.
struct CarPose {
    glm::dvec2 xz{0.0};
    glm::dvec2 dir{0.0, -1.0};
};

class MissionAutopilot {
public:
    static constexpr double STOP_BEFORE = 6.0;      // m before a kerb point
    static constexpr double WITNESS_BACK = 22.0;    // m before the pick-up kerb point
    static constexpr double ACTOR_TIMEOUT = 12.0;   // s
    static constexpr double LINE_PAUSE = 0.4;       // s before each skipped line
    static constexpr double FOLLOW_TIMEOUT = 240.0; // s
    static constexpr double WALK_AREA = 120.0;      // m
    static constexpr double DRIVE_AREA = 150.0;     // m
    static constexpr double RETAKE_RADIUS = 150.0;  // m
    static constexpr double LAND_TIMEOUT = 30.0;    // s of descent
    static constexpr int MAX_LINES = 40;
    static constexpr double FIGHT_TIMEOUT = 90.0;  // s
    static constexpr double FIGHT_PAUSE = 0.3;     // s between two punches
    // The run fact of the money the autopilot put in the wallet, in cents.
    static constexpr const char* ADVANCE_FACT = "avance_scenario";

    // Plays the run's current step once; returns when its moves are done.
    [[nodiscard]] static engine::Task<void> drive(AutopilotPort& port, MissionEngine& service, MissionRun& run);
    // The same for a given step and objective (a group's sub-steps); nothing without one.
    [[nodiscard]] static engine::Task<void> drive_objective(AutopilotPort& port, MissionEngine& service,
                                                            MissionRun& run, Json step, MissionObjective* objective);
    // Whether a step type has a play.
    [[nodiscard]] static bool plays(std::string_view type);

    // Sets a car down `back` m before a place: before its kerb point along the road, a quarter
    // carriageway right of the axis, else south of the place facing north.
    static void park(AutopilotPort& port, NodeRef car, const Json& place, double back = STOP_BEFORE);
    [[nodiscard]] static std::optional<CarPose> park_pose(const AutopilotPort& port, const Json& place, double back);
    // A kerb spot about `distance` m from `from`, off water, or an empty record.
    [[nodiscard]] static Json _road_away(const MissionWorld& world, const AutopilotPort& port, glm::dvec2 from,
                                         double distance);

    // The fight play: punches the nearest hittable actor of `roles` until `done`, the budget is
    // spent or the run ends. With a centre, only a target whose stand point lies within `leash`
    // m of it is approached and punched.
    [[nodiscard]] static engine::Task<void> _beat(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                                  std::vector<std::string> roles, std::function<bool()> done,
                                                  double timeout = FIGHT_TIMEOUT,
                                                  std::optional<glm::dvec2> center = std::nullopt, double leash = 0.0);
    // The time a follow play may take: at least FOLLOW_TIMEOUT, else the person's path at its
    // pace with half again and 30 s.
    [[nodiscard]] static double follow_budget(glm::dvec3 ghost, const std::vector<glm::dvec3>& points, double speed);

    // The tail play's budget once it sees the scripted car drive: at least `budget`, else the
    // car's path left at its cruise speed with 40 % more and 30 s.
    [[nodiscard]] static double tail_budget(double budget, double remaining_m, double cruise);

    // The option a "choix" step answers: the step's option whose "id" the mission's test block
    // names for the step ("test" → "choix" → step id); the last matching wins; 0 when none.
    [[nodiscard]] static int choice_index(const Json& definition, const Json& step);
    // Where a car on a "passer_par" drives for a point: its road snap when within 0.7 × radius
    // of the point, else the point itself; `kerb` says whether the target carries a kerb point.
    [[nodiscard]] static Json pass_target(const Json& point, const Json& snap, double radius);

    // Walks the player to xz: out of any vehicle, the area built, set down there, 4 ticks.
    [[nodiscard]] static engine::Task<void> walk_to(AutopilotPort& port, glm::dvec2 xz) { return _walk_to(port, xz); }

private:
    static engine::Task<void> _walk_to(AutopilotPort& port, glm::dvec2 xz);
    static engine::Task<void> _drive_to(AutopilotPort& port, MissionEngine& service, Json place);
    static engine::Task<void> _take_car(AutopilotPort& port, MissionEngine& service, std::string name);
    static engine::Task<void> _retake_car(AutopilotPort& port, MissionEngine& service, MissionRun& run, std::string id);
    static engine::Task<void> _take_heli(AutopilotPort& port, MissionEngine& service);
    static engine::Task<void> _take_bike(AutopilotPort& port);
    static engine::Task<void> _pass_by(AutopilotPort& port, MissionEngine& service, MissionObjective* objective);
    static engine::Task<void> _park_in(AutopilotPort& port, MissionEngine& service, Json step, MissionObjective* objective);
    static engine::Task<void> _swim(AutopilotPort& port, MissionEngine& service, MissionObjective* objective);
    static engine::Task<void> _land(AutopilotPort& port, MissionEngine& service, MissionObjective* objective);
    static engine::Task<void> _wait(AutopilotPort& port, MissionEngine& service, MissionObjective* objective);
    static engine::Task<void> _talk(AutopilotPort& port, MissionEngine& service, MissionRun& run, MissionObjective* objective);
    static engine::Task<void> _choose(AutopilotPort& port, MissionEngine& service, MissionRun& run, Json step);
    static engine::Task<void> _group(AutopilotPort& port, MissionEngine& service, MissionRun& run, Json step,
                                     MissionObjective* objective);
    static void _pay(AutopilotPort& port, MissionEngine& service, MissionRun& run, MissionObjective* objective);
    static engine::Task<void> _search(AutopilotPort& port, MissionEngine& service, Json step);
    static engine::Task<void> _item(AutopilotPort& port, MissionEngine& service, MissionRun& run, Json step,
                                    MissionObjective* objective);
    static engine::Task<void> _photo(AutopilotPort& port, MissionEngine& service, Json step, MissionObjective* objective);
    static engine::Task<void> _pick_up(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                       MissionObjective* objective);
    static engine::Task<void> _follow(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                      MissionObjective* objective);
    static engine::Task<void> _fight_step(AutopilotPort& port, MissionEngine& service, MissionRun& run, Json step,
                                          MissionObjective* objective);
    static engine::Task<void> _tail(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                    MissionObjective* objective);
    static engine::Task<void> _catch(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                     MissionObjective* objective);
    static engine::Task<void> _evade(AutopilotPort& port, MissionEngine& service, MissionRun& run);
    static engine::Task<void> _flee(AutopilotPort& port, MissionEngine& service, MissionObjective* objective);
    static engine::Task<void> _steal(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                     MissionObjective* objective);
    // Drives to a kerb spot when in a car, else walks there.
    static engine::Task<void> _go(AutopilotPort& port, MissionEngine& service, Json spot);
    static void _leave_vehicle(AutopilotPort& port);
};

}  // namespace game::missions
