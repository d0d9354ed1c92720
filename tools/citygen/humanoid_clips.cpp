#include "tools/citygen/humanoid_clips.h"

#include <algorithm>
#include <cmath>

namespace citygen {

namespace {

constexpr float PI = 3.14159265358979f;

float smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}
float mix(float a, float b, float f) { return a + (b - a) * f; }
glm::vec3 mix(glm::vec3 a, glm::vec3 b, float f) { return a + (b - a) * f; }

BodyPose standing(const HumanoidRig& rig) {
    BodyPose p;
    p.hips.y = 0.96f;
    for (int s = 0; s < 2; ++s) {
        p.ankles[static_cast<size_t>(s)] = rig.rest_ankle(s);
        p.ankles[static_cast<size_t>(s)].y = HUMANOID_ANKLE;
    }
    return p;
}

struct Gait {
    float period;    // s
    float stance;    // share of the cycle a foot is on the ground
    float stride;    // m the stance foot travels back under the hips
    float lift;      // m, highest point of a swinging ankle above the ground
    float hips;      // m, mean hips height
    float bob;       // m
    float lean;      // rad
    float arm;       // rad, arm swing amplitude
    float elbow;     // rad
};

// One foot at phase u (0..1, stance first): on the ground moving back, then swinging
// forward through the air.
void gait_foot(const Gait& g, float u, glm::vec3& ankle, float& pitch) {
    if (u < g.stance) {
        const float f = u / g.stance;
        ankle.z = mix(-g.stride * 0.5f, g.stride * 0.5f, f);
        ankle.y = HUMANOID_ANKLE;
        pitch = 0.0f;
    } else {
        const float f = (u - g.stance) / (1.0f - g.stance);
        ankle.z = mix(g.stride * 0.5f, -g.stride * 0.5f, smooth(f));
        ankle.y = HUMANOID_ANKLE + g.lift * std::sin(PI * f);
        pitch = 0.3f * std::sin(PI * f);
    }
}

BodyPose gait(const HumanoidRig& rig, const Gait& g, double t) {
    BodyPose p = standing(rig);
    const float u = static_cast<float>(std::fmod(t / g.period, 1.0));
    for (int s = 0; s < 2; ++s) {
        const float phase = std::fmod(u + (s == 0 ? 0.0f : 0.5f), 1.0f);
        gait_foot(g, phase, p.ankles[static_cast<size_t>(s)], p.foot_pitch[static_cast<size_t>(s)]);
        // Each arm swings with the opposite leg: forward while that leg is back.
        p.arm_swing[static_cast<size_t>(s)] = -g.arm * std::cos(2.0f * PI * phase);
        p.elbow[static_cast<size_t>(s)] = g.elbow;
    }
    p.hips.y = g.hips + g.bob * std::cos(4.0f * PI * u);
    p.hips_pitch = g.lean * 0.5f;
    p.spine_lean = g.lean * 0.5f;
    p.spine_twist = 0.08f * std::sin(2.0f * PI * u);
    return p;
}

BodyPose idle(const HumanoidRig& rig, double t) {
    BodyPose p = standing(rig);
    const float breath = std::sin(static_cast<float>(t) * PI);  // one breath in 2 s
    p.hips.y = 0.955f + 0.004f * breath;
    p.spine_lean = -0.02f * breath;
    p.arm_swing = {0.03f * breath, 0.03f * breath};
    return p;
}

BodyPose jump(const HumanoidRig& rig, double t) {
    BodyPose p = standing(rig);
    const float x = static_cast<float>(t);
    // Crouch, push off, rise with the knees tucked, come down, absorb, stand.
    float hips = 0.96f;
    float feet = 0.0f;
    if (x < 0.25f) hips = mix(0.96f, 0.72f, smooth(x / 0.25f));
    else if (x < 0.4f) hips = mix(0.72f, 0.97f, smooth((x - 0.25f) / 0.15f));
    else if (x < 0.75f) {
        const float f = (x - 0.4f) / 0.35f;
        feet = 0.35f * std::sin(PI * f);
        hips = 0.97f + 0.2f * std::sin(PI * f);
    } else if (x < 0.88f) hips = mix(0.97f, 0.75f, smooth((x - 0.75f) / 0.13f));
    else hips = mix(0.75f, 0.96f, smooth((x - 0.88f) / 0.12f));
    p.hips.y = hips;
    for (glm::vec3& a : p.ankles) a.y = HUMANOID_ANKLE + feet;
    p.spine_lean = 0.25f * (0.96f - std::min(hips, 0.96f)) / 0.24f;
    p.arm_lower = {1.3f - feet * 2.0f, 1.3f - feet * 2.0f};
    return p;
}

BodyPose swim(const HumanoidRig& rig, double t) {
    BodyPose p = standing(rig);
    const float u = static_cast<float>(std::fmod(t / 1.2, 1.0));
    p.hips.y = 0.5f;
    p.hips_pitch = 1.35f;  // lying on the water
    p.head_pitch = -0.9f;  // looking ahead
    const glm::quat body = glm::angleAxis(-p.hips_pitch, glm::vec3(1, 0, 0));
    for (int s = 0; s < 2; ++s) {
        const float phase = 2.0f * PI * u + (s == 0 ? 0.0f : PI);
        // Crawl strokes: the arm turns right round; flutter kicks from the hips.
        p.arm_lower[static_cast<size_t>(s)] = 1.5f;
        p.arm_swing[static_cast<size_t>(s)] = phase;
        p.elbow[static_cast<size_t>(s)] = 0.3f;
        const glm::vec3 hip = p.hips + body * rig.bones()[static_cast<size_t>(rig.find(s == 0 ? "LeftUpLeg" : "RightUpLeg"))].offset;
        p.ankles[static_cast<size_t>(s)] = hip + body * glm::vec3(0.0f, -0.8f, 0.12f * std::sin(2.0f * phase));
        p.foot_pitch[static_cast<size_t>(s)] = -1.2f;
    }
    return p;
}

BodyPose swim_exit(const HumanoidRig& rig, double t) {
    // From the water onto the quay: hands on the edge, pull up, a knee up, stand.
    BodyPose p = standing(rig);
    const float x = static_cast<float>(t / 1.6);
    const float rise = smooth(x / 0.5f);
    const float knee = smooth((x - 0.4f) / 0.3f) * (1.0f - smooth((x - 0.7f) / 0.3f));
    const float stand = smooth((x - 0.6f) / 0.4f);
    p.hips.y = mix(-0.6f, 0.55f, rise) + (0.96f - 0.55f) * stand;
    p.spine_lean = mix(0.2f, 0.9f, rise) * (1.0f - stand);
    p.arm_swing = {mix(2.6f, 0.6f, rise) * (1.0f - stand), mix(2.6f, 0.6f, rise) * (1.0f - stand)};
    p.ankles[0] = mix(glm::vec3(p.ankles[0].x, p.hips.y - 0.85f, 0.1f), glm::vec3(p.ankles[0].x, HUMANOID_ANKLE, 0.0f),
                      std::max(stand, knee));
    p.ankles[1] = mix(glm::vec3(p.ankles[1].x, p.hips.y - 0.85f, 0.1f), glm::vec3(p.ankles[1].x, HUMANOID_ANKLE, 0.0f), stand);
    p.ankles[0].y += 0.25f * knee;
    return p;
}

BodyPose step(const HumanoidRig& rig, double t, float height) {
    // The left foot goes onto the new level first, then the body and the right foot.
    BodyPose p = standing(rig);
    const float x = static_cast<float>(t / 0.8);
    const float left = smooth(x / 0.45f);
    const float right = smooth((x - 0.45f) / 0.45f);
    p.ankles[0].y = HUMANOID_ANKLE + height * left + 0.12f * std::sin(PI * std::clamp(x / 0.45f, 0.0f, 1.0f));
    p.ankles[1].y = HUMANOID_ANKLE + height * right + 0.12f * std::sin(PI * std::clamp((x - 0.45f) / 0.45f, 0.0f, 1.0f));
    // Going up the body rises with the second foot, going down it lowers with the first.
    p.hips.y = 0.96f - 0.03f * std::sin(PI * x) + height * (height > 0.0f ? right : left);
    p.spine_lean = 0.1f * std::sin(PI * x);
    return p;
}

BodyPose sitting(const HumanoidRig& rig, float amount, double breath_t) {
    BodyPose p = standing(rig);
    // The feet stay where they are, a little ahead; the hips go down onto the seat.
    for (glm::vec3& a : p.ankles) a.z = -0.12f * amount;
    p.hips.y = mix(0.96f, 0.52f, amount);
    p.spine_lean = 0.5f * std::sin(PI * std::min(amount * 1.2f, 1.0f)) - 0.05f * amount +
                   0.015f * amount * std::sin(static_cast<float>(breath_t) * PI);
    p.arm_swing = {0.5f * amount, 0.5f * amount};
    p.elbow = {0.2f + 0.8f * amount, 0.2f + 0.8f * amount};
    return p;
}

}  // namespace

