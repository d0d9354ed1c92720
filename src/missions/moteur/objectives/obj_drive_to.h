#pragma once
// ObjDriveTo ("conduire_jusqu_a"): drive to a place and stop there, in the run's car when the
// step names one.

#include "src/missions/moteur/objectives/obj_go_to.h"

namespace game::missions {

class ObjDriveTo : public ObjGoTo {
public:
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

protected:
    void _begin() override;

private:
    double stopped_s_ = 0.0;
};

}  // namespace game::missions
