#pragma once
// ObjFlee ("fuir"): put a distance between the player and a place and the pursuers.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjFlee : public MissionObjective {
public:
    static constexpr double DISTANCE = 100.0;  // m

    Status step(double dt) override;
    [[nodiscard]] std::string progress() const override;

    // The smallest of the distances to the origin and to every pursuer still in the fight.
    [[nodiscard]] double away() const;

    glm::dvec2 origin{0.0};
    double distance = DISTANCE;
    std::vector<std::string> roles;
    double time = 0.0;  // s

protected:
    void _begin() override;
};

}  // namespace game::missions
