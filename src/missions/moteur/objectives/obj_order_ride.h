#pragma once
// ObjOrderRide ("commander_course"): get to a destination by a cab of the ride-hailing service,
// ordered with the phone; a start near the destination needs no ride.

#include <string>
#include <string_view>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjOrderRide : public MissionObjective {
public:
    static constexpr double DEFAULT_RADIUS = 80.0;  // m
    static constexpr std::string_view KIND = "roulivo";
    static constexpr double NEAR_START = 350.0;     // m
    // Filled with the mission id: the unlock that records the advance as given.
    static constexpr std::string_view ADVANCE_FLAG = "avance_course_%s";

    [[nodiscard]] double wake_period() const override { return 0.5; }
    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    Json place = Json::object();
    double radius = DEFAULT_RADIUS;
    bool rode = false;
    bool aboard = false;

protected:
    void _begin() override;

private:
    void give_advance();
    bool lost_place_ = false;
};

}  // namespace game::missions
