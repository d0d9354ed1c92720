#pragma once
// The state "Ladder": the climb of a quay ladder that PlayerLadder planned. The body reaches
// the ladder (from the water, or turning onto it from the quay), climbs up and down at fixed
// speeds while "move_forward" or "move_back" is held, climbs over the top onto the quay, drops
// back into the water at the bottom, or lets go with "jump". The path is scripted: the body
// ignores colliders until the state ends.

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"
#include "src/player/player_state.h"
#include "src/systems/quay_ladders.h"

namespace game {

class LadderState : public PlayerState {
public:
    enum class Phase { REACH, CLIMB, OVER };
    static constexpr double CLIMB_SPEED = 0.95;  // m/s up
    static constexpr double DOWN_SPEED = 0.8;    // m/s down
    static constexpr double REACH_TIME = 0.7;    // s, reach from the water
    static constexpr double TURN_TIME = 1.1;     // s, turn onto the ladder from the quay
    static constexpr double OVER_TIME = 1.0;     // s
    static constexpr double WATER_FEET = 1.15;   // m, lowest feet under the water level
    static constexpr double TOP_FEET = 0.45;     // m, highest feet under the quay top
    static constexpr double STAND_BACK = 0.6;    // m inland of the ladder after climbing over
    static constexpr double LET_GO_SPEED = 1.5;  // m/s away from the wall
    static constexpr double STEP_ON = 1.2;       // m/s onto the quay at the end
    static constexpr double PUSH_MIN = 0.2;      // least push that climbs

    using PlayerState::PlayerState;
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

    // The body position on the ladder with the feet at height y.
    [[nodiscard]] glm::vec3 on_ladder(double y) const;
    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] double feet_y() const { return feet_y_; }

private:
    void reach(double delta);
    void climb(double delta);
    void over(double delta);
    void place(glm::dvec3 position, double yaw);

    Phase phase_ = Phase::REACH;
    bool up_ = true;
    QuayAccess ladder_;
    engine::Transform3D frame_;
    glm::dvec3 toward_{0.0};    // horizontal, toward the wall
    double facing_ = 0.0;       // rad
    glm::dvec3 stand_{0.0};
    double low_ = 0.0;          // m, feet limits
    double high_ = 0.0;
    double feet_y_ = 0.0;       // m, the body origin's height
    double time_ = 0.0;         // s in the phase
    glm::dvec3 start_{0.0};
    double start_yaw_ = 0.0;
    int rung_ = 0;
    bool in_water_ = true;
    bool active_ = false;       // entered with a ladder
};

}  // namespace game