const std::vector<HumanoidClip>& humanoid_clips() {
    static const std::vector<HumanoidClip> clips = {
        {"idle", "idle.fbx", 2.0, false},
        {"walk", "walk.fbx", 1.0, false, 60},
        {"run", "run.fbx", 0.7, false, 60},
        {"jump", "jump.fbx", 1.0, false, 60},
        {"swim", "swimming.fbx", 1.2, false},
        {"swim_exit", "swimming-to-edge.fbx", 1.6, false},
        {"step_up", "step_up.fbx", 0.8, true},
        {"step_down", "step_down.fbx", 0.8, true},
        {"stand_to_sit", "stand_to_sit.fbx", 1.0, true},
        {"sit_to_stand", "sit_to_stand.fbx", 1.0, true},
        {"sitting_idle", "sitting_idle.fbx", 2.0, false},
        {"sprint", "sprint.fbx", 0.6, false, 60},
    };
    return clips;
}

namespace {

// Fallen face down and lying still.
BodyPose lying(const HumanoidRig& rig) {
    BodyPose p = standing(rig);
    p.hips = {0.0f, 0.15f, 0.0f};
    p.hips_pitch = 1.45f;
    p.head_pitch = -0.3f;
    for (int s = 0; s < 2; ++s) {
        p.ankles[static_cast<size_t>(s)] = rig.rest_ankle(s) * glm::vec3(1.3f, 0.0f, 0.0f) + glm::vec3(0.0f, HUMANOID_ANKLE, 0.8f);
        p.foot_pitch[static_cast<size_t>(s)] = -1.2f;
        p.arm_lower[static_cast<size_t>(s)] = 0.6f;
    }
    return p;
}

}  // namespace

