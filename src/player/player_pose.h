#pragma once
// PlayerPose: the procedural layer on the player's skeleton (modifier "PlayerPose" under the
// skeleton, the player's `pose`). After the animation it bends the pose by a few values that
// other parts write: the hips' dip, the spine's lean and twist, breathing, the head's pitch,
// the feet on uneven ground and two-bone targets for hands and feet. Writers only set fields;
// the layer applies them in its own pass.

#include <array>
#include <optional>
#include <string_view>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"
#include "engine/scene3d/skeleton_modifier3d.h"

namespace engine {
class Node3D;
}

namespace game {

enum class Limb { left_hand, right_hand, left_foot, right_foot };

// A two-bone goal in the player's local space (origin at the feet, -z forward).
struct PoseTarget {
    glm::vec3 pos{0.0f};   // m
    float weight = 0.0f;   // 0..1
    glm::vec3 pole{0.0f};  // direction, zero for none
};

class PlayerPose : public engine::SkeletonModifier3D {
public:
    static constexpr const char* NODE_NAME = "PlayerPose";
    static constexpr std::string_view PREFIX = "mixamorig_";
    static constexpr float FOOT_REACH = 0.3f;     // m
    static constexpr float FOOT_SMOOTH = 14.0f;   // per s
    static constexpr float ANKLE = 0.09f;         // m, foot bone above the sole
    static constexpr float FLAT = 0.015f;         // m of ground counted as flat

    explicit PlayerPose(engine::Node3D* player = nullptr);

    // The limb's name as the writers give it: "LeftHand", "RightHand", "LeftFoot", "RightFoot".
    [[nodiscard]] static std::optional<Limb> limb_named(std::string_view name);
    // A weight of 0.001 or less removes the limb's target; above 1 counts as 1.
    void set_target(Limb limb, glm::vec3 pos, float weight, glm::vec3 pole = glm::vec3(0.0f));
    void clear_targets();
    [[nodiscard]] const std::optional<PoseTarget>& target(Limb limb) const { return targets_[index(limb)]; }
    // Dip, lean, twist, head pitch, targets and foot offsets back to zero.
    void reset();
    // The limb's end in the player's local space after this frame's pose.
    [[nodiscard]] glm::vec3 last_tip(Limb limb) const { return last_tip_[index(limb)]; }
    [[nodiscard]] glm::vec2 foot_offset() const { return foot_offset_; }

    float dip = 0.0f;             // m the hips are lowered
    glm::vec2 lean{0.0f};         // rad: x forward pitch, y roll to the right
    float twist = 0.0f;           // rad, chest turned to the left
    float breath = 0.0f;          // 0..1
    float head_pitch = 0.0f;      // rad, positive looks up
    bool foot_ik = true;          // feet follow the ground

protected:
    void _enter_tree() override;
    void _process_modification(engine::Skeleton3D& skeleton, double delta) override;

private:
    enum Bone { HIPS, SPINE, SPINE1, SPINE2, NECK, HEAD, L_UPLEG, L_LEG, L_FOOT, R_UPLEG, R_LEG, R_FOOT,
                L_ARM, L_FOREARM, L_HAND, R_ARM, R_FOREARM, R_HAND, BONE_COUNT };

    [[nodiscard]] static size_t index(Limb limb) { return static_cast<size_t>(limb); }
    void find_bones(const engine::Skeleton3D& skeleton);
    void feet_step(const engine::Skeleton3D& skeleton, float k);
    void spine_step(engine::Skeleton3D& skeleton, const glm::mat3& axes);
    void leg_step(engine::Skeleton3D& skeleton, int side, float drop, glm::vec3 up);
    void hand_step(engine::Skeleton3D& skeleton, int side);
    void solve(engine::Skeleton3D& skeleton, const std::array<int, 3>& chain, glm::vec3 goal, bool arm,
               const std::optional<glm::mat3>& end_rotation, glm::vec3 pole_hint);

    engine::ObjectRef<engine::Node3D> player_;
    std::array<int, BONE_COUNT> bones_{};
    std::array<std::optional<PoseTarget>, 4> targets_{};
    std::array<glm::vec3, 4> last_tip_{};
    glm::vec2 foot_offset_{0.0f};   // m, left and right
    std::array<engine::Transform3D, 2> animated_feet_{};  // skeleton space, before this pass moved anything
    double time_ = 0.0;             // s, for breathing
    bool bones_found_ = false;
    // Per-frame: the transform from the player's local space to the skeleton's.
    glm::mat3 to_sk_basis_{1.0f};
    glm::vec3 to_sk_origin_{0.0f};
};

}  // namespace game
