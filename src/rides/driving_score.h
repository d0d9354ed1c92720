#pragma once
// DrivingScore: how well the player drives a client, from 1 to 5 stars. It starts at 5.0 and
// loses for speeding more than 10 km/h over a known limit (0.3 for every 3 s of it), for a crash
// (a speed drop of more than 3 m/s in one sample without braking: 0.5, or 1.0 above 7 m/s, at
// most one each 0.5 s), for a hard acceleration (above 4.5 m/s² along the car or 5 m/s² across
// it: 0.15, at most one each second) and for a pedestrian hit (2.0, and the rating is then at
// most 2). Fed one sample per step; no state beyond its own.

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace game {

class DrivingScore {
public:
    static constexpr double START = 5.0;
    static constexpr double SPEEDING_MARGIN_KMH = 10.0;
    static constexpr double SPEEDING_PERIOD_S = 3.0;
    static constexpr double SPEEDING_COST = 0.3;
    static constexpr double CRASH_DROP = 3.0;        // m/s lost in one sample
    static constexpr double HARD_CRASH_DROP = 7.0;   // m/s
    static constexpr double CRASH_COST = 0.5;
    static constexpr double HARD_CRASH_COST = 1.0;
    static constexpr double CRASH_GAP_S = 0.5;
    static constexpr double HARD_ALONG = 4.5;        // m/s²
    static constexpr double HARD_ACROSS = 5.0;       // m/s²
    static constexpr double HARSH_COST = 0.15;
    static constexpr double HARSH_GAP_S = 1.0;
    static constexpr double HIT_COST = 2.0;
    static constexpr double AFTER_HIT_MAX = 2.0;

    // One step: `dt` s, the car's velocity (m/s), its orientation (+z forward), the speed limit
    // under it in km/h (0 when none is known), and whether it brakes.
    void sample(double dt, glm::dvec3 velocity, const glm::mat3& orientation, double limit_kmh, bool braking);
    void on_npc_hit();
    void reset();
    // 1 to 5.
    [[nodiscard]] int rating() const;
    [[nodiscard]] double value() const { return value_; }

private:
    double value_ = START;
    double speeding_s_ = 0.0;
    double since_crash_ = CRASH_GAP_S;
    double since_harsh_ = HARSH_GAP_S;
    bool has_last_ = false;
    glm::dvec3 last_velocity_{0.0};
};

}  // namespace game