BodyPose humanoid_pose(const HumanoidRig& rig, const std::string& clip, double t) {
    if (clip == "dead") return lying(rig);
    if (clip == "walk") return gait(rig, {1.0f, 0.62f, 0.62f, 0.09f, 0.90f, 0.012f, 0.05f, 0.35f, 0.25f}, t);
    if (clip == "run") return gait(rig, {0.7f, 0.42f, 0.70f, 0.20f, 0.85f, 0.02f, 0.25f, 0.7f, 1.4f}, t);
    if (clip == "sprint") return gait(rig, {0.6f, 0.36f, 0.80f, 0.26f, 0.84f, 0.02f, 0.4f, 0.9f, 1.5f}, t);
    if (clip == "jump") return jump(rig, t);
    if (clip == "swim") return swim(rig, t);
    if (clip == "swim_exit") return swim_exit(rig, t);
    if (clip == "step_up") return step(rig, t, 0.2f);
    if (clip == "step_down") return step(rig, t, -0.2f);
    if (clip == "stand_to_sit") return sitting(rig, smooth(static_cast<float>(t)), 0.0);
    if (clip == "sit_to_stand") return sitting(rig, 1.0f - smooth(static_cast<float>(t)), 0.0);
    if (clip == "sitting_idle") return sitting(rig, 1.0f, t);
    return idle(rig, t);
}

}  // namespace citygen
