#pragma once
// BodyLean ("BodyLean" under the car's handling): rolls and pitches the car's visual body
// ("Model") on a damped spring from the measured acceleration, without touching the physics
// body. The body leans out of turns, squats when accelerating and dives when braking.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace engine {
class Node3D;
}

namespace game {

class VehicleBase;

// A spring's angle (rad) and rate (rad/s).
struct LeanSpring {
    double angle = 0.0;
    double rate = 0.0;
};

class BodyLean : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "BodyLean";
    static constexpr double SPRING = 9.0;   // rad/s, natural frequency
    static constexpr double DAMPING = 0.5;  // damping ratio
    static constexpr double MAX_G = 1.2;    // accelerations clamped to ±1.2 g
    static constexpr double SQUAT = 1.2;    // pitch under forward acceleration, times the per-g value
    static constexpr double SMOOTH = 12.0;  // per s, smoothing of the measured acceleration

    BodyLean();

    [[nodiscard]] static LeanSpring spring(LeanSpring state, double target, double delta);
    // rad; a positive angle about the forward axis raises the left side.
    [[nodiscard]] static double roll_target(double lateral_g, double deg_per_g);
    // rad; positive dips the nose.
    [[nodiscard]] static double pitch_target(double forward_g, double deg_per_g);

    void set_car(VehicleBase* car, engine::Node3D* model);
    void set_strengths(double roll_per_g, double pitch_per_g);
    void update(double delta);
    [[nodiscard]] LeanSpring roll() const { return roll_; }
    [[nodiscard]] LeanSpring pitch() const { return pitch_; }

private:
    VehicleBase* car_ = nullptr;     // the parent car, which outlives this child
    engine::Node3D* model_ = nullptr;  // the car's child "Model"
    double roll_per_g_ = 4.4;        // °/g
    double pitch_per_g_ = 2.8;       // °/g
    LeanSpring roll_;
    LeanSpring pitch_;
    glm::vec3 previous_velocity_{0.0f};
    glm::dvec2 smoothed_{0.0};       // (lateral, longitudinal) g
};

}  // namespace game
