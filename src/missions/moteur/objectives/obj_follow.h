#pragma once
// ObjFollow ("suivre", "escorter"): follow a person on foot along a path without being noticed,
// or escort one who waits when the player falls behind.

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjFollow : public MissionObjective {
public:
    static constexpr double SPEED = 1.4;             // m/s
    static constexpr double ARRIVE = 3.0;            // m
    static constexpr double SUSPICION_RATE = 0.25;   // per second
    static constexpr double SUSPICION_DECAY = 0.1;   // per second

    [[nodiscard]] double wake_period() const override { return 0.2; }
    Status step(double dt) override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;

    // The actor's ground position, or the ghost's while the actor is absent.
    [[nodiscard]] glm::dvec2 actor_xz() const;

    std::string role;
    bool escort = false;
    std::vector<glm::dvec3> points;
    double speed = SPEED;
    double d_min = 8.0;    // m
    double d_max = 40.0;   // m
    double lost_s = 20.0;  // s before failing
    double suspicion = 0.0;
    double lost = 0.0;     // s
    bool walking = false;
    glm::dvec3 ghost{0.0};
    size_t next = 0;

protected:
    void _begin() override;

private:
    bool lost_place_ = false;
    std::vector<glm::dvec3> route_;  // the path left, given with a walk order (kept for its room)
};

}  // namespace game::missions
