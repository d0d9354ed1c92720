#pragma once
// ObjGroup ("groupe"): sub-steps of other types run side by side; "tous" needs every one done,
// "un_parmi" one.

#include <memory>
#include <string>
#include <vector>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class MissionRegistry;

class ObjGroup : public MissionObjective {
public:
    explicit ObjGroup(const MissionRegistry* registry) : registry_(registry) {}

    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] Json targets() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;
    [[nodiscard]] std::string action_hint(glm::dvec2 at) const override;
    [[nodiscard]] std::string talk_target(glm::dvec2 at) const override;
    bool on_action(glm::dvec2 at) override;

    // The sub-steps still running, in list order.
    [[nodiscard]] std::vector<MissionObjective*> running() const;

    std::string mode = "tous";
    std::vector<std::unique_ptr<MissionObjective>> children;
    std::vector<Status> states;

protected:
    void _begin() override;

private:
    const MissionRegistry* registry_;
};

}  // namespace game::missions
