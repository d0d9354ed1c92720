#pragma once
// VehicleRider: the player aboard a ride vehicle, one per boarding. It lives in the frame of one
// section of the vehicle and walks on that section's room: steps in through a door, walks and
// runs with the player's input, crosses into the next section through open ends, sits down and
// stands up, walks to a door when asked to leave, and steps down beside the vehicle. The player
// copies its world position and yaw every frame, so it rides along as the vehicle moves.

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace game {

class RidableVehicle;
struct VehicleInterior;

// Which door a walking player heads for, and where it stands outside it.
struct BoardingPlan {
    int part = -1;               // section
    int door = -1;               // door of that section's room
    int side = 1;                // +1 or -1, the side of the section
    glm::vec3 outside{0.0f};     // m, world, on the ground beside the door
};

class VehicleRider {
public:
    enum class Phase { NONE, STEP_IN, WALK, TO_DOOR, STEP_OUT, SIT_DOWN, SEATED, STAND_UP };

    static constexpr float WALK_SPEED = 1.6f;       // m/s aboard, to a door or a seat
    static constexpr float RUN_SPEED = 3.2f;        // m/s aboard with the sprint action
    static constexpr double STEP_TIME = 0.7;        // s stepping in or out
    static constexpr double SIT_TIME = 0.6;         // s onto a seat, and of standing up
    static constexpr float OUTSIDE = 0.55f;         // m door points lie beyond the half width
    static constexpr float STEP_REACH = 0.35f;      // m outside the body's side over which the step up or down is taken
    static constexpr float INSIDE = 0.85f;          // m inside the wall a step and a door path end
    static constexpr int LANDING_STEPS = 5;         // ground probes stepping out, 0.25 m apart
    static constexpr float SEAT_REACH = 1.3f;       // m, a seat this near can be taken
    static constexpr float MAX_STEP = 0.05f;        // m, longest sub-step of a walking move
    static constexpr double DOOR_PUSH_TIME = 0.15;  // s pushing into an open door steps out
    static constexpr double STUCK_TIME = 1.5;       // s stuck on the way to a door: obstacles ignored
    static constexpr int FIXED_SEAT = -2;           // `seat` on a ride without a room for its seat section

    // World point -> ground height (m), NaN for none.
    using GroundProbe = std::function<double(glm::vec3)>;

    explicit VehicleRider(RidableVehicle& vehicle, GroundProbe probe = {});

    // --- class-level
    // The door whose outside point is nearest the point, none when no section has a door.
    [[nodiscard]] static std::optional<BoardingPlan> plan_boarding(const RidableVehicle& ride, glm::vec3 point);

    // --- placing
    void begin_step_in(const BoardingPlan& plan, glm::vec3 world_from);
    void place_aboard();

    // --- per frame: input (x right, y back) and the sprint action, taken only in WALK
    void update(double delta, glm::vec2 input, bool run);

    // --- commands
    bool request_exit();
    bool try_sit();
    void sit_at(int i, bool instant = false);
    void stand_up(bool then_exit);
    void release();
    // Into section `part` at once, keeping the world position (the seat section of `take_seat`).
    void move_to_part(int part);

    // --- queries
    [[nodiscard]] RidableVehicle* vehicle() const;
    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] int part() const { return part_; }
    [[nodiscard]] glm::vec2 pos() const { return pos_; }  // m, (across, along) in the section
    [[nodiscard]] float height() const { return height_; }  // m above the section's floor
    [[nodiscard]] float look_yaw() const { return look_yaw_; }  // rad, relative to the section
    void set_look_yaw(float yaw) { look_yaw_ = yaw; }
    [[nodiscard]] int seat() const { return seat_; }
    [[nodiscard]] bool moving() const { return moving_; }
    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] bool landed() const { return landed_; }
    [[nodiscard]] glm::vec3 landing() const { return landing_; }  // m, world, the feet after stepping down
    [[nodiscard]] glm::vec3 world_position() const;
    [[nodiscard]] float world_yaw() const;
    [[nodiscard]] engine::Transform3D part_transform() const;
    [[nodiscard]] const VehicleInterior* room() const;
    [[nodiscard]] bool on_threshold() const { return phase_ == Phase::STEP_IN || phase_ == Phase::STEP_OUT; }
    // Walking, with a seat of the room within SEAT_REACH.
    [[nodiscard]] bool can_sit() const;
    // The seating stage of SIT_DOWN (the rider no longer walks).
    [[nodiscard]] bool seating() const { return phase_ == Phase::SIT_DOWN && seat_stage_ == 1; }

private:
    void begin_transition(Phase phase, glm::vec3 from, glm::vec3 to, float yaw_to, double duration);
    void apply_transition(double k);
    void finish_transition();
    void walk(double delta, glm::vec2 input, bool run);
    void follow_path(double delta);
    // Sub-stepped move toward target; returns the distance moved (m).
    float move_to(glm::vec2 target, bool door_detection, bool ignore_obstacles, double delta);
    // The point past an open end goes into the neighbouring section; true when it did.
    bool cross(glm::vec2& p);
    [[nodiscard]] bool pushing_door(glm::vec2 p) const;
    void begin_step_out();
    bool plan_path_to_door();
    void move_into(int part, glm::vec2 world_xz_from);
    [[nodiscard]] float floor_of(int part) const;
    [[nodiscard]] engine::Transform3D transform_of(int part) const;

    engine::ObjectRef<RidableVehicle> vehicle_;
    GroundProbe probe_;
    Phase phase_ = Phase::NONE;
    int part_ = -1;
    glm::vec2 pos_{0.0f};
    float height_ = 0.0f;
    float look_yaw_ = 0.0f;
    int seat_ = -1;
    bool moving_ = false;
    bool running_ = false;
    bool landed_ = false;
    glm::vec3 landing_{0.0f};
    // The transition under way: section-space points with y the height above the floor.
    glm::vec3 from_{0.0f};
    glm::vec3 to_{0.0f};
    float yaw_from_ = 0.0f;
    float yaw_to_ = 0.0f;
    double clock_ = 0.0;
    double duration_ = 0.0;
    int door_ = -1;
    int side_ = 0;
    std::vector<glm::vec2> path_;
    double push_time_ = 0.0;
    double stuck_time_ = 0.0;
    int seat_stage_ = 0;
    bool exit_after_stand_ = false;
};

}  // namespace game
