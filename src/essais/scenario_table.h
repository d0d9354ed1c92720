#pragma once
// ScenarioTable: the scenario names the runner knows, each bound to its scenario function. The
// program binds the game's own (game_scenarios.cpp), tests bind theirs. A name is matched
// exactly and whole first; else a bound prefix it begins with ("mission:" and a mission id)
// runs that prefix's function with the rest of the name.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

using ScenarioFunction = std::function<engine::Task<void>(ScenarioLauncher&)>;
// A scenario family: the runner and the name without its prefix.
using PrefixedScenario = std::function<engine::Task<void>(ScenarioLauncher&, std::string)>;

class ScenarioTable {
public:
    // The family of the mission scenarios: "mission:" and a mission id.
    static constexpr std::string_view MISSION_PREFIX = "mission:";

    // Runs the scenario bound to `name` to its end and answers true; false at once, running
    // nothing, when no scenario has that name.
    [[nodiscard]] static engine::Task<bool> run(ScenarioLauncher& runner, std::string name);
    [[nodiscard]] static bool has(std::string_view name);
    // Binds `name` to `fn`, in place of any scenario of that name.
    static void add(std::string name, ScenarioFunction fn);
    static void remove(std::string_view name);
    // Binds every name that begins with `prefix` and goes on past it (no exact name bound) to
    // `fn`; the longest bound prefix wins.
    static void add_prefix(std::string prefix, PrefixedScenario fn);
    static void remove_prefix(std::string_view prefix);
};

}  // namespace game
