#pragma once
// TrafficCurveSwing: how far a vehicle's body swings out in a curve, which widens the distance at
// which two tracks conflict there. The turn is measured between the directions a few metres
// before and after the point.

namespace game {

class TramLine;

class TrafficCurveSwing {
public:
    static constexpr double PER_RAD = 1.5;  // m of swing per radian of turn
    static constexpr double MAX = 6.0;      // m, the largest swing
    static constexpr double PROBE = 6.0;    // m before and after the point

    // rad, the absolute horizontal angle between the line's directions at s - PROBE and s + PROBE
    // (beyond either end, the direction of the end segment).
    [[nodiscard]] static double turn(const TramLine& line, double s);
    // m, PER_RAD per radian of turn, at most MAX.
    [[nodiscard]] static double of(const TramLine& line, double s);
};

}  // namespace game
