#pragma once
// ObjTail ("suivre_vehicule"): tail a car that the world drives along a route, neither too close
// (suspicion) nor too far (lost).

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjTail : public MissionObjective {
public:
    static constexpr double SPEED = 9.0;              // m/s
    static constexpr double ARRIVE = 6.0;             // m
    static constexpr double SUSPICION_RATE = 0.2;     // per second
    static constexpr double SUSPICION_DECAY = 0.1;    // per second
    static constexpr double SPAWN_M = 160.0;          // m
    // The run's id of a followed car that the step names no id for, so the run's end releases it.
    static constexpr std::string_view OWN_ID = "_voiture_suivie";

    [[nodiscard]] double wake_period() const override { return 0.2; }
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;

    // The car's ground position, or the ghost's while there is no car.
    [[nodiscard]] glm::dvec2 car_xz() const;
    [[nodiscard]] std::string name_text() const;

    std::vector<glm::dvec3> points;
    double d_min = 12.0;   // m
    double d_max = 70.0;   // m
    double lost_s = 15.0;  // s before failing
    double suspicion = 0.0;
    double lost = 0.0;     // s
    NodeRef car;
    bool driving = false;
    bool started = false;
    glm::dvec3 ghost{0.0};
    size_t next = 0;
    Json start_place = Json::object();

protected:
    void _begin() override;

private:
    [[nodiscard]] std::string car_id() const;
    void put_car_at_ghost() const;
    bool lost_place_ = false;
    std::vector<glm::dvec3> route_;  // the route left, asked of the driver (kept for its room)
};

}  // namespace game::missions
