// The two-bone limb solver and the arm pose: reach limits, the fight's fist targets, props
// carried to the hands, the leash, the seated pose and the hands on a pram's handle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/bike/contracts/rider_pose.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_props.h"
#include "tests/src/npc/npc_rig.h"

namespace game {
namespace {

using Side = NpcArmPose::Side;
using Mode = NpcArmPose::Mode;

// Checks the two-bone solver on its own, then the arm pose on a small humanoid skeleton. A test
// sets the mode, props, leash or seat on the arm, runs pass(), which restores the rest pose and
// poses once, and compares the bones with points computed from other bones. The rig faces +z with
// its right side toward −x, so offsets for the right hand mostly have a negative x. Most checks
// are in skeleton space, which equals world space until the seated test moves and scales the
// skeleton.
TEST(RiderPoseTest, TheLimbStopsAMillimetreShortOfItsReachEitherWay) {
    const glm::vec3 root(0.1f, 1.4f, 0.0f);
    struct Case {
        glm::vec3 target;
        float tip_distance;
    };
    // Lengths 0.3 and 0.25: the reach lies between 0.05 and 0.55 m.
    for (const Case& c : {Case{{2.1f, 1.4f, 0.0f}, 0.549f}, Case{{0.11f, 1.4f, 0.0f}, 0.051f}, Case{{0.1f, 1.1f, 0.3f}, 0.4243f}}) {
        // The far target, 2 m away, is cut to 0.3 + 0.25 − 0.001 = 0.549 m; the near one, 1 cm
        // away, is pushed out to 0.3 − 0.25 + 0.001 = 0.051 m; the third, √(0.3² + 0.3²) = 0.4243
        // m away, is reached exactly.
        const RiderPose::Limb limb = RiderPose::solve(root, c.target, 0.3f, 0.25f, {0.0f, 0.0f, 1.0f});
        const glm::vec3 dir = glm::normalize(c.target - root);
        EXPECT_NEAR(glm::length(limb.tip - root), c.tip_distance, 1e-4) << c.target.x;
        // Even when the distance is cut, the tip stays on the line to the target, and the two
        // segments keep their lengths.
        EXPECT_NEAR(glm::length(glm::cross(limb.tip - root, dir)), 0.0f, 1e-5);
        EXPECT_NEAR(glm::length(limb.joint - root), 0.3f, 1e-4);
        EXPECT_NEAR(glm::length(limb.tip - limb.joint), 0.25f, 1e-4);
    }
    // The joint bends toward the pole's part across the reach, or toward up × reach without one.
    const RiderPose::Limb bent = RiderPose::solve(root, {0.5f, 1.4f, 0.0f}, 0.3f, 0.25f, {1.0f, 0.0f, 1.0f});
    // The reach runs along +x, so the pole's x part is dropped and only its z part bends the
    // joint, which stays at the root's height.
    EXPECT_GT(bent.joint.z, 0.05f);
    EXPECT_NEAR(bent.joint.y, 1.4f, 1e-5);
    const RiderPose::Limb straight = RiderPose::solve(root, {0.5f, 1.4f, 0.0f}, 0.3f, 0.25f, {1.0f, 0.0f, 0.0f});
    EXPECT_LT(straight.joint.z, -0.05f);  // up × +x is −z
}

// The tree owns the skeleton, and the skeleton owns the arm pose; the raw pointers only observe
// them. The bones are built before the arm pose is attached.
class ArmPoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        skeleton = tree.root()->emplace_child<engine::Skeleton3D>("Skeleton3D");
        test_rig::humanoid(*skeleton);
        arm = skeleton->emplace_child<NpcArmPose>();
    }
    [[nodiscard]] glm::vec3 bone_at(std::string_view name) const { return skeleton->bone_global_pose(RiderPose::bone(*skeleton, name)).origin; }
    [[nodiscard]] glm::vec3 world_of(std::string_view name) const { return skeleton->global_transform().xform(bone_at(name)); }
    // Posing writes into the bones, so without the reset a second pass would start from the first
    // one's result. The step is one frame at 60 Hz.
    void pass() {
        skeleton->reset_bone_poses();
        arm->pose(*skeleton, 1.0 / 60.0);
    }
    engine::SceneTree tree;
    engine::Skeleton3D* skeleton = nullptr;
    NpcArmPose* arm = nullptr;
};

