#pragma once
// ObjChrono ("chrono"): starts or stops the run's chronometer; stopping writes the fact
// "chrono", the seconds to the nearest tenth.

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjChrono : public MissionObjective {
public:
    Status step(double /*dt*/) override { return Status::DONE; }

protected:
    void _begin() override;
};

}  // namespace game::missions
