#pragma once
// The state "SwimExit": the scripted way out of the water that "Swimming" planned. A wade walks
// up the bank; a hoist swims to the wall, hangs on the edge (climbing in eased steps when the
// hands must rise further) and leans over it onto the quay. Input is not read; it ends in "Idle".

#include <glm/vec3.hpp>

#include "src/player/player_state.h"
#include "src/player/swim_records.h"

namespace game {

class SwimExitState : public PlayerState {
public:
    enum class Phase { APPROACH, CLIMB, HOIST, WADE };

    using PlayerState::PlayerState;
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] double approach_time() const { return approach_; }  // s
    [[nodiscard]] double climb_time() const { return climb_; }        // s

private:
    void approach(double u);
    void climb(double u);
    void hoist(double u);
    void wade(double u);
    void set_phase(Phase phase);
    void finish();
    void place(glm::dvec3 position, double yaw);

    SwimExitPlan plan_;
    Phase phase_ = Phase::WADE;
    double time_ = 0.0;          // s in the phase
    glm::dvec3 start_{0.0};
    double start_yaw_ = 0.0;     // rad
    double yaw_ = 0.0;           // rad, the heading now
    float start_pitch_ = 0.0f;   // rad
    double approach_ = 1.0;      // s
    double climb_ = 0.0;         // s
};

}  // namespace game
