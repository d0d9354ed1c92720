#pragma once
// ChaseCamera: the formulas of the driving camera, as pure functions. Angles in radians.

#include <string_view>

#include <glm/vec2.hpp>

namespace game {

class ChaseCamera {
public:
    static constexpr double DEG = 3.14159265358979323846 / 180.0;
    static constexpr double FOLLOW = 5.0;               // per s, the yaw catching up with the heading
    static constexpr double MAX_LAG = 22.0 * DEG;       // rad, largest lag behind the target
    static constexpr double SLIDE_LOOK = 0.5;           // share of the slide angle looked into
    static constexpr double SLIDE_FROM = 3.0 * DEG;     // rad, smaller slides are not looked into
    static constexpr double LOOK_MAX = 150.0 * DEG;     // rad of mouse look to each side
    static constexpr double LOOK_HOLD = 1.5;            // s without mouse look before it recentres
    static constexpr double LOOK_RETURN = 3.0;          // per s
    static constexpr double LOOK_RETURN_SPEED = 1.0;    // m/s, slower the look stays
    static constexpr double REVERSE_SPEED = 1.5;        // m/s backward that counts as backing
    static constexpr double REVERSE_AFTER = 0.7;        // s of backing before the swing
    static constexpr double REVERSE_TURN = 0.45;        // s, duration of the swing
    static constexpr double PULL_BACK = 1.2;            // m of extra arm at full speed
    static constexpr double SHAKE_DECAY = 3.5;          // per s
    static constexpr double SHAKE_OFFSET = 0.1;         // m at full shake
    static constexpr double SHAKE_HZ = 17.0;
    static constexpr double BUMP_SHAKE = 0.35;          // a bump against an impact of the same strength

    // -pi..pi.
    [[nodiscard]] static double wrap(double a);
    // Along the shorter arc from a to b by t.
    [[nodiscard]] static double lerp_angle(double a, double b, double t);
    [[nodiscard]] static double smoothstep(double e0, double e1, double x);

    // The lagged yaw after `delta` s of catching up with `target`.
    [[nodiscard]] static double follow(double yaw, double target, double delta);
    // Yaw added to look into a rear slide of `slip` rad.
    [[nodiscard]] static double slide_look(double slip);
    // The mouse look after `delta` s, `idle` s after the last mouse motion, at `speed` m/s.
    [[nodiscard]] static double recenter(double look, double idle, double speed, double delta);
    // The backward swing (0..1) after `delta` s with `backing` s of backing.
    [[nodiscard]] static double reverse_turn(double turn, double backing, double delta);
    // m of extra arm at `speed` m/s, full at `full`.
    [[nodiscard]] static double pull_back(double speed, double full);
    // The shake level after a jolt of `kind` ("choc", "bosse") and `strength` 0..1.
    [[nodiscard]] static double shaken(double shake, std::string_view kind, double strength);
    // Horizontal and vertical camera offsets (m) at running time `t` s.
    [[nodiscard]] static glm::dvec2 shake_offset(double shake, double t);
};

}  // namespace game
