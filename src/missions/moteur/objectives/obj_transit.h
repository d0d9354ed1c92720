#pragma once
// ObjTransit ("prendre_transport"): ride a tram, bus or train line, then reach the alighting
// stop.

#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjTransit : public MissionObjective {
public:
    enum class Phase { BOARD, RIDE, WALK };

    static constexpr double DEFAULT_RADIUS = 60.0;  // m

    // A transit vehicle of the line record `info` ({reseau, ligne}) suits the step `params`:
    // the line (any case) when the step names one, then the network when it names one.
    [[nodiscard]] static bool accepts(const Json& info, const Json& params);

    [[nodiscard]] double wake_period() const override { return 0.5; }
    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    Json board = Json::object();
    Json alight = Json::object();
    double radius = DEFAULT_RADIUS;
    Phase phase = Phase::BOARD;
    bool rode = false;
    bool wrong = false;

protected:
    void _begin() override;

private:
    bool lost_place_ = false;
};

}  // namespace game::missions
