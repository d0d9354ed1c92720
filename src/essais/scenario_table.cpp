#include "src/essais/scenario_table.h"

#include <map>

#include "src/essais/scenario_launcher.h"

namespace game {

namespace {

using Table = std::map<std::string, ScenarioFunction, std::less<>>;

Table& table() {
    static Table t;
    return t;
}

}  // namespace

engine::Task<bool> ScenarioTable::run(ScenarioLauncher& runner, std::string name) {
    const auto it = table().find(name);
    if (it == table().end()) co_return false;
    // Copied: a scenario may run while the table changes under it in tests.
    const ScenarioFunction fn = it->second;
    co_await fn(runner);
    co_return true;
}

bool ScenarioTable::has(std::string_view name) { return table().find(name) != table().end(); }

void ScenarioTable::add(std::string name, ScenarioFunction fn) { table()[std::move(name)] = std::move(fn); }

void ScenarioTable::remove(std::string_view name) {
    if (auto it = table().find(name); it != table().end()) table().erase(it);
}

}  // namespace game
