#pragma once
// ObjDropOff ("deposer_passager"): stop at the drop-off in the passenger's car and let the
// passenger out; the driving on the way gives the fact "note".

#include <memory>
#include <string>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjDropOff : public MissionObjective {
public:
    enum class Phase { TO_DROPOFF, ALIGHTING, DONE };

    static constexpr double DROP_RADIUS = 20.0;    // m
    static constexpr double ALIGHT_TIMEOUT = 15.0; // s

    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;

    std::string role;
    Json place = Json::object();
    Phase phase = Phase::TO_DROPOFF;
    double alight_s = 0.0;
    bool alighted = false;
    bool ended = false;
    double stop_s = 0.0;

protected:
    void _begin() override;

private:
    // The run has a passenger car that the player does not drive.
    [[nodiscard]] bool wrong_car() const;
    bool lost_place_ = false;
    // Shared with the alighting callback, which may come after the step: {out, ended}.
    struct Shared {
        bool out = false;
        bool ended = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace game::missions