TEST_F(ArmPoseTest, TheFightsFistGoesFromDrawnBackToFullReach) {
    arm->mode = Mode::FIGHT;
    struct Case {
        float punch;
        glm::vec3 offset;  // from Spine2
    };
    // The offset is linear in the punch: (−0.14, 0.1, 0.24) + punch × (0.1, 0.06, 0.38). At −0.25
    // this gives (−0.165, 0.085, 0.145), the fist drawn back; at 1 it gives (−0.04, 0.16, 0.62).
    for (const Case& c : {Case{-0.25f, {-0.165f, 0.085f, 0.145f}}, Case{0.0f, {-0.14f, 0.1f, 0.24f}}, Case{1.0f, {-0.04f, 0.16f, 0.62f}}}) {
        arm->punch = c.punch;
        pass();
        const glm::vec3 spine2 = bone_at("Spine2");
        const glm::vec3 target = spine2 + c.offset;
        EXPECT_NEAR(glm::length(*arm->hand_target(*skeleton, Side::Right) - target), 0.0f, 1e-5) << c.punch;
        // The real hand: on the target when it is in reach, else 1 mm short on the line to it.
        const glm::vec3 shoulder = bone_at("RightArm");
        const glm::vec3 hand = bone_at("RightHand");
        // Upper arm and forearm, less the solver's millimetre: 0.519 m.
        const float reach = 0.27f + 0.25f - 0.001f;
        const float want = std::min(glm::length(target - shoulder), reach);
        EXPECT_NEAR(glm::length(hand - shoulder), want, 1e-3) << c.punch;
        EXPECT_NEAR(glm::length(glm::cross(hand - shoulder, glm::normalize(target - shoulder))), 0.0f, 1e-3);
        // The guard: the left fist before the chest.
        EXPECT_NEAR(glm::length(bone_at("LeftHand") - (spine2 + glm::vec3(0.14f, 0.12f, 0.26f))), 0.0f, 1e-3);
        // Index 1 is the right side. The pass records where the hand ended up, not the target it
        // was given, so a punch out of reach reports the shortened position.
        ASSERT_TRUE(arm->last_hand[1]);
        EXPECT_NEAR(glm::length(*arm->last_hand[1] - hand), 0.0f, 1e-6);
        EXPECT_NEAR(glm::length(*arm->last_arm_dir[1] - glm::normalize(bone_at("RightForeArm") - shoulder)), 0.0f, 1e-5);
    }
}

TEST_F(ArmPoseTest, PropsFollowTheirHandUprightAndTheArmsFollowTheClipWithoutAMode) {
    auto* phone = skeleton->emplace_child<engine::Node3D>("telephone");
    auto* bag = skeleton->emplace_child<engine::Node3D>("cabas");
    arm->held.push_back({phone, Side::Right, NpcProps::HELD_OFFSET, glm::mat3(1.0f)});
    arm->held.push_back({bag, Side::Left, NpcProps::HELD_OFFSET, glm::mat3(1.0f)});
    // The props are placed from the hand as posed in the same pass, so they must fit whether the
    // arm was solved or left to the clip.
    for (const Mode mode : {Mode::NONE, Mode::PHONE, Mode::UMBRELLA, Mode::TALK}) {
        arm->mode = mode;
        pass();
        EXPECT_NEAR(glm::length(phone->transform().origin - (bone_at("RightHand") + glm::vec3(0.0f, -0.03f, 0.0f))), 0.0f, 1e-5);
        EXPECT_NEAR(glm::length(bag->transform().origin - (bone_at("LeftHand") + glm::vec3(0.0f, -0.03f, 0.0f))), 0.0f, 1e-5);
        // Exact equality: the prop takes the basis stored with it, untouched by the hand's
        // rotation.
        EXPECT_EQ(phone->transform().basis, glm::mat3(1.0f));
    }
    // Without a mode the rest (the clip's) pose of the arm stands.
    arm->mode = Mode::NONE;
    pass();
    // Each pass starts from the rest pose, so an arm left alone must match it.
    EXPECT_NEAR(glm::length(bone_at("RightHand") - skeleton->bone_global_rest(RiderPose::bone(*skeleton, "RightHand")).origin), 0.0f, 1e-6);
    // On the phone: the hand at the ear.
    arm->mode = Mode::PHONE;
    pass();
    EXPECT_NEAR(glm::length(bone_at("RightHand") - (bone_at("Head") + glm::vec3(-0.1f, 0.04f, 0.04f))), 0.0f, 1e-3);
    // A freed prop is skipped.
    phone->queue_free();
    // remove_child hands over ownership and reset destroys the node at once, while its entry stays
    // in the held list. The next pass must notice this before using the pointer.
    skeleton->remove_child(phone).reset();
    pass();
}

