#pragma once
// ObjTakeVehicle ("prendre_vehicule"): get into a vehicle of a kind, or drive a car.

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjTakeVehicle : public MissionObjective {
public:
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

protected:
    void _begin() override;

private:
    std::string kind_ = "voiture";
};

}  // namespace game::missions
