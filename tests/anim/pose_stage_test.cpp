#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/anim/animation_player.h"
#include "engine/anim/bone_overrides.h"
#include "engine/anim/two_bone_ik.h"
#include "engine/anim/two_bone_ik_3d.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/skeleton_modifier3d.h"
#include "tests/anim/anim_fixture.h"
#include "tests/support/allocation_counter.h"

using namespace engine;
using namespace engine::anim;
using anim_test::Rig;

namespace {

constexpr float kMillimetre = 0.001f;

// How far the knee stands off the line from the hip joint to the foot, toward `pole`.
float bend_toward(glm::vec3 root, glm::vec3 joint, glm::vec3 tip, glm::vec3 pole) {
    const glm::vec3 dir = glm::normalize(tip - root);
    const glm::vec3 off = (joint - root) - glm::dot(joint - root, dir) * dir;
    glm::vec3 across = pole - glm::dot(pole, dir) * dir;
    return glm::dot(off, glm::normalize(across));
}

}  // namespace

// The leg: thigh joint at (0, 1.4, 0), shin 0.5 m and foot 0.5 m below, straight down.
TEST(TwoBoneIK, ReachesTheTargetAndBendsTowardThePole) {
    struct Case {
        glm::vec3 target;
        glm::vec3 pole;
    };
    const Case cases[] = {
        {{0.3f, 0.7f, 0.2f}, {0, 0, 1}},
        {{0.3f, 0.7f, 0.2f}, {0, 0, -1}},
        {{0.0f, 0.6f, 0.0f}, {1, 0, 0}},
        {{0.0f, 1.2f, -0.4f}, {0, 1, 0}},
        {{0.2f, 0.95f, 0.1f}, {-1, 0, 1}},
    };
    for (const Case& c : cases) {
        Rig rig;
        Skeleton3D& sk = *rig.skeleton;
        const int thigh = rig.bone("Thigh"), shin = rig.bone("Shin"), foot = rig.bone("Foot");
        ASSERT_TRUE(pose_two_bone(sk, thigh, shin, foot, TwoBoneGoal{.target = c.target, .pole = c.pole}));
        const glm::vec3 root = sk.bone_global_pose(thigh).origin;
        const glm::vec3 knee = sk.bone_global_pose(shin).origin;
        const glm::vec3 tip = sk.bone_global_pose(foot).origin;
        EXPECT_LT(glm::distance(tip, c.target), kMillimetre) << c.target.x << " " << c.target.y << " " << c.target.z;
        EXPECT_GT(bend_toward(root, knee, tip, c.pole), 0.01f) << "pole " << c.pole.x << " " << c.pole.y << " " << c.pole.z;
        // The bones keep their lengths and the thigh its place.
        EXPECT_NEAR(glm::distance(root, knee), 0.5f, 1e-4f);
        EXPECT_NEAR(glm::distance(knee, tip), 0.5f, 1e-4f);
        EXPECT_NEAR(glm::distance(root, glm::vec3(0, 1.4f, 0)), 0.0f, 1e-5f);
    }
}

TEST(TwoBoneIK, OutOfReachPointsAtTheTargetStretched) {
    const TwoBoneSolution far = solve_two_bone({0, 0, 0}, {0, 0, -5}, 0.5f, 0.5f, {0, 1, 0});
    EXPECT_NEAR(far.tip.z, -0.999f, 1e-5f);
    EXPECT_NEAR(glm::length(far.joint), 0.5f, 1e-5f);
    // Too close: held at the shortest reach.
    const TwoBoneSolution near = solve_two_bone({0, 0, 0}, {0, 0, -0.05f}, 0.5f, 0.3f, {0, 1, 0});
    EXPECT_NEAR(glm::length(near.tip), 0.201f, 1e-5f);
    EXPECT_GT(near.joint.y, 0.0f);
    // A pole along the reach falls back to up x reach.
    const TwoBoneSolution along = solve_two_bone({0, 0, 0}, {0, 0, -0.6f}, 0.5f, 0.5f, {0, 0, -1});
    EXPECT_GT(glm::cross(glm::vec3(0, 1, 0), glm::vec3(0, 0, -1)).x * along.joint.x, 0.0f);
}

