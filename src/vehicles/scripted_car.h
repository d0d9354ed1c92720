#pragma once
// ScriptedCar: a car the game drives itself along a ground polyline, without wheels or
// handling (police cars, mission cars). A kinematic box placed every physics tick: it
// accelerates to its cruise, brakes to rest on the last point, and stops for anyone standing in
// the corridor ahead of its nose, creeping on after a while. Its own frame: +z forward.
// Groups "vehicles" and "scripted_cars", so traffic, buses and trams see it as an obstacle.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/io/json_file.h"
#include "engine/scene3d/static_body3d.h"

namespace game {

// The body measures a scripted car reads from its car preset.
struct ScriptedCarSize {
    double length = 4.4;     // m
    double width = 1.8;      // m
    double height = 1.45;    // m
    double clearance = 0.14; // m, under the body

    // The preset's measures; the defaults when `preset` is missing or not an object, and for
    // each key that is missing, not a finite number or outside the range the car presets
    // allow (the last two with a warning naming `file`, when one is given).
    [[nodiscard]] static ScriptedCarSize from_preset(const engine::io::Json* preset, std::string_view file = "");
};

class ScriptedCar : public engine::StaticBody3D {
public:
    static constexpr const char* GROUP = "scripted_cars";
    static constexpr const char* PRESET_PATH = "vehicles/%s.json";  // in the data folder
    static constexpr double ARRIVE = 1.5;        // m, points of a new path this near are skipped
    static constexpr double AHEAD = 9.0;         // m, corridor length in front of the nose
    static constexpr double CORRIDOR = 1.2;      // m, corridor half width
    static constexpr double SCAN_PERIOD = 0.2;   // s between two corridor scans
    static constexpr double PATIENCE = 4.0;      // s blocked before the car creeps on
    static constexpr double CRAWL = 1.5;         // m/s, creeping speed
    static constexpr double SCAN_MIN_SPEED = 0.5;  // m/s, below it a car that is not blocked does not scan
    static constexpr double END_SHORT = 0.5;     // m short of the last point the braking aims at
    static constexpr double END_MARGIN = 1.0;    // m added to the braking distance
    static constexpr double END_CREEP = 1.0;     // m/s, least speed aimed at before the last point
    static constexpr double TURN_RATE = 6.0;     // 1/s, share of the heading error turned per second
    static constexpr double EYE = 1.3;           // m above the car's origin, for `sees`
    static constexpr double TARGET_EYE = 1.2;    // m above the point seen

    explicit ScriptedCar(std::string kind = "berline", ScriptedCarSize size = {});

    // --- lifecycle
    // A new car of that kind, named "Scriptee_<kind>", in both groups, with its collider sized
    // from the kind's preset. The caller adds it to the scene.
    [[nodiscard]] static std::unique_ptr<ScriptedCar> create(std::string_view car_kind = "berline");

    // --- settings callers change
    double cruise = 11.0;       // m/s on the open path
    bool hold = false;          // brake to rest and stay, keeping the path
    double sight_range = 0.0;   // m, reach of `sees`; 0 sees nothing

    // --- queries
    [[nodiscard]] const std::string& kind() const { return kind_; }
    [[nodiscard]] double accel() const { return accel_; }   // m/s²
    [[nodiscard]] double decel() const { return decel_; }   // m/s²
    [[nodiscard]] const std::vector<glm::dvec2>& path() const { return path_; }
    [[nodiscard]] int next() const { return next_; }
    [[nodiscard]] double speed() const { return speed_; }   // m/s, never negative
    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] double travelled() const { return travelled_; }  // m along paths since creation
    [[nodiscard]] bool _blocked() const { return blocked_; }       // the last corridor scan
    [[nodiscard]] double blocked_time() const { return blocked_time_; }  // s
    [[nodiscard]] double half_length() const { return half_length_; }    // m
    [[nodiscard]] glm::dvec2 xz() const;
    [[nodiscard]] double yaw() const;
    // m still to drive: to the point aimed at, then along the rest of the path; 0 when done.
    [[nodiscard]] double remaining() const;
    // Whether the point (1.2 m above it) is in clear view from 1.3 m above the car, within
    // `sight_range`.
    [[nodiscard]] bool sees(glm::vec3 at) const;

    // --- commands
    // At the ground point, facing `toward` when it lies more than 0.1 m away; speed 0.
    void place(glm::dvec2 at, std::optional<glm::dvec2> toward = std::nullopt);
    // A new polyline to follow; the speed is kept, points within ARRIVE of the car are skipped
    // (all but the last).
    void set_path(std::vector<glm::dvec2> points);
    // One step of motion; the car calls it itself every physics tick.
    void advance(double delta);

    // Once, when the last point is reached.
    engine::Signal<> arrived;

protected:
    void _physics_process(double delta) override;

private:
    [[nodiscard]] bool scan_corridor() const;
    [[nodiscard]] double target_speed(double left) const;
    void move_along(double step, double delta);
    void set_ground(glm::dvec2 p, double yaw);

    std::string kind_;
    double accel_ = 3.5;
    double decel_ = 7.0;
    std::vector<glm::dvec2> path_;
    int next_ = 0;
    double speed_ = 0.0;
    bool done_ = true;
    double travelled_ = 0.0;
    bool blocked_ = false;
    double blocked_time_ = 0.0;
    double scan_timer_ = 0.0;    // s to the next scan; the first tick scans
    double half_length_ = 2.2;   // m, until the preset is read
};

}  // namespace game
