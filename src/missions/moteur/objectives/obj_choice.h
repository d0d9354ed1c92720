#pragma once
// ObjChoice ("choix"): a question with two to four answers; an answer may send the mission to
// another step.

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjChoice : public MissionObjective, public ChoiceObjective {
public:
    Status step(double dt) override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;
    // Ignored once answered or for an index that is no option's.
    void choose(int index) override;

    int chosen = -1;

protected:
    void _begin() override;
};

}  // namespace game::missions
