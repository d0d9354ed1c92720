#pragma once
// ObjWait ("attendre"): wait some seconds, at a place, landed or stopped when the step asks.

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjWait : public MissionObjective {
public:
    static constexpr double STILL_SPEED = 1.5;  // m/s

    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    Json place = Json::object();
    double radius = 25.0;   // m
    double duration = 0.0;  // s
    double waited = 0.0;    // s
    bool holding = false;

protected:
    void _begin() override;

private:
    [[nodiscard]] bool holds() const;
    bool landed_ = false;
    bool still_ = false;
};

}  // namespace game::missions
