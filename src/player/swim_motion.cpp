/*
 * Holds the arithmetic of swimming and the one-time measuring of the swim clips. The measured
 * poses say where the neck sits in the model; swim_origin_y() turns that into a resting height for
 * the body, and vertical_velocity() pulls the body towards it. The functions keep no state of
 * their own, so callers pass in the angles, offsets and speeds and store the results.
 */
#include "src/player/swim_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_player.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/spring_arm3d.h"
#include "src/player/player.h"

namespace game {
namespace {

constexpr std::string_view NECK = "mixamorig_Neck";
constexpr std::string_view HIPS = "mixamorig_Hips";
constexpr std::string_view LEFT_HAND = "mixamorig_LeftHand";
constexpr std::string_view RIGHT_HAND = "mixamorig_RightHand";
constexpr int POSE_SAMPLES = 12;

glm::mat3 rotation_x(float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, c, s), glm::vec3(0, -s, c));
}

glm::mat3 rotation_z(float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return glm::mat3(glm::vec3(c, s, 0), glm::vec3(-s, c, 0), glm::vec3(0, 0, 1));
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Averages neck and hips over twelve evenly spaced frames to cancel the bob of the stroke. The
// samples stop at 11/12 of the clip, so a looping clip's first pose is not counted twice. If the
// clip is missing, `out` keeps its defaults.
void measure_swim(Player& player, engine::anim::AnimationPlayer& anim, const engine::Skeleton3D& sk, SwimPoses& out) {
    const std::string clip = std::string(PlayerClips::LIBRARY) + "/swim";
    if (!anim.has_animation(clip)) return;
    anim.play(clip, 0.0);
    const double length = anim.current_animation_length();
    glm::vec3 neck(0.0f);
    glm::vec3 hips(0.0f);
    for (int k = 0; k < POSE_SAMPLES; ++k) {
        anim.seek(length * k / POSE_SAMPLES, true);
        neck += SwimMotion::bone_local(player, sk, NECK) / static_cast<float>(POSE_SAMPLES);
        hips += SwimMotion::bone_local(player, sk, HIPS) / static_cast<float>(POSE_SAMPLES);
    }
    out.neck = neck;
    out.angle = std::atan2(neck.y - hips.y, std::hypot(neck.x - hips.x, neck.z - hips.z));
    out.stroke = static_cast<float>(length / 2.0);
}

// Takes the last third of the clip as the hanging part and averages both hands there. That mean
// must exist before the second scan, which looks from the start for the first frame where the
// lower hand is within 5 cm of it. If no frame qualifies, hang_start stays at 0.66 of the length.
void measure_exit(Player& player, engine::anim::AnimationPlayer& anim, const engine::Skeleton3D& sk, SwimPoses& out) {
    const std::string clip = std::string(PlayerClips::LIBRARY) + "/swim_exit";
    if (!anim.has_animation(clip)) return;
    anim.play(clip, 0.0);
    const double length = anim.current_animation_length();
    anim.seek(0.0, true);
    out.exit_neck = SwimMotion::bone_local(player, sk, NECK);
    glm::vec3 sum(0.0f);
    int n = 0;
    for (double t = 0.66 * length; t < length - 0.01; t += 0.1) {
        anim.seek(t, true);
        sum += SwimMotion::bone_local(player, sk, LEFT_HAND) + SwimMotion::bone_local(player, sk, RIGHT_HAND);
        n += 2;
    }
    if (n > 0) out.hang_hand = sum / static_cast<float>(n);
    out.hang_end = static_cast<float>(length - 0.05);
    out.hang_start = static_cast<float>(0.66 * length);
    for (double t = 0.0; t < 0.66 * length; t += 0.05) {
        anim.seek(t, true);
        const float low = std::min(SwimMotion::bone_local(player, sk, LEFT_HAND).y, SwimMotion::bone_local(player, sk, RIGHT_HAND).y);
        if (low >= out.hang_hand.y - 0.05f) {
            out.hang_start = static_cast<float>(t);
            break;
        }
    }
}

}  // namespace

engine::Transform3D SwimMotion::model_transform(const engine::Transform3D& base, float pitch, float roll, float lift) {
    if (pitch == 0.0f && roll == 0.0f && lift == 0.0f) return base;
    const glm::mat3 r = rotation_x(pitch) * rotation_z(roll);
    // Adding PIVOT - r * PIVOT to the rotation leaves the pivot point itself unmoved, so the body
    // turns about the hips and not about the feet; lift then shifts the result straight up.
    const engine::Transform3D turn{r, PIVOT + glm::vec3(0.0f, lift, 0.0f) - r * PIVOT};
    return turn * base;
}

