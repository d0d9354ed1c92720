#pragma once
// ObjPhoto ("photographier"): photograph a place from on foot, neither too near nor too far,
// facing a point above it.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjPhoto : public MissionObjective {
public:
    static constexpr double DISTANCE_MAX = 120.0;  // m
    static constexpr double DISTANCE_MIN = 8.0;    // m
    static constexpr double ANGLE = 22.0;          // degrees

    // The line from `origin` to `aim` is within `angle_deg` of `direction` (false when either
    // is shorter than 0.01).
    [[nodiscard]] static bool framed(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 aim, double angle_deg);

    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    [[nodiscard]] std::string action_hint(glm::dvec2 at) const override;
    bool on_action(glm::dvec2 at) override;

    // What stops a photograph taken at `at`: "vehicule", "loin", "pres", "cadre", or "".
    [[nodiscard]] std::string framing(glm::dvec2 at) const;
    // Takes the photograph.
    void shoot();
    [[nodiscard]] std::string subject() const;

    Json place = Json::object();
    bool done = false;
    std::string problem = "loin";

protected:
    void _begin() override;

private:
    bool lost_place_ = false;
};

}  // namespace game::missions
