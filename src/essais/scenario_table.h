#pragma once
// ScenarioTable: the one place where scenario names are bound to the scenario functions of
// every area. A name is matched exactly and whole.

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
    // Binds a scenario that only tests define (the game's own bindings live in the table).
    static void add_for_tests(std::string name, ScenarioFunction fn);
    static void remove_for_tests(std::string_view name);
};

}  // namespace game
