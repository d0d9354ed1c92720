#include "tools/citygen/humanoid_mesh.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

namespace citygen {

namespace {

const glm::vec4 SKIN{0.86f, 0.64f, 0.50f, 1.0f};
const glm::vec4 SHIRT{0.15f, 0.32f, 0.62f, 1.0f};
const glm::vec4 TROUSERS{0.18f, 0.18f, 0.22f, 1.0f};
const glm::vec4 SHOES{0.35f, 0.20f, 0.10f, 1.0f};

struct Segment {
    const char* bone;
    const char* to;      // the bone whose joint ends the segment
    float half_width;    // m, across the body (x) or the limb
    float half_depth;    // m
    glm::vec4 color;
};

// A box from `a` to `b`, `w` and `d` half sizes across.
void add_box(HumanoidMesh& m, int bone, glm::vec3 a, glm::vec3 b, float w, float d, glm::vec4 color) {
    const glm::vec3 axis = glm::normalize(b - a);
    const glm::vec3 ref = std::abs(axis.z) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    const glm::vec3 side = glm::normalize(glm::cross(ref, axis)) * w;
    const glm::vec3 depth = glm::normalize(glm::cross(axis, side)) * d;
    const glm::vec3 c = (a + b) * 0.5f;
    const glm::vec3 half = (b - a) * 0.5f;
    // Each face: its normal direction and the two half axes spanning it.
    const glm::vec3 faces[6][3] = {{half, side, depth},  {-half, depth, side}, {side, depth, half},
                                   {-side, half, depth}, {depth, half, side},  {-depth, side, half}};
    for (const auto& f : faces) {
        const auto base = static_cast<unsigned>(m.positions.size());
        const glm::vec3 n = glm::normalize(f[0]);
        const glm::vec3 corners[4] = {c + f[0] - f[1] - f[2], c + f[0] + f[1] - f[2], c + f[0] + f[1] + f[2],
                                      c + f[0] - f[1] + f[2]};
        for (const glm::vec3& p : corners) {
            m.positions.push_back(p);
            m.normals.push_back(n);
            m.colors.push_back(color);
            m.bone.push_back(bone);
        }
        // Counter-clockwise seen from outside.
        const bool flip = glm::dot(glm::cross(corners[1] - corners[0], corners[2] - corners[0]), n) < 0.0f;
        const unsigned order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) m.indices.push_back(base + (flip ? order[5 - i] : order[i]));
    }
}

}  // namespace

// The coarsest level: the trunk, the head and each limb as one box.
HumanoidMesh coarse_mesh(const HumanoidRig& rig) {
    HumanoidMesh m;
    const auto box = [&](const std::string& bone, const std::string& to, float w, float d, glm::vec4 color) {
        add_box(m, rig.find(bone), rig.rest_position(rig.find(bone)), rig.rest_position(rig.find(to)), w, d, color);
    };
    box("Hips", "Neck", 0.18f, 0.11f, SHIRT);
    box("Head", "HeadTop_End", 0.09f, 0.10f, SKIN);
    for (const std::string side : {"Left", "Right"}) {
        box(side + "Arm", side + "Hand", 0.05f, 0.05f, SHIRT);
        box(side + "UpLeg", side + "Foot", 0.07f, 0.07f, TROUSERS);
        box(side + "Foot", side + "Toe_End", 0.05f, 0.04f, SHOES);
    }
    return m;
}

HumanoidMesh humanoid_mesh(const HumanoidRig& rig, int detail) {
    if (detail >= 2) return coarse_mesh(rig);
    static const Segment SEGMENTS[] = {
        {"Hips", "Spine", 0.17f, 0.11f, TROUSERS},
        {"Spine", "Spine1", 0.16f, 0.10f, SHIRT},
        {"Spine1", "Spine2", 0.17f, 0.11f, SHIRT},
        {"Spine2", "Neck", 0.19f, 0.11f, SHIRT},
        {"Neck", "Head", 0.05f, 0.05f, SKIN},
        {"Head", "HeadTop_End", 0.09f, 0.10f, SKIN},
    };
    HumanoidMesh m;
    for (const Segment& s : SEGMENTS) {
        add_box(m, rig.find(s.bone), rig.rest_position(rig.find(s.bone)), rig.rest_position(rig.find(s.to)), s.half_width,
                s.half_depth, s.color);
    }
    for (const std::string side : {"Left", "Right"}) {
        const Segment limbs[] = {
            {"Arm", "ForeArm", 0.055f, 0.055f, SHIRT},  {"ForeArm", "Hand", 0.045f, 0.045f, SKIN},
            {"UpLeg", "Leg", 0.075f, 0.075f, TROUSERS}, {"Leg", "Foot", 0.06f, 0.06f, TROUSERS},
            {"Foot", "ToeBase", 0.05f, 0.045f, SHOES},  {"ToeBase", "Toe_End", 0.05f, 0.03f, SHOES},
        };
        for (const Segment& s : limbs) {
            if (detail >= 1 && std::string(s.bone) == "ToeBase") continue;
            const int bone = rig.find(side + s.bone);
            add_box(m, bone, rig.rest_position(bone), rig.rest_position(rig.find(side + s.to)), s.half_width, s.half_depth,
                    s.color);
        }
        if (detail >= 1) continue;
        const int hand = rig.find(side + "Hand");
        const glm::vec3 at = rig.rest_position(hand);
        add_box(m, hand, at, at + glm::vec3(side == "Left" ? -0.1f : 0.1f, 0, 0), 0.045f, 0.02f, SKIN);
    }
    return m;
}

}  // namespace citygen
