#pragma once
// NpcArmPose: the pose stage "NpcArmPose" under a pedestrian's skeleton. After the animation has
// posed the skeleton it bends the arms toward hand targets chosen by its mode (a phone at the
// ear, an umbrella before the chest, both hands on a pram, a leash, talking hands, a guard and
// a punch, a hand waving at a car), carries the props held in each hand to that hand, stretches the dog's leash from the
// left hand to the collar, and records where the hands ended up. Seated, `_sit` poses the hips,
// spine, legs and arms once and the stage is switched off.
//
// Space: the skeleton's, in metres of the rig, figure on y = 0, facing +z, its left toward +x.
// The pedestrian keeps the stage active only when near (tier 0) and not seated. Main thread.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"
#include "engine/scene3d/skeleton_modifier3d.h"

namespace engine {
class Skeleton3D;
}

namespace game {

class NpcArmPose : public engine::SkeletonModifier3D {
public:
    enum class Mode { NONE, PHONE, UMBRELLA, PUSH, LEASH, TALK, SIT, FIGHT, WAVE };
    static constexpr float WAVE_SWING = 0.1f;  // m, the waving hand's reach to each side
    static constexpr float WAVE_RATE = 9.0f;   // rad/s
    enum class Side { Left, Right };

    // A prop carried in a hand: it follows the hand's position (not its rotation, so an
    // umbrella stays upright), plus `offset`, turned by `basis`.
    struct Held {
        engine::ObjectRef<engine::Node3D> node;
        Side hand = Side::Right;
        glm::vec3 offset{0.0f};
        glm::mat3 basis{1.0f};
    };

    // The bones it reads, in the order of `BONE_NAMES`.
    enum Bone { HEAD, LEFT_ARM, LEFT_FOREARM, LEFT_HAND, RIGHT_ARM, RIGHT_FOREARM, RIGHT_HAND, SPINE2, HIPS, SPINE, BONES };
    static constexpr std::array<std::string_view, BONES> BONE_NAMES = {
        "Head", "LeftArm", "LeftForeArm", "LeftHand", "RightArm", "RightForeArm", "RightHand", "Spine2", "Hips", "Spine"};

    static constexpr float SEAT_Y = 0.46f;       // m, seat height
    static constexpr float TABLE_Y = 0.74f;      // m, table height
    static constexpr float TABLE_DIST = 0.55f;   // m, table distance
    static constexpr float SIT_LEAN = 0.22f;     // rad
    static constexpr glm::vec3 ELBOW_POLE{0.5f, -0.8f, -0.3f};  // the left elbow's direction

    NpcArmPose() : engine::SkeletonModifier3D("NpcArmPose") {}

    Mode mode = Mode::NONE;
    float punch = 0.0f;                          // FIGHT: 0 guard, 1 full reach, < 0 drawn back
    engine::Transform3D seat;                    // world: the chair, −z the sitter's forward, +x its right
    glm::vec3 sit_hands{TABLE_DIST - 0.3f, TABLE_Y + 0.04f, 0.17f};  // forward, up, sideways from the chair
    float sit_lean = SIT_LEAN;                   // rad, forward lean of the seated spine
    glm::vec3 push_left{0.21f, 1.0f, 0.36f};
    glm::vec3 push_right{-0.21f, 1.0f, 0.36f};
    std::vector<Held> held;
    engine::ObjectRef<engine::Node3D> leash;         // modelled along its +z, 1 m long
    engine::ObjectRef<engine::Node3D> leash_target;  // the collar marker on the dog
    std::array<std::optional<glm::vec3>, 2> last_hand;     // by Side, at the end of the last pass
    std::array<std::optional<glm::vec3>, 2> last_arm_dir;  // upper arm → forearm, unit
    int seated_solves = 0;                       // seated poses computed

    // The arm of `side` toward `target`, its elbow bent toward `pole`; nothing without the
    // side's three arm bones.
    void _arm(engine::Skeleton3D& skeleton, Side side, glm::vec3 target, glm::vec3 pole);
    // The seated pose on `seat`, computed once by the pedestrian after a reset to rest.
    void _sit(engine::Skeleton3D& skeleton);
    // The bone index of one of `BONE_NAMES` (-1 when absent or before the stage has a skeleton).
    [[nodiscard]] int bone(Bone b) const { return bones_[b]; }
    [[nodiscard]] bool has_bones() const { return looked_up_; }
    // The hand target of the running pass for `side` in the current mode; none when that arm
    // follows the clip. For tests and the guides of the captures.
    [[nodiscard]] std::optional<glm::vec3> hand_target(const engine::Skeleton3D& skeleton, Side side) const;
    [[nodiscard]] double running_time() const { return time_; }

    // One pass, as the skeleton runs it (public for tests and benchmarks).
    void pose(engine::Skeleton3D& skeleton, double delta);

protected:
    void _process_modification(engine::Skeleton3D& skeleton, double delta) override { pose(skeleton, delta); }

private:
    void look_up(const engine::Skeleton3D& skeleton);
    [[nodiscard]] glm::vec3 at(const engine::Skeleton3D& skeleton, Bone b) const;
    void record_and_carry(engine::Skeleton3D& skeleton);

    std::array<int, BONES> bones_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool looked_up_ = false;
    uint32_t revision_ = UINT32_MAX;
    double time_ = 0.0;
};

}  // namespace game