TEST(TwoBoneIK3D, StageFollowsATargetNodeWithItsWeight) {
    Rig rig;
    Skeleton3D& sk = *rig.skeleton;
    rig.model->set_position({10, 0, 0});
    auto* target = rig.model->emplace_child<Node3D>("Target");
    target->set_position({0.3f, 0.7f, 0.2f});  // model space = skeleton space here
    auto* ik = sk.emplace_child<TwoBoneIK3D>("LeftLeg", TwoBoneIKSettings{"Thigh", "Shin", "Foot"});
    ik->set_target_node(target);
    ik->set_pole({0, 0, 1});

    sk.run_pose_pass(1.0 / 60);
    EXPECT_LT(glm::distance(sk.bone_final_pose(rig.bone("Foot")).origin, glm::vec3(0.3f, 0.7f, 0.2f)), kMillimetre);
    EXPECT_NEAR(sk.bone_global_pose(rig.bone("Foot")).origin.y, 0.4f, 1e-5f);  // the pose is left as it was

    // Half weight: halfway from the animated foot.
    ik->set_weight(0.5f);
    sk.run_pose_pass(1.0 / 60);
    const glm::vec3 half = glm::mix(glm::vec3(0, 0.4f, 0), glm::vec3(0.3f, 0.7f, 0.2f), 0.5f);
    EXPECT_LT(glm::distance(sk.bone_final_pose(rig.bone("Foot")).origin, half), kMillimetre);
}

TEST(TwoBoneIK, EndBoneKeepsOrFollowsItsRotation) {
    const glm::quat tilt = glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
    struct Case {
        EndRotation mode;
        bool same_as_before;
    };
    for (const Case c : {Case{EndRotation::keep, true}, Case{EndRotation::follow, false}}) {
        Rig rig;
        Skeleton3D& sk = *rig.skeleton;
        const int foot = rig.bone("Foot");
        sk.set_bone_pose_rotation(foot, tilt);
        const glm::quat before = glm::quat_cast(sk.bone_global_pose(foot).basis);
        ASSERT_TRUE(pose_two_bone(sk, rig.bone("Thigh"), rig.bone("Shin"), foot,
                                  TwoBoneGoal{.target = {0.3f, 0.7f, 0.2f}, .pole = {0, 0, 1}, .end = c.mode}));
        const glm::quat after = glm::quat_cast(sk.bone_global_pose(foot).basis);
        EXPECT_EQ(std::abs(glm::dot(before, after)) > 0.99999f, c.same_as_before) << int(c.mode);
    }
    // Given: the end takes the rotation asked for.
    Rig rig;
    const glm::quat want = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    ASSERT_TRUE(pose_two_bone(*rig.skeleton, rig.bone("Thigh"), rig.bone("Shin"), rig.bone("Foot"),
                              TwoBoneGoal{.target = {0.1f, 0.6f, 0.0f}, .end = EndRotation::given, .end_rotation = want}));
    EXPECT_GT(std::abs(glm::dot(glm::quat_cast(rig.skeleton->bone_global_pose(rig.bone("Foot")).basis), want)), 0.99999f);
}

// In a frame of the tree, the stages work on the pose the animation set in that same frame.
TEST(TwoBoneIK3D, StagesSeeThisFramesAnimation) {
    class Probe : public SkeletonModifier3D {
    public:
        Probe() : SkeletonModifier3D("Probe") {}
        float seen = -1;

    protected:
        void _process_modification(Skeleton3D& sk, double) override { seen = sk.bone_pose(0).position.x; }
    };
    // Ticks enough that the half-second frame is lived whole.
    SceneTree scene({.max_physics_steps_per_frame = 60});
    Rig rig;
    auto* probe = rig.skeleton->emplace_child<Probe>();
    auto* player = rig.model->emplace_child<AnimationPlayer>();
    auto lib = std::make_shared<AnimationLibrary>();
    lib->add_animation("ramp", anim_test::hips_ramp(2.0));
    player->add_animation_library("", lib);
    scene.root()->add_child(std::move(rig.model));
    player->play("ramp");
    scene.iteration(0.5);
    EXPECT_NEAR(probe->seen, 0.5f, 1e-5f);
    scene.iteration(0.25);
    EXPECT_NEAR(probe->seen, 0.75f, 1e-5f);
}

