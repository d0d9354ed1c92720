#pragma once
// SpeedometerMath: the dial's constants and pure functions: the speed's sign, its smoothing and
// rounding, the screen angles of the scale, the gear text, the rev-counter segments, the city
// limit's hysteresis, and the dial's size and place in the bottom-right corner.
//
// Screen angles are radians from the screen's +x axis, growing clockwise since screen y grows
// downwards: 0 km/h lies at the lower left, 100 km/h straight up, 200 km/h at the lower right.

#include <numbers>
#include <string>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ui/canvas_types.h"

namespace game {

class SpeedometerMath {
public:
    static constexpr double MPS_TO_KMH = 3.6;
    static constexpr double MAX_KMH = 200.0;                          // top of the scale
    static constexpr double START_ANGLE = 150.0 * std::numbers::pi / 180.0;  // 0 km/h
    static constexpr double SWEEP = 240.0 * std::numbers::pi / 180.0;        // 0 to MAX_KMH
    static constexpr double SMOOTHING = 7.0;         // per second
    static constexpr double STOP_KMH = 0.6;          // below it the car counts as stopped
    static constexpr double REVERSE_KMH = 1.0;       // −1 km/h or less reads as reverse
    static constexpr double CITY_LIMIT_KMH = 50.0;
    static constexpr double LIMIT_ON_KMH = 52.0;     // the limit sign comes on above this
    static constexpr double LIMIT_OFF_KMH = 48.0;    // and stays on while above this
    static constexpr double TACH_MAX_RPM = 7000.0;
    static constexpr double TACH_RED_RPM = 5500.0;
    static constexpr int TACH_SEGMENTS = 28;
    static constexpr double DIAMETER_SHARE = 0.25;   // of the screen's smaller side
    static constexpr double MIN_DIAMETER_PX = 110.0;
    static constexpr double MARGIN_SHARE = 0.03;     // of the screen's smaller side
    static constexpr double THROTTLE_IDLE = 0.01;    // at or below it the pedal is up

    // km/h, negative when `velocity` (m/s) points against the basis's forward (+z) axis.
    [[nodiscard]] static double signed_kmh(glm::vec3 velocity, const glm::mat3& basis);
    // The shown speed eased towards `target` over `delta` s; 0 once both are under STOP_KMH.
    [[nodiscard]] static double smooth(double shown, double target, double delta);
    // |shown| to the nearest whole km/h, halves away from zero.
    [[nodiscard]] static int display_kmh(double shown);
    // The needle's screen angle: the magnitude, held at the end of the scale above MAX_KMH.
    [[nodiscard]] static double needle_angle(double shown);
    // The screen angle of a speed on the scale, not clamped.
    [[nodiscard]] static double scale_angle(double kmh);
    // "R" in reverse, "N" stopped with the pedal up, else the zero-based gear plus one.
    [[nodiscard]] static std::string gear_label(int gear, double shown_kmh, double throttle, bool reverse = false);
    // Lit segments of the rev counter, 0 to TACH_SEGMENTS.
    [[nodiscard]] static int tach_segments(double rpm);
    // The first red segment.
    [[nodiscard]] static int tach_red_from() { return static_cast<int>(TACH_RED_RPM / TACH_MAX_RPM * TACH_SEGMENTS); }
    // Whether the limit sign is wanted, given whether it was.
    [[nodiscard]] static bool over_limit(double shown_kmh, bool was_on);
    // px.
    [[nodiscard]] static double diameter_px(glm::dvec2 screen);
    [[nodiscard]] static engine::ui::Rect dial_rect(glm::dvec2 screen);
};

}  // namespace game
