#pragma once
// ObjEvade ("semer"): shake off the police, raised to a wanted level at the start when lower.

#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjEvade : public MissionObjective {
public:
    [[nodiscard]] double wake_period() const override { return 0.5; }
    Status step(double dt) override;
    [[nodiscard]] std::string progress() const override;

    double time = 0.0;  // s in the step

protected:
    void _begin() override;
};

}  // namespace game::missions