TEST(BoneOverrides, MixOverTheAnimatedPoseByWeight) {
    Rig rig;
    Skeleton3D& sk = *rig.skeleton;
    auto* overrides = sk.emplace_child<BoneOverrides>();
    overrides->set_override("Hips", BonePose{.position = {1, 1.5f, 0}}, 0.5f);
    overrides->set_override("Tail", BonePose{}, 1.0f);  // not in this skeleton: ignored
    sk.run_pose_pass(0);
    EXPECT_NEAR(sk.bone_final_pose(rig.bone("Hips")).origin.x, 0.5f, 1e-5f);
    overrides->set_override("Hips", BonePose{.position = {1, 1.5f, 0}}, 3.0f);  // counts as 1
    sk.run_pose_pass(0);
    EXPECT_NEAR(sk.bone_final_pose(rig.bone("Hips")).origin.x, 1.0f, 1e-5f);
    overrides->set_override("Hips", BonePose{}, 0.0f);  // removes it
    EXPECT_EQ(overrides->override_count(), 1);
}

// The pass keeps which children are stages between frames: one added, moved or removed since
// the last pass runs, or stops running, in its new place from the next pass on.
TEST(BoneOverrides, StagesAddedMovedOrRemovedBetweenPassesRunInTheirNewPlace) {
    Rig rig;
    Skeleton3D& sk = *rig.skeleton;
    const int hips = rig.bone("Hips");
    const auto hips_x = [&] {
        sk.run_pose_pass(0);
        return sk.bone_final_pose(hips).origin.x;
    };
    EXPECT_NEAR(hips_x(), 0.0f, 1e-5f);
    auto* first = sk.emplace_child<BoneOverrides>("A");
    first->set_override("Hips", BonePose{.position = {1, 1.5f, 0}});
    EXPECT_NEAR(hips_x(), 1.0f, 1e-5f);
    auto* second = sk.emplace_child<BoneOverrides>("B");
    second->set_override("Hips", BonePose{.position = {2, 1.5f, 0}});
    EXPECT_NEAR(hips_x(), 2.0f, 1e-5f);  // the last stage has the last word
    sk.move_child(second, 0);
    EXPECT_NEAR(hips_x(), 1.0f, 1e-5f);
    sk.remove_child(first);  // and freed
    EXPECT_NEAR(hips_x(), 2.0f, 1e-5f);
    sk.remove_child(second);
    EXPECT_NEAR(hips_x(), 0.0f, 1e-5f);
}

// A character in the tree: a player cross-fading two clips, then an IK stage. Once warm, a
// frame allocates nothing.
TEST(AnimationFrame, WarmFrameAllocatesNothing) {
    SceneTree scene;
    Rig rig;
    auto* player = rig.model->emplace_child<AnimationPlayer>();
    auto lib = std::make_shared<AnimationLibrary>();
    lib->add_animation("a", anim_test::hips_ramp(1.0, LoopMode::linear));
    lib->add_animation("b", anim_test::hips_at(0.5f));
    auto calls = lib->animation("a");
    calls->insert_method_key(calls->add_track(TrackType::method, "."), 0.5, MethodCall{"step"});
    player->add_animation_library("mixamo", lib);
    player->set_default_blend_time(10.0);
    auto* ik = rig.skeleton->emplace_child<TwoBoneIK3D>("IK", TwoBoneIKSettings{"Thigh", "Shin", "Foot"});
    ik->set_target({0.2f, 0.6f, 0.1f});
    scene.root()->add_child(std::move(rig.model));
    player->play("mixamo/a");
    scene.iteration(1.0 / 60);
    player->play("mixamo/b");
    for (int i = 0; i < 3; ++i) scene.iteration(1.0 / 60);

    const long before = test_support::allocation_count();
    for (int i = 0; i < 120; ++i) {
        player->play("mixamo/b");  // asked again each frame, as a state machine does
        scene.iteration(1.0 / 60);
    }
    EXPECT_EQ(test_support::allocation_count(), before);
    EXPECT_EQ(player->fading_count(), 1);
}
