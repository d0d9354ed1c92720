#pragma once
// ObjFindZone ("trouver_zone"): find a hidden place; hints grow with time, first a blurred
// point, then the place itself.

#include <glm/vec2.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjFindZone : public MissionObjective {
public:
    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    // 0: no hint, 1: the blurred point, 2: the place.
    [[nodiscard]] int hint_level() const;

    Json place = Json::object();
    double radius = 25.0;       // m
    double hint_after = 120.0;  // s
    glm::dvec2 blurred{0.0};

protected:
    void _begin() override;

private:
    bool lost_place_ = false;
};

}  // namespace game::missions
