#pragma once
// MissionScenario: what the mission scenarios settle before a mission is played: the missions
// it needs marked as won, and the hour its clock is frozen at.

#include <optional>
#include <span>
#include <string>

#include "engine/core/task.h"
#include "engine/input/keys.h"
#include "src/missions/moteur/mission_values.h"

namespace game {
class ScenarioLauncher;
}

namespace game::missions {

class MissionCatalogue;
class MissionProgress;

class MissionService;

// The mission scenarios themselves ("mission:<id>", "qui_joue") play in the running game and
// live in the scenarios library above the runner (mission_scenario_run.cpp).
class MissionScenario {
public:
    static constexpr double DEFAULT_HOUR = 15.0;  // h
    static constexpr const char* HOUR_OPTION = "--mission-hour=";
    static constexpr double STEP_TIMEOUT = 60.0;   // s for a step to pass after its play
    static constexpr int MAX_STEPS = 30;
    static constexpr double GIVER_TIMEOUT = 20.0;  // s for the street giver to stand
    static constexpr double SHOT_PAUSE = 0.3;      // s before each screenshot
    static constexpr const char* PROFILES_NAME = "qui_joue";
    static constexpr const char* PROFILES_FILE = "scenario_profils.json";
    static constexpr const char* NO_SAVE_FILE = "scenario_aucune_sauvegarde.json";
    static constexpr const char* PARENT_CODE = "1357";
    static constexpr const char* PROGRESSION_NAME = "missions_progression";
    static constexpr const char* PROGRESSION_FILE = "scenario_progression.json";

    // "mission:<id>": the mission played from its start to its success.
    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& runner, std::string id);
    [[nodiscard]] static engine::Task<void> _run_mission(ScenarioLauncher& runner, std::string id);
    [[nodiscard]] static engine::Task<void> _start_by_giver(ScenarioLauncher& runner, MissionService& service,
                                                            std::string id, Json def);
    [[nodiscard]] static engine::Task<void> _start_by_phone(ScenarioLauncher& runner, MissionService& service,
                                                            std::string id);
    // "missions_progression": a won mission unlocks its sequel, and the progression survives a
    // save and a reload without paying twice. Its save file and companions go before and after.
    [[nodiscard]] static engine::Task<void> run_progression(ScenarioLauncher& runner);
    // "qui_joue": the profile screen on a profiles file of its own.
    [[nodiscard]] static engine::Task<void> run_profiles(ScenarioLauncher& runner);
    // 0.3 s, then the runner's capture; nothing headless.
    [[nodiscard]] static engine::Task<void> _shot(ScenarioLauncher& runner, std::string step);
    // A press and a release of a key into the game's input event path.
    static void _key(engine::input::Scancode position, engine::input::KeyCode code);

    // Writes a won history entry for every mission the definition needs that the history does
    // not hold yet, then grants that mission's own needs, depth first. An entry is written
    // before its needs are visited, so needs that loop end; entries already held are left as
    // they are, their needs unvisited.
    static void _grant_prerequisites(MissionProgress& progress, const MissionCatalogue& catalogue, const Json& def);
    // The hour of the frozen clock: the command line's, else the test block's "heure", else 15.
    [[nodiscard]] static double hour(const Json& def, std::optional<double> option);
    // The hour "--mission-hour=" gives on a command line, when it gives a number.
    [[nodiscard]] static std::optional<double> hour_option(std::span<const std::string> args);
};

}  // namespace game::missions
