#pragma once
// ObjHoldZone ("tenir_zone"): stay in a zone for a while against attackers; a short time out
// of it after entering is allowed.

#include <string>
#include <vector>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjHoldZone : public MissionObjective {
public:
    static constexpr double DEFAULT_RADIUS = 15.0;  // m
    static constexpr double OUT_MAX = 8.0;          // s

    [[nodiscard]] double wake_period() const override { return 0.2; }
    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;

    Json place = Json::object();
    double radius = DEFAULT_RADIUS;
    double duration = 30.0;  // s
    std::vector<std::string> roles;
    double held = 0.0;     // s
    double outside = 0.0;  // s
    bool inside = false;
    std::vector<bool> hostile;

protected:
    void _begin() override;

private:
    [[nodiscard]] bool out_of_fight(const std::string& role) const;
    std::vector<bool> tried_;
    Json options_ = Json::object();
    bool lost_place_ = false;
};

}  // namespace game::missions
