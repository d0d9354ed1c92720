#pragma once
// CarJolts ("Jolts" under the car's handling): watches the car's velocity for impacts and
// bumps and reports each as a jolt, "choc" or "bosse", with a strength 0.05..1. The driving
// camera, the pad's rumble and the test bench follow it.

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace game {

class VehicleBase;

class CarJolts : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Jolts";
    static constexpr std::string_view HIT = "choc";
    static constexpr std::string_view BUMP = "bosse";
    static constexpr double HIT_MIN = 1.5;      // m/s of horizontal velocity change in one tick
    static constexpr double HIT_FULL = 10.0;    // m/s
    static constexpr double BUMP_MIN = 0.3;     // m/s along the car's up axis
    static constexpr double BUMP_FULL = 1.6;    // m/s
    static constexpr double BUMP_REARM = 0.15;  // m/s
    static constexpr double COOLDOWN = 0.12;    // s of quiet after any jolt

    CarJolts();

    [[nodiscard]] static double hit_strength(double dv);
    [[nodiscard]] static double bump_strength(double lift);

    void set_car(VehicleBase* car);
    // Every physics tick, after the car's own step.
    void update(double delta);
    // Jolts emitted so far.
    [[nodiscard]] int count() const { return count_; }

    // kind ("choc" or "bosse"), strength 0.05..1.
    engine::Signal<std::string_view, double> jolt;

private:
    void emit_jolt(std::string_view kind, double strength);

    VehicleBase* car_ = nullptr;  // the parent car, which outlives this child
    glm::vec3 previous_velocity_{0.0f};
    double cooldown_ = 0.0;
    int count_ = 0;
    bool armed_ = true;
};

}  // namespace game
