/*
 * Keeps a running score that each sample may lower, by comparing the car's horizontal velocity
 * with the speed limit and with the previous sample. Vertical motion is left out throughout. The
 * score itself may fall below 1; only `rating` clamps it.
 */
#include "src/rides/driving_score.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

void DrivingScore::sample(double dt, glm::dvec3 velocity, const glm::mat3& orientation, double limit_kmh, bool braking) {
    // Rejects NaN as well as zero; `dt` divides the velocity change below.
    if (!(dt > 0.0)) return;
    since_crash_ += dt;
    since_harsh_ += dt;
    const glm::dvec3 flat(velocity.x, 0.0, velocity.z);
    const double speed = glm::length(flat);
    if (limit_kmh > 0.0 && speed * 3.6 > limit_kmh + SPEEDING_MARGIN_KMH) {
        speeding_s_ += dt;
        // From an empty counter, a sample of 7 s costs two periods and leaves 1 s, which still
        // counts after a spell within the limit.
        while (speeding_s_ >= SPEEDING_PERIOD_S) {
            speeding_s_ -= SPEEDING_PERIOD_S;
            value_ -= SPEEDING_COST;
        }
    }
    if (has_last_) {
        const double drop = glm::length(glm::dvec3(last_velocity_.x, 0.0, last_velocity_.z)) - speed;
        if (drop > CRASH_DROP && !braking && since_crash_ >= CRASH_GAP_S) {
            value_ -= drop > HARD_CRASH_DROP ? HARD_CRASH_COST : CRASH_COST;
            since_crash_ = 0.0;
        }
        const glm::dvec3 accel = (flat - glm::dvec3(last_velocity_.x, 0.0, last_velocity_.z)) / dt;
        const glm::dvec3 forward = glm::dvec3(orientation * glm::vec3(0.0F, 0.0F, 1.0F));
        const glm::dvec3 fwd = glm::length(glm::dvec3(forward.x, 0.0, forward.z)) > 1e-6
                                   ? glm::normalize(glm::dvec3(forward.x, 0.0, forward.z))
                                   : glm::dvec3(0.0, 0.0, 1.0);
        const double along = glm::dot(accel, fwd);
        const double across = glm::length(accel - along * fwd);
        // Judged apart from the crash test, so one impact can cost both.
        if ((std::abs(along) > HARD_ALONG || across > HARD_ACROSS) && since_harsh_ >= HARSH_GAP_S) {
            value_ -= HARSH_COST;
            since_harsh_ = 0.0;
        }
    }
    last_velocity_ = velocity;
    has_last_ = true;
}

// From 5.0 a hit gives min(3.0, 2.0) = 2.0; from 1.5 it gives -0.5.
void DrivingScore::on_npc_hit() { value_ = std::min(value_ - HIT_COST, AFTER_HIT_MAX); }

void DrivingScore::reset() { *this = DrivingScore(); }

int DrivingScore::rating() const { return static_cast<int>(std::clamp(std::lround(value_), 1L, 5L)); }

}  // namespace game
