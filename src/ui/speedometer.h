#pragma once
// Speedometer: the speed shown at the wheel (group "speedometer"), hidden on foot. Until the
// HUD draws it, it keeps the values the driving checks read: visibility, opacity, the signed
// speed shown and the gear text.

#include <string>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace game {

class SpeedometerMath {
public:
    // km/h, negative when `velocity` (m/s) points against the basis's forward (+z) axis.
    [[nodiscard]] static double signed_kmh(glm::vec3 velocity, const glm::mat3& basis);
};

class Speedometer : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "Speedometer";
    static constexpr const char* GROUP = "speedometer";

    Speedometer();

    [[nodiscard]] bool visible() const { return visible_; }
    [[nodiscard]] double alpha() const { return alpha_; }           // 0..1
    [[nodiscard]] double shown_kmh() const { return shown_kmh_; }   // km/h, signed
    [[nodiscard]] const std::string& gear_text() const { return gear_text_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    bool visible_ = false;
    double alpha_ = 0.0;
    double shown_kmh_ = 0.0;
    std::string gear_text_;
};

}  // namespace game
