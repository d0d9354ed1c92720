/*
 * Keeps two registries, full names and prefixes, and starts the function bound to a name. A full
 * name wins over a prefix; a prefix match passes on the rest of the name. run answers false only
 * for an unbound name, and binding the same key again replaces the function.
 */
#include "src/essais/scenario_table.h"

#include <map>

#include "src/essais/scenario_launcher.h"

namespace game {

namespace {

using Table = std::map<std::string, ScenarioFunction, std::less<>>;

// Built at first use, so a scenario can be added from another file's static initialiser, whatever
// the order of these.
Table& table() {
    static Table t;
    return t;
}

using Prefixes = std::map<std::string, PrefixedScenario, std::less<>>;

Prefixes& prefixes() {
    static Prefixes p;
    return p;
}

// The longest bound prefix that `name` begins with and goes on past, or end().
Prefixes::const_iterator prefix_of(std::string_view name) {
    auto best = prefixes().cend();
    for (auto it = prefixes().cbegin(); it != prefixes().cend(); ++it) {
        // With "eau_" and "eau_nuit_" bound, "eau_nuit_3" takes the longer and passes on "3";
        // "eau_" alone matches neither, as the rest must not be empty.
        if (name.size() > it->first.size() && name.starts_with(it->first) &&
            (best == prefixes().cend() || it->first.size() > best->first.size())) {
            best = it;
        }
    }
    return best;
}

}  // namespace

engine::Task<bool> ScenarioTable::run(ScenarioLauncher& runner, std::string name) {
    const auto it = table().find(name);
    if (it == table().end()) {
        const auto family = prefix_of(name);
        if (family == prefixes().cend()) co_return false;
        // Copied, as below.
        const PrefixedScenario fn = family->second;
        std::string rest = name.substr(family->first.size());
        co_await fn(runner, std::move(rest));
        co_return true;
    }
    // Copied: a scenario may run while the table changes under it in tests.
    const ScenarioFunction fn = it->second;
    co_await fn(runner);
    co_return true;
}

bool ScenarioTable::has(std::string_view name) {
    return table().find(name) != table().end() || prefix_of(name) != prefixes().cend();
}

void ScenarioTable::add_prefix(std::string prefix, PrefixedScenario fn) { prefixes()[std::move(prefix)] = std::move(fn); }

void ScenarioTable::remove_prefix(std::string_view prefix) {
    if (auto it = prefixes().find(prefix); it != prefixes().end()) prefixes().erase(it);
}

void ScenarioTable::add(std::string name, ScenarioFunction fn) { table()[std::move(name)] = std::move(fn); }

void ScenarioTable::remove(std::string_view name) {
    if (auto it = table().find(name); it != table().end()) table().erase(it);
}

}  // namespace game