SwimPoses SwimMotion::measure_poses(Player& player) {
    SwimPoses out;
    engine::anim::AnimationPlayer* anim = player.anim_player();
    const engine::Skeleton3D* sk = player.skeleton();
    if (!anim || !sk) return out;
    measure_swim(player, *anim, *sk, out);
    measure_exit(player, *anim, *sk, out);
    // Measuring drives the animation player directly and interrupts whatever was playing, so the
    // player's record of its current clip is emptied as well.
    anim->stop();
    player.current_anim.clear();
    return out;
}

glm::vec3 SwimMotion::bone_world(const engine::Skeleton3D& skeleton, std::string_view bone) {
    const int i = skeleton.find_bone(bone);
    if (i < 0) return glm::vec3(0.0f);
    return skeleton.global_transform().xform(skeleton.bone_global_pose(i).origin);
}

glm::vec3 SwimMotion::bone_local(const Player& player, const engine::Skeleton3D& skeleton, std::string_view bone) {
    if (skeleton.find_bone(bone) < 0) return glm::vec3(0.0f);
    return player.global_transform().inverse().xform(bone_world(skeleton, bone));
}

float SwimMotion::body_angle(const engine::Skeleton3D& skeleton) {
    const glm::vec3 hips = bone_world(skeleton, HIPS);
    const glm::vec3 neck = bone_world(skeleton, NECK);
    return std::atan2(neck.y - hips.y, std::hypot(neck.x - hips.x, neck.z - hips.z));
}

float SwimMotion::neck_height(const SwimPoses& poses, float pitch) {
    return model_transform(engine::Transform3D{}, pitch, 0.0f, 0.0f).xform(poses.neck).y;
}

double SwimMotion::swim_origin_y(double level, const SwimPoses& poses, float angle) {
    // The clip already lies at poses.angle, so only the difference is applied as pitch. With the
    // default poses, level 0 and angle equal to poses.angle, the neck is 0.9 m above the origin
    // and the origin rests at 0.08 - 0.9 = -0.82 m.
    return level + NECK_ABOVE - neck_height(poses, angle - poses.angle);
}

float SwimMotion::target_angle(float speed_ratio, bool sprint, float vertical_speed) {
    float a = lerp(ANGLE_TREAD, sprint ? ANGLE_SPRINT : ANGLE_SWIM, std::clamp(speed_ratio, 0.0f, 1.0f));
    // Sinking faster than 1 m/s tips the body towards upright, fully so at 4 m/s; at 2.5 m/s it is
    // halfway to ANGLE_SINK.
    if (vertical_speed < -1.0f) a = lerp(a, ANGLE_SINK, std::clamp((-vertical_speed - 1.0f) / 3.0f, 0.0f, 1.0f));
    return a;
}

float SwimMotion::vertical_velocity(float offset, float vy, int vertical, float delta) {
    float accel;
    // Upward input drives the body only while it is below its rest height. Above that the spring
    // takes over, so holding the key cannot lift the swimmer out of the water.
    if (vertical < 0 || (vertical > 0 && offset < 0.0f)) {
        accel = (static_cast<float>(vertical) * DIVE_SPEED - vy) * DIVE_RESPONSE;
    } else {
        // The spring force stops growing at 0.625 m of offset (5 / 8), so a deep swimmer is not
        // shot upwards. Multiplying by abs(vy) keeps the sign, so the quadratic drag opposes
        // motion both ways.
        accel = std::clamp(-BUOYANCY_K * offset, -BUOYANCY_MAX, BUOYANCY_MAX) - DRAG_LIN * vy - DRAG_QUAD * vy * std::abs(vy);
    }
    return vy + accel * delta;
}

void SwimMotion::keep_camera_above(Player& player, double level) {
    const engine::SpringArm3D* arm = player.spring_arm();
    const engine::Node3D* pivot = player.camera_pivot();
    if (!arm || !pivot) return;
    const float length = arm->settings().length;
    if (length <= 0.1f) return;
    // `need` is how far the arm's end must be above the pivot, negative when it may hang below.
    // With the pivot 1 m over the water and a 4 m arm it is -0.65, which allows asin(0.1625),
    // about 0.163 rad, less the arm's own pitch. The clamp keeps asin defined when no angle is
    // enough.
    const double need = level + CAMERA_MIN_ABOVE - pivot->global_position().y;
    const float limit = static_cast<float>(std::asin(std::clamp(-need / length, -1.0, 1.0))) - Player::ARM_PITCH;
    if (player.camera_pitch() > limit) player.set_camera_pitch(limit);
}

}  // namespace game
