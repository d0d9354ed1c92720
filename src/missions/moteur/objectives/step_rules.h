#pragma once
// The rules every step type shares: places resolved (and snapped to the kerb) with a warning
// when a reference does not resolve, the on-foot and driving tests, the place guide and the
// literal formats of progress texts.

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions::step_rules {

// The failure reason of a step whose place does not resolve.
inline constexpr std::string_view UNKNOWN_PLACE = "lieu_inconnu";

// The place named by `ref` (snapped when `on_road`), or {} after the warning
// "Missions : <mission>, étape « <step> » : lieu « <ref> » introuvable".
[[nodiscard]] Json resolve(const MissionObjective& step, std::string_view ref, bool on_road);
// The place under the step's parameter `key`; {} (with the warning) when the key holds a
// reference that does not resolve, {} silently when the key is absent.
[[nodiscard]] Json resolve_param(const MissionObjective& step, std::string_view key, bool on_road);
void warn_unknown_place(const MissionObjective& step, std::string_view ref);

// The player drives a car (a helicopter, a bike or a ridden cab is no driven car).
[[nodiscard]] bool driving(const MissionWorld* world);
// The player has no current vehicle.
[[nodiscard]] bool on_foot(const MissionWorld* world);
[[nodiscard]] MissionWorld* world_of(const MissionObjective& step);

[[nodiscard]] bool place_xz(const Json& place, glm::dvec2& out);
// Under `radius` of the place (false without a place).
[[nodiscard]] bool within(const Json& place, glm::dvec2 at, double radius);
// {xz, position, mode, label} of a place, {} without one.
[[nodiscard]] Json place_guide(const Json& place, std::string_view mode);
// {xz, rayon} of a place, {} without one.
[[nodiscard]] Json place_zone(const Json& place, double radius);
// Where a marker of the place stands: {position, yaw, rayon}; {} without a place.
[[nodiscard]] Json marker_at(const Json& place, double radius);
// The place's name, else the wording of `fallback_key`.
[[nodiscard]] std::string place_name(const MissionObjective& step, const Json& place, std::string_view fallback_key);
// The step's `objectif` text when it has one, else `fallback`.
[[nodiscard]] std::string goal_or(const MissionObjective& step, std::string fallback);

// Says a line record {qui, texte} as the engine's timed line (nothing when it has no text).
void say_line(const MissionObjective& step, const Json& line);
// Characters of a UTF-8 text (not bytes).
[[nodiscard]] size_t characters(std::string_view text);

// Moves a ghost `distance` metres along `points` from the point of index `next` on, in the ground
// plane: each point reached is taken and `next` moves on; the ghost stops at the last point.
void advance_ghost(glm::dvec3& ghost, const std::vector<glm::dvec3>& points, size_t& next, double distance);

// How a tail is kept, on foot or at the wheel: within `d_min` the one followed grows suspicious
// at `rate` a second (twice as fast within half of it), farther it calms at `decay`.
struct TailRule {
    double d_min = 0.0;   // m
    double rate = 0.0;    // per second
    double decay = 0.0;   // per second
    double lost_s = 0.0;  // s out of reach before the tail is lost
};
// One tick of a tail at distance `d`: updates `suspicion` and the time `lost` out of reach, and
// gives the failure it comes to, "repere" (fully suspicious) or "perdu", else "".
[[nodiscard]] std::string_view watch_tail(const TailRule& rule, double d, bool out_of_reach, double dt, double& suspicion,
                                          double& lost);
// A place's 3D position: "position", else its ground position at height 0; false without one.
[[nodiscard]] bool place_point(const Json& place, glm::dvec3& out);

// The points of the list of place references under `key` (snapped when `on_road`), unresolved ones
// dropped with the warning; true when the list named at least one place.
bool path_points(const MissionObjective& step, std::string_view key, bool on_road, std::vector<glm::dvec3>& out);

// The ground position of the role's actor while it is present.
[[nodiscard]] bool actor_xz(const MissionObjective& step, std::string_view role, glm::dvec2& out);
// The place recorded in the run for the role, {} without one.
[[nodiscard]] Json role_place(const MissionObjective& step, std::string_view role);
// The actor is present, the player on foot and `at` within `reach` of the actor.
[[nodiscard]] bool in_reach(const MissionObjective& step, std::string_view role, glm::dvec2 at, double reach);
[[nodiscard]] std::string actor_name(const MissionObjective& step, std::string_view role);
// Logs "Missions : <mission>, étape « <step> » : <what>".
void warn(const MissionObjective& step, std::string_view what);

// "%s (%d s)": the text and the seconds left, rounded up, never below 0.
[[nodiscard]] std::string with_seconds(const std::string& text, double seconds_left);
// The text followed by " (%d/%d)".
[[nodiscard]] std::string with_count(const std::string& text, int done, int total);

}  // namespace game::missions::step_rules