TEST_F(ArmPoseTest, AWavingHandSwingsAboveTheHeadWhileTheLeftArmFollowsTheClip) {
    arm->mode = Mode::WAVE;
    float lowest = 1e9f, highest = -1e9f, left_most = 1e9f, right_most = -1e9f;
    // Sixty frames cover one second of the wave. Its phase advances although every pass resets the
    // bones, since it is not kept in them.
    for (int frame = 0; frame < 60; ++frame) {
        pass();
        const glm::vec3 hand = bone_at("RightHand");
        const glm::vec3 head = bone_at("Head");
        lowest = std::min(lowest, hand.y - head.y);
        highest = std::max(highest, hand.y - head.y);
        left_most = std::min(left_most, hand.x);
        right_most = std::max(right_most, hand.x);
        // No target means that the arm is not solved, which is why the left hand is still at rest
        // below.
        EXPECT_FALSE(arm->hand_target(*skeleton, Side::Left)) << frame;
    }
    EXPECT_GT(lowest, 0.0f) << "the hand stays above the head";
    EXPECT_GT(right_most - left_most, 0.1f) << "it swings from side to side";
    EXPECT_NEAR(glm::length(bone_at("LeftHand") - skeleton->bone_global_rest(RiderPose::bone(*skeleton, "LeftHand")).origin), 0.0f, 1e-6);
}

