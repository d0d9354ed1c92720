#pragma once
// ObjPassBy ("passer_par"): pass by several places, in their order or in any.

#include <vector>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjPassBy : public MissionObjective {
public:
    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] Json targets() const override;
    [[nodiscard]] std::string progress() const override;

    // Resolved places, each with its kerb twin under "route".
    std::vector<Json> points;
    std::vector<bool> passed;
    double radius = 60.0;  // m

protected:
    void _begin() override;

private:
    [[nodiscard]] int next_point() const;
    bool ordered_ = true;
    bool lost_all_ = false;
    bool said_ = false;
};

}  // namespace game::missions
