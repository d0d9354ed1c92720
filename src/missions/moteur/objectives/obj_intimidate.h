#pragma once
// ObjIntimidate ("intimider"): make an actor give in, by landing blows on a passive hostile
// where the hostile layer exists, else with the interact key.

#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjIntimidate : public MissionObjective {
public:
    static constexpr double REACH = 2.5;  // m

    [[nodiscard]] double wake_period() const override { return 0.2; }
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;
    [[nodiscard]] std::string action_hint(glm::dvec2 at) const override;
    bool on_action(glm::dvec2 at) override;

    std::string role;
    int blows = 2;  // needed
    bool tried = false;
    bool armed = false;  // the actor became hostile
    bool _done = false;  // the actor gave in

protected:
    void _begin() override;

private:
    void give_in();
    [[nodiscard]] bool peaceful(glm::dvec2 at) const;
};

}  // namespace game::missions
