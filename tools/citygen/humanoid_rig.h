#pragma once
// The demo humanoid: a skeleton with the "mixamorig_" bone names, its rest pose (a T pose,
// facing -z, feet on y = 0, metres) and a pose solver that turns a few body values (hips,
// feet targets, lean, arm swing) into bone rotations, the legs by two-bone IK so that a foot
// put on the ground stays there.

#include <array>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace citygen {

struct RigBone {
    std::string name;      // with the "mixamorig_" prefix
    int parent = -1;
    glm::vec3 offset{0};   // rest position in the parent's space (rest rotations are identity)
};

// The body values of one instant; every angle in radians.
struct BodyPose {
    glm::vec3 hips{0.0f, 0.98f, 0.0f};    // hips position, skeleton space
    float hips_pitch = 0.0f;              // positive tips the body forward
    float spine_lean = 0.0f;              // forward lean spread over the three spine bones
    float spine_twist = 0.0f;             // turn of the chest about the up axis
    float head_pitch = 0.0f;              // positive looks down
    std::array<glm::vec3, 2> ankles{};    // left, right: ankle targets, skeleton space
    std::array<float, 2> foot_pitch{};    // positive raises the toes
    std::array<float, 2> arm_swing{};     // left, right: positive swings the arm forward
    std::array<float, 2> arm_lower{{1.3f, 1.3f}};  // from the T pose toward the body
    std::array<float, 2> elbow{{0.2f, 0.2f}};      // elbow bend
};

struct BoneRotation {
    glm::vec3 position{0};  // local
    glm::quat rotation{1, 0, 0, 0};
};

class HumanoidRig {
public:
    HumanoidRig();

    [[nodiscard]] const std::vector<RigBone>& bones() const { return bones_; }
    [[nodiscard]] int find(const std::string& short_name) const;  // without the prefix; -1 when absent
    // Where a bone's joint lies at rest, skeleton space.
    [[nodiscard]] glm::vec3 rest_position(int bone) const;
    // The ankle at rest (a foot bone's joint), skeleton space.
    [[nodiscard]] glm::vec3 rest_ankle(int side) const;
    // Local position and rotation of every bone for a pose.
    [[nodiscard]] std::vector<BoneRotation> solve(const BodyPose& pose) const;
    // The joint positions a set of local rotations gives (skeleton space).
    [[nodiscard]] std::vector<glm::vec3> joint_positions(const std::vector<BoneRotation>& locals) const;

    static constexpr float THIGH = 0.42f;  // m
    static constexpr float SHIN = 0.42f;   // m

private:
    int add(const std::string& short_name, const std::string& parent, glm::vec3 offset);

    std::vector<RigBone> bones_;
};

}  // namespace citygen
