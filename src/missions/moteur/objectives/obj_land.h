#pragma once
// ObjLand ("se_poser"): land the current vehicle inside a ring.

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjLand : public MissionObjective {
public:
    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    Json place = Json::object();
    double radius = 30.0;  // m

protected:
    void _begin() override;

private:
    bool lost_place_ = false;
};

}  // namespace game::missions
