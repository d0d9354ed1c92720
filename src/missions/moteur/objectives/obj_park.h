#pragma once
// ObjPark ("se_garer"): park the driven car in a marked bay, still for two seconds, facing the
// bay's heading when it has one.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjPark : public MissionObjective {
public:
    static constexpr double DEFAULT_RADIUS = 4.0;      // m
    static constexpr double DEFAULT_TOLERANCE = 25.0;  // degrees
    static constexpr double HOLD_S = 2.0;              // s

    // The parking problem of a car at a bay: "loin", "vite", "travers" or "" (parked).
    [[nodiscard]] static std::string check(NodeRef car, glm::dvec3 velocity, glm::dvec2 at, double r, const Json& params);

    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;

    Json place = Json::object();
    double radius = DEFAULT_RADIUS;  // m
    double held = 0.0;               // s
    std::string problem = "loin";

protected:
    void _begin() override;

private:
    bool lost_place_ = false;
};

}  // namespace game::missions
