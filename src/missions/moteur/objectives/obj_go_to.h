#pragma once
// ObjGoTo ("aller_a"): reach a place, on foot, driving or either.

#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjGoTo : public MissionObjective {
public:
    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    Json place = Json::object();
    double radius = 15.0;  // m
    std::string mode = "indifferent";

protected:
    void _begin() override;
    // The step named a place that does not resolve: it fails instead of passing.
    bool lost_place_ = false;
};

}  // namespace game::missions
