#pragma once
// ScenarioTable: the scenario names the runner knows, each bound to its scenario function. The
// program binds the game's own (game_scenarios.cpp), tests bind theirs. A name is matched
// exactly and whole.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

using ScenarioFunction = std::function<engine::Task<void>(ScenarioLauncher&)>;

class ScenarioTable {
public:
    // Runs the scenario bound to `name` to its end and answers true; false at once, running
    // nothing, when no scenario has that name.
    [[nodiscard]] static engine::Task<bool> run(ScenarioLauncher& runner, std::string name);
    [[nodiscard]] static bool has(std::string_view name);
    // Binds `name` to `fn`, in place of any scenario of that name.
    static void add(std::string name, ScenarioFunction fn);
    static void remove(std::string_view name);
};

}  // namespace game
