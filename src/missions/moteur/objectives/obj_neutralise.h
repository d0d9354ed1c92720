#pragma once
// ObjNeutralise ("neutraliser"): put one or more actors out of action, in a fight where the
// hostile layer exists, else by mastering each one with the interact key.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjNeutralise : public MissionObjective {
public:
    static constexpr double REACH = 2.5;  // m

    [[nodiscard]] double wake_period() const override { return 0.2; }
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;
    [[nodiscard]] std::string action_hint(glm::dvec2 at) const override;
    bool on_action(glm::dvec2 at) override;

    // The roles not yet out, in list order.
    [[nodiscard]] std::vector<std::string> remaining() const;

    std::vector<std::string> roles;
    std::vector<bool> tried;
    std::vector<bool> hostile;  // the actor became hostile
    std::vector<bool> held;     // mastered peacefully

protected:
    void _begin() override;

private:
    [[nodiscard]] bool out(size_t i) const;
    // The remaining role with a present actor nearest to `at`, -1 for none.
    [[nodiscard]] int nearest(glm::dvec2 at) const;
    // The role that the interact key would master at `at`, -1 for none.
    [[nodiscard]] int holdable(glm::dvec2 at) const;
    Json options_ = Json::object();
};

}  // namespace game::missions
