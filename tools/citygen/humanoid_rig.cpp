/*
 * Builds a fixed skeleton and turns body poses into bone rotations. The constructor lists a parent
 * before its children, and solve and joint_positions need that order to finish in one pass. solve
 * works out rotations in skeleton space first, the legs by the cosine law, then rewrites them
 * relative to the parents; joint_positions goes the other way, from local values back to points.
 */
#include "tools/citygen/humanoid_rig.h"

#include <algorithm>
#include <cmath>

namespace citygen {

namespace {

constexpr const char* PREFIX = "mixamorig_";
const char* const SIDE[2] = {"Left", "Right"};

glm::quat rot_x(float a) { return glm::angleAxis(a, glm::vec3(1, 0, 0)); }
glm::quat rot_y(float a) { return glm::angleAxis(a, glm::vec3(0, 1, 0)); }
glm::quat rot_z(float a) { return glm::angleAxis(a, glm::vec3(0, 0, 1)); }

}  // namespace

HumanoidRig::HumanoidRig() {
    // Offsets add up along the chain: the ankles rest at 0.98 - 0.05 - 0.42 - 0.42 = 0.09 m, the
    // top of the head at 1.77 m. A bone added before its parent would get parent -1 and become a
    // root.
    add("Hips", "", {0.0f, 0.98f, 0.0f});
    add("Spine", "Hips", {0.0f, 0.10f, 0.0f});
    add("Spine1", "Spine", {0.0f, 0.12f, 0.0f});
    add("Spine2", "Spine1", {0.0f, 0.12f, 0.0f});
    add("Neck", "Spine2", {0.0f, 0.16f, 0.0f});
    add("Head", "Neck", {0.0f, 0.09f, 0.0f});
    add("HeadTop_End", "Head", {0.0f, 0.20f, 0.0f});
    // The character's left is -x: it faces -z.
    for (int s = 0; s < 2; ++s) {
        const std::string side = SIDE[s];
        const float x = s == 0 ? -1.0f : 1.0f;
        add(side + "Shoulder", "Spine2", {0.05f * x, 0.12f, 0.0f});
        add(side + "Arm", side + "Shoulder", {0.12f * x, 0.0f, 0.0f});
        add(side + "ForeArm", side + "Arm", {0.27f * x, 0.0f, 0.0f});
        add(side + "Hand", side + "ForeArm", {0.25f * x, 0.0f, 0.0f});
    }
    for (int s = 0; s < 2; ++s) {
        const std::string side = SIDE[s];
        const float x = s == 0 ? -1.0f : 1.0f;
        add(side + "UpLeg", "Hips", {0.09f * x, -0.05f, 0.0f});
        add(side + "Leg", side + "UpLeg", {0.0f, -THIGH, 0.0f});
        add(side + "Foot", side + "Leg", {0.0f, -SHIN, 0.0f});
        add(side + "ToeBase", side + "Foot", {0.0f, -0.07f, -0.12f});
        add(side + "Toe_End", side + "ToeBase", {0.0f, 0.0f, -0.07f});
    }
}

int HumanoidRig::add(const std::string& short_name, const std::string& parent, glm::vec3 offset) {
    bones_.push_back({PREFIX + short_name, parent.empty() ? -1 : find(parent), offset});
    return static_cast<int>(bones_.size()) - 1;
}

int HumanoidRig::find(const std::string& short_name) const {
    const std::string name = PREFIX + short_name;
    for (size_t i = 0; i < bones_.size(); ++i) {
        if (bones_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Rest rotations are identity, so summing offsets up to the root is enough; bone -1 gives the
// origin.
glm::vec3 HumanoidRig::rest_position(int bone) const {
    glm::vec3 p(0.0f);
    for (int b = bone; b >= 0; b = bones_[static_cast<size_t>(b)].parent) p += bones_[static_cast<size_t>(b)].offset;
    return p;
}

glm::vec3 HumanoidRig::rest_ankle(int side) const { return rest_position(find(std::string(SIDE[side]) + "Foot")); }

std::vector<BoneRotation> HumanoidRig::solve(const BodyPose& pose) const {
    // Skeleton-space rotations first; a bone left alone turns with its parent.
    std::vector<glm::quat> global(bones_.size(), glm::quat(1, 0, 0, 0));
    std::vector<bool> set(bones_.size(), false);
    // The name has to be one the constructor added: the index is used unchecked.
    const auto put = [&](const std::string& name, glm::quat q) {
        const int b = find(name);
        global[static_cast<size_t>(b)] = q;
        set[static_cast<size_t>(b)] = true;
    };
    // Forward is -z: a positive turn about x tips +y toward +z, so forward leans are negative.
    const glm::quat hips = rot_x(-pose.hips_pitch);
    put("Hips", hips);
    glm::quat chest = hips;
    for (const char* spine : {"Spine", "Spine1", "Spine2"}) {
        // Each spine bone builds on the one below, so the thirds add up: a lean of 0.3 alone tips
        // them by 0.1, 0.2 and 0.3 in skeleton space.
        chest = chest * rot_y(pose.spine_twist / 3.0f) * rot_x(-pose.spine_lean / 3.0f);
        put(spine, chest);
    }
    put("Head", chest * rot_x(-pose.head_pitch));
    for (int s = 0; s < 2; ++s) {
        const std::string side = SIDE[s];
        // Arms: lowered from the T pose, then swung about x (a hanging arm swings forward
        // with a positive turn), the forearm bent further forward.
        const float lower = s == 0 ? pose.arm_lower[0] : -pose.arm_lower[1];
        const glm::quat arm = chest * rot_x(pose.arm_swing[static_cast<size_t>(s)]) * rot_z(lower);
        put(side + "Arm", arm);
        put(side + "ForeArm", chest * rot_x(pose.arm_swing[static_cast<size_t>(s)] + pose.elbow[static_cast<size_t>(s)]) * rot_z(lower));
        // Legs: the hip joint, then the knee bent forward in the y-z plane.
        const glm::vec3 hip = pose.hips + hips * bones_[static_cast<size_t>(find(side + "UpLeg"))].offset;
        // Only y and z are used below: the leg bends in a plane of constant x, so a target set
        // sideways does not splay it.
        const glm::vec3 to_ankle = pose.ankles[static_cast<size_t>(s)] - hip;
        const float fwd = -to_ankle.z;
        const float down = -to_ankle.y;
        // The lower bound keeps the divisions below away from zero; the upper one stops just short
        // of a straight leg. At rest the ankle lies 0.84 m under the hip, dist becomes 0.8395, and
        // the knee keeps a bend of about 0.035 rad on either side.
        const float dist = std::clamp(std::sqrt(fwd * fwd + down * down), 0.05f, THIGH + SHIN - 0.0005f);
        const float aim = std::atan2(fwd, down);
        // With dist 0.6 both angles are acos(0.36 / 0.504), about 0.775 rad: the thigh turns that
        // far ahead of the hip-to-ankle line and the shin as far behind it, which puts the knee in
        // front.
        const float at_hip = std::acos(std::clamp((THIGH * THIGH + dist * dist - SHIN * SHIN) / (2 * THIGH * dist), -1.0f, 1.0f));
        const float at_ankle = std::acos(std::clamp((SHIN * SHIN + dist * dist - THIGH * THIGH) / (2 * SHIN * dist), -1.0f, 1.0f));
        put(side + "UpLeg", rot_x(aim + at_hip));
        put(side + "Leg", rot_x(aim - at_ankle));
        // Set in skeleton space, so the foot keeps its pitch however the shin is turned.
        put(side + "Foot", rot_x(pose.foot_pitch[static_cast<size_t>(s)]));
    }
    std::vector<BoneRotation> out(bones_.size());
    for (size_t b = 0; b < bones_.size(); ++b) {
        const int parent = bones_[b].parent;
        if (!set[b]) global[b] = parent >= 0 ? global[static_cast<size_t>(parent)] : glm::quat(1, 0, 0, 0);
        const glm::quat parent_global = parent >= 0 ? global[static_cast<size_t>(parent)] : glm::quat(1, 0, 0, 0);
        // Taking out the parent's turn leaves the local one; a bone not set above gets identity.
        out[b].rotation = glm::normalize(glm::inverse(parent_global) * global[b]);
        out[b].position = bones_[b].offset;
    }
    // The hips take the pose's position; the other bones keep their rest offsets, so no bone
    // changes length.
    out[static_cast<size_t>(find("Hips"))].position = pose.hips;
    return out;
}

std::vector<glm::vec3> HumanoidRig::joint_positions(const std::vector<BoneRotation>& locals) const {
    std::vector<glm::vec3> pos(bones_.size());
    std::vector<glm::quat> rot(bones_.size());
    // Expects one local entry per bone, in the order of bones_.
    for (size_t b = 0; b < bones_.size(); ++b) {
        const int parent = bones_[b].parent;
        if (parent < 0) {
            pos[b] = locals[b].position;
            rot[b] = locals[b].rotation;
        } else {
            pos[b] = pos[static_cast<size_t>(parent)] + rot[static_cast<size_t>(parent)] * locals[b].position;
            rot[b] = rot[static_cast<size_t>(parent)] * locals[b].rotation;
        }
    }
    return pos;
}

}  // namespace citygen
