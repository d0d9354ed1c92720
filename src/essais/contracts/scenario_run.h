#pragma once
// ScenarioRun: what the start road asks of the scenario runner (node "ScenarioRunner"): whether
// this run plays the scenarios its command line names.

namespace game {

class ScenarioRun {
public:
    static constexpr const char* NODE_NAME = "ScenarioRunner";

    virtual ~ScenarioRun() = default;

    // "--scenario=" names at least one scenario.
    [[nodiscard]] virtual bool plays_scenarios() const = 0;
};

}  // namespace game
