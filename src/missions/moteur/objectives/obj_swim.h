#pragma once
// ObjSwim ("nager_jusqu_a"): swim through buoys in their order, then climb out at a place.

#include <vector>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjSwim : public MissionObjective {
public:
    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    Json place = Json::object();
    double radius = 20.0;       // m
    double buoy_radius = 8.0;   // m
    std::vector<Json> buoys;
    std::vector<int> buoy_markers;
    size_t next = 0;
    bool swum = false;

protected:
    void _begin() override;

private:
    bool lost_place_ = false;
};

}  // namespace game::missions
