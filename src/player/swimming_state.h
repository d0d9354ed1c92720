#pragma once
// The state "Swimming": the body floats with its neck just above the water, swims where the
// camera looks, dives with "crouch" and comes back up with "jump", and leaves the water over
// a low edge ("SwimExit") or by a ladder when it pushes into a wall or floats out of deep
// water. A wall too high to climb holds the swimmer and arms the water-exit guide.

#include <optional>

#include <glm/vec3.hpp>

#include "src/player/player_state.h"
#include "src/player/swim_records.h"

namespace game {

class WaterMap;

class SwimmingState : public PlayerState {
public:
    static constexpr double EDGE_COOLDOWN = 0.5;  // s between two failed edge searches
    static constexpr double SURVEY_EXTRA = 2.0;   // m beyond the edge reach for the high-wall survey

    using PlayerState::PlayerState;
    void enter() override;
    void exit() override;
    void update(double delta) override;
    void physics_update(double delta) override;

    [[nodiscard]] float body_angle() const { return angle_; }    // rad above the horizontal
    [[nodiscard]] float speed_ratio() const { return ratio_; }   // 0..1

private:
    // The swim direction from the camera's heading, flat and normalised (zero without input).
    [[nodiscard]] glm::vec3 swim_direction() const;
    // True when the tick ended in another state.
    bool wall_push(const WaterMap& water, glm::vec3 dir);
    void out_of_deep_water(const WaterMap& water, glm::vec3 dir);
    [[nodiscard]] bool leavable(const WaterMap& water, const QuayEdge& edge) const;
    [[nodiscard]] bool high_wall_near(const WaterMap& water) const;
    void start_exit(SwimExitPlan plan);
    void too_high(const QuayEdge& edge, bool* climbed);

    double time_ = 0.0;       // s since entry
    float angle_ = 1.5708f;   // rad
    float phase_ = 0.0f;      // stroke phase, 0..2
    float ratio_ = 0.0f;      // speed ratio, 0..1
    double cooldown_ = 0.0;   // s, edge searches wait while above 0
};

}  // namespace game
