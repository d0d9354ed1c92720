#pragma once
// ObjPickUp ("prendre_passager"): stop by a mission actor so that it gets into the player's car;
// once seated the run carries it as its passenger.

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjPickUp : public MissionObjective {
public:
    enum class Phase { TO_PICKUP, BOARDING, DONE };

    static constexpr double BOARD_RADIUS = 15.0;  // m
    static constexpr double LEAVE_RADIUS = 20.0;  // m

    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;

    std::string role;
    Json place = Json::object();
    Json point = Json::object();  // the same resolved pick-up point
    Phase phase = Phase::TO_PICKUP;
    NodeRef passenger;            // the handler
    NodeRef boarding_car;
    NodeRef told;                 // the actor last told to wait
    bool boarded = false;
    double stop_s = 0.0;

protected:
    void _begin() override;

private:
    [[nodiscard]] glm::dvec2 point_xz() const;
    bool lost_place_ = false;
    // Set by the handler's callback, which may outlive the step.
    std::shared_ptr<bool> seated_ = std::make_shared<bool>(false);
};

}  // namespace game::missions
