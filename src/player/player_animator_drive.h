#pragma once
// BodyDrive: the procedural part of the player's on-foot look, run each frame after the blend
// tree: a lean from acceleration, sprinting and turning, a flinch away from an oncoming vehicle
// with the hands up, a brush aside from pedestrians, breathing effort and the landing dip. It
// writes the values the procedural pose layer applies after the animation (PoseDrive).

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

class Player;

// A hand target in the body's frame (origin at the feet, -z forward); weight 0 is none.
struct HandTarget {
    glm::vec3 pos{0.0f};  // m
    float weight = 0.0f;  // 0 to 1
};

// The values the pose layer bends the animated pose by.
struct PoseDrive {
    glm::vec2 lean{0.0f};   // rad: x forward pitch, y roll to the right
    float twist = 0.0f;     // rad, chest turned to the left
    float breath = 0.0f;    // 0 to 1
    float dip = 0.0f;       // m the hips are lowered
    bool foot_ik = true;    // feet follow the ground
    HandTarget left_hand;
    HandTarget right_hand;
};

// What one frame of the drive reads of the body, gathered by the caller.
struct DriveInput {
    glm::vec3 velocity{0.0f};   // m/s, world
    float yaw = 0.0f;           // rad, the body's
    glm::vec3 forward{0.0f, 0.0f, -1.0f};  // the body's -z, flat
    glm::vec3 position{0.0f};   // m, world
    bool busy_hands = false;    // vaulting or fighting: the hands are theirs
    bool on_floor = true;
};

class BodyDrive {
public:
    static constexpr float FLINCH_IN = 0.12f;   // s to raise the hands
    static constexpr float FLINCH_OUT = 0.35f;  // s to lower them
    static constexpr float BRUSH_TIME = 0.18f;  // s to lean aside from a pedestrian
    static constexpr float DIP_DOWN = 0.07f;    // s of the dip's fall
    static constexpr float DIP_DECAY = 0.13f;   // s, time constant of its recovery

    // One frame: updates the pose values and the body's exertion and dip clock.
    void step(Player& player, const DriveInput& in, double delta);
    // Forgets the previous frame (after a teleport, a vehicle or a ride).
    void reset();
    // Goes on from the lean and twist the pose layer holds now (other writers may have set them).
    void continue_from(glm::vec2 lean, float twist) {
        pose_.lean = lean;
        pose_.twist = twist;
    }

    [[nodiscard]] const PoseDrive& pose() const { return pose_; }
    [[nodiscard]] float flinch() const { return flinch_; }  // 0 to 1

private:
    // Wanted (forward, side) lean of this frame, before the flinch and the brush.
    [[nodiscard]] glm::vec2 wanted_lean(const Player& player, const DriveInput& in, float dt);
    void hands(const Player& player, const DriveInput& in, glm::vec2& lean);

    PoseDrive pose_;
    glm::vec3 last_velocity_{0.0f};
    float last_yaw_ = 0.0f;
    bool has_last_ = false;
    float flinch_ = 0.0f;
    float brush_ = 0.0f;
};

}  // namespace game