TEST_F(ArmPoseTest, TheLeashStretchesFromTheLeftHandToTheCollar) {
    auto* leash = skeleton->emplace_child<engine::Node3D>("laisse");
    auto* collar = tree.root()->emplace_child<engine::Node3D>("collier");
    arm->leash = leash;
    arm->leash_target = collar;
    arm->mode = Mode::LEASH;
    // This first pass only finds the hand, so that the collar can then be placed relative to it.
    pass();
    const glm::vec3 hand = bone_at("LeftHand");
    // The leash hand low before the hip (its target 2 mm beyond reach).
    EXPECT_NEAR(glm::length(hand - (bone_at("LeftArm") + glm::vec3(0.08f, -0.45f, 0.25f))), 0.0f, 3e-3);
    collar->set_global_position(hand + glm::vec3(0.4f, -0.6f, 0.5f));
    pass();
    const engine::Transform3D t = leash->transform();
    EXPECT_NEAR(glm::length(t.origin - hand), 0.0f, 1e-5);
    // The leash is one unit long along its own z, so its z axis carries both direction and length,
    // here about 0.88 m. The leash's local transform can be compared with the collar's world
    // position because the skeleton stands untransformed at the origin.
    EXPECT_NEAR(glm::length(t.xform({0.0f, 0.0f, 1.0f}) - collar->global_position()), 0.0f, 1e-4);
    // 4 cm from the hand: it keeps its transform.
    collar->set_global_position(hand + glm::vec3(0.0f, 0.0f, 0.04f));
    pass();
    EXPECT_EQ(leash->transform().origin, t.origin);
    EXPECT_EQ(leash->transform().basis, t.basis);
    // Straight above: upright, stretched.
    collar->set_global_position(hand + glm::vec3(0.0f, 0.3f, 0.0f));
    pass();
    EXPECT_NEAR(glm::length(leash->transform().basis[0] - glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5);
    // Along the vertical, a side axis cannot be derived from the up direction; the x axis must
    // still come out as a unit +x while the z axis takes the 0.3 m length.
    EXPECT_NEAR(glm::length(leash->transform().basis[2]), 0.3f, 1e-4);
}

TEST_F(ArmPoseTest, TheSeatedPosePutsHipsFeetAndHandsAroundTheChair) {
    // The chair 2 m east facing west; the figure on it as a pedestrian's (its model turned half a
    // turn, scaled by its height).
    engine::Transform3D chair;
    chair.basis = engine::Transform3D::yaw_basis(std::numbers::pi_v<float> / 2.0f);
    chair.origin = {2.0f, 0.3f, 1.0f};
    engine::Transform3D figure = chair;
    // The chair's front is −z and the rig's is +z, hence the half turn. The 1.1 scale makes sure
    // that the seat's distances are kept in world metres, not in the skeleton's scaled units.
    figure.basis = chair.basis * engine::Transform3D::yaw_basis(std::numbers::pi_v<float>) * 1.1f;
    skeleton->set_global_transform(figure);
    arm->seat = chair;
    skeleton->reset_bone_poses();
    // Called directly on freshly reset bones, so that no arm mode has a part in the result.
    arm->_sit(*skeleton);
    const glm::vec3 f = glm::normalize(-chair.basis[2]);
    const glm::vec3 r = glm::normalize(chair.basis[0]);
    const glm::vec3 u(0.0f, 1.0f, 0.0f);
    const glm::vec3 o = chair.origin;
    // With forward at −x, this puts the hips at (2.04, 0.86, 1.0): 0.56 m above the chair's origin
    // and 4 cm back.
    EXPECT_NEAR(glm::length(world_of("Hips") - (o + u * 0.56f - f * 0.04f)), 0.0f, 1e-4);
    for (const float s : {-1.0f, 1.0f}) {
        const char* foot = s < 0 ? "LeftFoot" : "RightFoot";
        const char* hand = s < 0 ? "LeftHand" : "RightHand";
        EXPECT_NEAR(glm::length(world_of(foot) - (o + f * 0.42f + r * (0.13f * s) + u * 0.08f)), 0.0f, 2e-3) << foot;
        EXPECT_NEAR(glm::length(world_of(hand) - (o + f * 0.25f + r * (0.17f * s) + u * 0.78f)), 0.0f, 2e-3) << hand;
        // Knees forward of the hips.
        EXPECT_GT(glm::dot(world_of(s < 0 ? "LeftLeg" : "RightLeg") - world_of("Hips"), f), 0.2f);
    }
    // The spine leans forward by the lean.
    const glm::vec3 spine_up = glm::normalize(skeleton->global_transform().basis * (bone_at("Spine1") - bone_at("Spine")));
    // For a unit vector, the dot product with the horizontal forward direction is the sine of its
    // lean from the vertical.
    EXPECT_NEAR(std::asin(glm::dot(spine_up, f)), NpcArmPose::SIT_LEAN, 1e-3);
    EXPECT_EQ(arm->seated_solves, 1);
}

TEST_F(ArmPoseTest, ThePushersHandsHoldThePramsHandle) {
    auto* model = tree.root()->emplace_child<engine::Node3D>("Model");
    // Attaching the pram must set both the mode and the two handle points; the test sets neither
    // itself.
    const auto placed = NpcProps::attach(*skeleton, arm, *model, {{"poussette", glm::vec4(1.0f)}});
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(arm->mode, Mode::PUSH);
    pass();
    // Being within 10 cm of the handle is enough here, unlike the millimetre checks above.
    EXPECT_LT(glm::length(bone_at("LeftHand") - arm->push_left), 0.1f);
    EXPECT_LT(glm::length(bone_at("RightHand") - arm->push_right), 0.1f);
}

}  // namespace
}  // namespace game
