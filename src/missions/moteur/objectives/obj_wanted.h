#pragma once
// ObjWanted ("recherche"): reach a wanted level, or stay under one for a while.

#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjWanted : public MissionObjective {
public:
    [[nodiscard]] double wake_period() const override { return 0.5; }
    Status step(double dt) override;
    [[nodiscard]] std::string progress() const override;

    double time = 0.0;  // s spent under the level
};

}  // namespace game::missions
