#pragma once
// ObjCatch ("rattraper"): catch a person who runs away along a path, with the interact key or
// by winning a fight.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjCatch : public MissionObjective {
public:
    static constexpr double REACH = 2.5;   // m
    static constexpr double SPEED = 3.2;   // m/s
    static constexpr double ARRIVE = 3.0;  // m

    [[nodiscard]] double wake_period() const override { return 0.2; }
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    [[nodiscard]] std::string action_hint(glm::dvec2 at) const override;
    bool on_action(glm::dvec2 at) override;

    std::string role;
    std::vector<glm::dvec3> points;
    bool walking = false;  // the walk order was taken
    bool caught = false;
    bool fighting = false;

protected:
    void _begin() override;

private:
    [[nodiscard]] double reach() const { return real_of(params(), "rayon", REACH); }
};

}  // namespace game::missions
