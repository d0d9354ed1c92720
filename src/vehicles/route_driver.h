#pragma once
// RouteDriver: the autopilot of the automated runs. It drives a real drivable car along a list
// of points only through the driving input actions, with analogue strengths, so that the
// handling, the kerbs and the collisions act as they do for a player. Waypoint mode aims at
// each point in turn; pursuit mode (a positive look-ahead) aims at a point that far ahead along
// the polyline. The actions are global: one driver at a time, and its user releases them when
// the drive ends, however it ends. Main thread only.

#include <array>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class Node3D;
}

namespace game {

class RouteDriver {
public:
    static constexpr const char* ACCELERATE = "accelerate";
    static constexpr const char* BRAKE = "brake";
    static constexpr const char* STEER_LEFT = "steer_left";
    static constexpr const char* STEER_RIGHT = "steer_right";
    static constexpr const char* HANDBRAKE = "handbrake";
    static constexpr std::array<const char*, 5> ACTIONS{ACCELERATE, BRAKE, STEER_LEFT, STEER_RIGHT, HANDBRAKE};
    static constexpr double STOPPED = 0.3;        // m/s, below it the car counts as stopped
    static constexpr double THROTTLE = 0.6;       // strength of "accelerate" below the wanted speed
    static constexpr double BRAKING = 0.5;        // strength of "brake" well above it
    static constexpr double OVERSPEED = 1.5;      // m/s above the wanted speed before braking
    static constexpr double MIN_SHARE = 0.35;     // least share of the cruise when badly aimed
    static constexpr double STEER_GAIN = 2.0;     // steering per radian of heading error
    static constexpr double STEER_DEAD = 0.02;    // dead band of the steering

    explicit RouteDriver(std::vector<glm::vec3> route, double cruise = 4.0);

    std::vector<glm::vec3> points;   // the points followed; only x and z count
    double reach = 3.0;              // m, waypoint mode: a point this near counts as reached
    double stop_reach = 1.2;         // m from the last point at which the car is stopped
    double speed = 4.0;              // m/s, cruise
    double lookahead = 0.0;          // m; 0 waypoint mode, positive pursuit mode

    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] bool done() const { return done_; }

    // One physics tick of driving `car` (a drivable whose front is its local +z); true once it
    // has stopped at the last point, and from then on.
    bool step(const engine::Node3D& car);

    // Steers toward the point; rad of heading error, positive with the target on the left.
    static double steer_towards(const engine::Node3D& car, glm::vec3 target);
    // Releases the five driving actions.
    static void release();
    // An entry point 7.5 m out of the bay and 8 m back toward the aisle, a point lined up 2 m
    // short of the stall, and the stall.
    [[nodiscard]] static std::array<glm::vec3, 3> parking_approach(glm::vec3 from, glm::vec3 stall, glm::vec3 nose);

private:
    // The point aimed at in pursuit mode; `left` is set to the path still to drive (m).
    [[nodiscard]] glm::vec3 pursuit_target(glm::vec3 car, bool& last, double& left);

    int index_ = 0;
    bool done_ = false;
};

}  // namespace game
