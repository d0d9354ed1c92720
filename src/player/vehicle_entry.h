#pragma once
// VehicleEntry: getting into and out of cars with the door animation (the player's child
// "VehicleEntry"). The way in walks around the car to the driver's door (APPROACH), turns to
// it with a hand on the handle while the door opens (OPEN) and slides onto the seat (SIT);
// the way out rises from the seat to a free spot beside the car (STAND). While active it moves
// the body itself; in its scripted phases the body ignores keys. Car space: +z forward, +y up,
// +x the driver's side (side +1).

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/node.h"
#include "engine/scene3d/node3d.h"

namespace game {

class Player;
class VehicleBase;

class VehicleEntry : public engine::Node {
public:
    enum class Phase { NONE, APPROACH, OPEN, SIT, STAND };

    static constexpr const char* NODE_NAME = "VehicleEntry";
    static constexpr float STAND_OUT = 0.5f;        // m beyond the car's half width to the door point
    static constexpr float AROUND = 0.65f;          // m of clearance of the path's corners
    static constexpr float APPROACH_SPEED = 3.4f;   // m/s
    static constexpr double APPROACH_TIMEOUT = 2.5; // s
    static constexpr double STUCK_TIME = 0.35;      // s
    static constexpr float REACH = 3.0f;            // m from the car's origin where a late approach still opens
    static constexpr float ARRIVE = 0.18f;          // m, last waypoint reached
    static constexpr float ARRIVE_PASS = 0.35f;     // m, a waypoint others follow
    static constexpr double OPEN_TIME = 0.22;       // s
    static constexpr double SIT_TIME = 0.38;        // s (x 1.5 from the other side)
    // The longest an entry takes from the key to the seat: the approach's bound, the door, the
    // slower sit. A caller waiting for the seat waits at least this long.
    static constexpr double LONGEST_ENTRY = APPROACH_TIMEOUT + OPEN_TIME + SIT_TIME * 1.5;
    static constexpr double STAND_TIME = 0.45;      // s
    static constexpr float SEAT_DIP = 0.42f;        // m
    static constexpr double BAIL_SPEED = 2.0;       // m/s
    static constexpr double CAMERA_BLEND = 0.5;     // s
    static constexpr float EXIT_NEAR_SEAT = 3.2f;   // m, farthest animated exit spot from the seat
    static constexpr float MOVE_CANCEL = 0.3f;      // length of move input that cancels or hurries
    static constexpr int CAMERA_PRIORITY = 100;     // the glide runs after the other frame updates

    VehicleEntry();

    // --- queries
    [[nodiscard]] bool active() const { return phase_ != Phase::NONE; }
    [[nodiscard]] bool scripted() const { return phase_ == Phase::OPEN || phase_ == Phase::SIT || phase_ == Phase::STAND; }
    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] int side() const { return side_; }
    [[nodiscard]] const std::vector<glm::vec3>& path() const { return path_; }

    // --- commands
    // The walk to the door and the seat; false when refused (the caller enters at once).
    bool begin_enter(VehicleBase& car);
    // Rising from the seat to a free spot; false when refused (the caller leaves at once).
    bool begin_exit();
    void cancel();
    // Eases the camera from where it is to the spring arm's place over `duration` s.
    void blend_camera(double duration);

    // --- class level: the door geometry
    [[nodiscard]] static glm::vec3 half_size(const VehicleBase& car);
    [[nodiscard]] static glm::vec3 seat_local(const VehicleBase& car);
    [[nodiscard]] static glm::vec3 door_point(const VehicleBase& car, int side);
    [[nodiscard]] static int side_of(const VehicleBase& car, glm::vec3 world_point);
    // Car-space waypoints from `from_local` to the door of `side`.
    [[nodiscard]] static std::vector<glm::vec3> path_to_door(glm::vec3 half, glm::vec3 door, glm::vec3 from_local, int side);

protected:
    void _physics_process(double delta) override;
    void _process(double delta) override;

private:
    [[nodiscard]] Player* player() const;
    void approach_step(Player& p, VehicleBase& car, double delta);
    void start_open(Player& p, VehicleBase& car);
    void open_step(Player& p, VehicleBase& car);
    void sit_step(Player& p, VehicleBase& car);
    void stand_step(Player& p, VehicleBase& car);
    void finish(Player& p, VehicleBase* car);
    void release_pose(Player& p) const;
    void set_exception(Player& p, VehicleBase& car, bool on) const;
    [[nodiscard]] glm::vec3 seat_foot(const VehicleBase& car) const;
    static void set_door(VehicleBase& car, bool open);

    engine::ObjectRef<VehicleBase> vehicle_;
    Phase phase_ = Phase::NONE;
    int side_ = 1;
    double t_ = 0.0;
    double stuck_ = 0.0;
    bool door_opened_ = false;
    std::vector<glm::vec3> path_;  // car space
    glm::vec3 from_{0.0f};
    glm::vec3 to_{0.0f};
    double from_yaw_ = 0.0;
    double to_yaw_ = 0.0;
    // The camera glide.
    engine::Transform3D glide_from_;
    double glide_left_ = 0.0;
    double glide_duration_ = 0.0;
};

}  // namespace game
