/*
 * Turns velocity, engine and screen figures into what the dial shows. Nothing is kept between
 * calls: smooth and over_limit take their earlier result back as an argument, so the caller has to
 * hold it.
 */
#include "src/ui/speedometer_math.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

double SpeedometerMath::signed_kmh(glm::vec3 velocity, const glm::mat3& basis) {
    // The full length counts sideways and vertical motion too; the forward axis decides only the
    // sign.
    const double kmh = glm::length(velocity) * MPS_TO_KMH;
    const glm::vec3 fwd = basis[2];
    return glm::dot(velocity, fwd) < 0.0f ? -kmh : kmh;
}

double SpeedometerMath::smooth(double shown, double target, double delta) {
    // Exponential easing does not depend on the frame rate: at a steady target, two steps of 0.05
    // s equal one of 0.1 s, which covers about 50% of the gap.
    const double v = shown + (target - shown) * (1.0 - std::exp(-SMOOTHING * delta));
    return std::abs(target) < STOP_KMH && std::abs(v) < STOP_KMH ? 0.0 : v;
}

int SpeedometerMath::display_kmh(double shown) { return static_cast<int>(std::lround(std::abs(shown))); }

double SpeedometerMath::needle_angle(double shown) {
    return START_ANGLE + SWEEP * std::clamp(std::abs(shown) / MAX_KMH, 0.0, 1.0);
}

double SpeedometerMath::scale_angle(double kmh) { return START_ANGLE + SWEEP * kmh / MAX_KMH; }

std::string SpeedometerMath::gear_label(int gear, double shown_kmh, double throttle, bool reverse) {
    if (reverse || shown_kmh <= -REVERSE_KMH) return "R";
    if (std::abs(shown_kmh) < STOP_KMH && throttle <= THROTTLE_IDLE) return "N";
    return std::to_string(gear + 1);
}

int SpeedometerMath::tach_segments(double rpm) {
    // A segment stands for 250 rpm, rounded to the nearest: 3500 rpm lights 14 of 28.
    const long lit = std::lround(rpm / TACH_MAX_RPM * TACH_SEGMENTS);
    return static_cast<int>(std::clamp(lit, 0L, static_cast<long>(TACH_SEGMENTS)));
}

bool SpeedometerMath::over_limit(double shown_kmh, bool was_on) {
    const double v = std::abs(shown_kmh);
    // Between 48 and 52 the earlier state stands, so a speed hovering near 50 does not make the
    // sign flicker.
    return was_on ? v > LIMIT_OFF_KMH : v > LIMIT_ON_KMH;
}

double SpeedometerMath::diameter_px(glm::dvec2 screen) {
    return std::max(std::min(screen.x, screen.y) * DIAMETER_SHARE, MIN_DIAMETER_PX);
}

engine::ui::Rect SpeedometerMath::dial_rect(glm::dvec2 screen) {
    const double d = diameter_px(screen);
    const double margin = std::min(screen.x, screen.y) * MARGIN_SHARE;
    return {static_cast<float>(screen.x - margin - d), static_cast<float>(screen.y - margin - d), static_cast<float>(d),
            static_cast<float>(d)};
}

}  // namespace game
