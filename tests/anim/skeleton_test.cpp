#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene3d/bone_attachment3d.h"
#include "engine/scene3d/mesh_skinning.h"
#include "engine/scene3d/skeleton_modifier3d.h"
#include "tests/anim/anim_fixture.h"

using namespace engine;
using anim_test::Rig;

namespace {

void expect_near(glm::vec3 a, glm::vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Lifts the hips by 0.25 m each pass it runs in.
class LiftHips : public SkeletonModifier3D {
public:
    LiftHips() : SkeletonModifier3D("LiftHips") {}
    int runs = 0;

protected:
    void _process_modification(Skeleton3D& sk, double) override {
        ++runs;
        const int hips = sk.find_bone("Hips");
        sk.set_bone_pose_position(hips, sk.bone_pose(hips).position + glm::vec3(0, 0.25f, 0));
    }
};

}  // namespace

TEST(Skeleton3D, BonesNeedAFreeNameAndAnEarlierParent) {
    Skeleton3D sk;
    EXPECT_EQ(sk.add_bone("Root"), 0);
    EXPECT_EQ(sk.add_bone("Root"), -1);          // taken
    EXPECT_EQ(sk.add_bone("Arm", 5), -1);        // no such parent
    EXPECT_EQ(sk.add_bone("", 0), -1);           // no name
    EXPECT_EQ(sk.add_bone("Arm", 0), 1);
    EXPECT_EQ(sk.bone_parent(1), 0);
    EXPECT_EQ(sk.find_bone("Arm"), 1);
    EXPECT_EQ(sk.find_bone("Leg"), -1);
    // Bad indices answer harmlessly.
    EXPECT_EQ(sk.bone_name(9), "");
    sk.set_bone_pose_position(9, {1, 2, 3});
    EXPECT_EQ(sk.bone_count(), 2);
}

TEST(Skeleton3D, GlobalPosesFollowTheParentsAndCanBeSetBack) {
    Rig rig;
    Skeleton3D& sk = *rig.skeleton;
    expect_near(sk.bone_global_pose(rig.bone("Foot")).origin, {0, 0.4f, 0});
    expect_near(sk.bone_global_rest(rig.bone("Foot")).origin, {0, 0.4f, 0});

    // A quarter turn of the thigh about z swings the shin and foot toward +x.
    sk.set_bone_pose_rotation(rig.bone("Thigh"), glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)));
    expect_near(sk.bone_global_pose(rig.bone("Shin")).origin, {0.5f, 1.4f, 0});
    expect_near(sk.bone_global_pose(rig.bone("Foot")).origin, {1.0f, 1.4f, 0});

    // Setting a global pose puts the bone there without moving its parent.
    Transform3D want = sk.bone_global_pose(rig.bone("Foot"));
    want.origin = {0.7f, 1.0f, 0.2f};
    sk.set_bone_global_pose(rig.bone("Foot"), want);
    expect_near(sk.bone_global_pose(rig.bone("Foot")).origin, want.origin);
    expect_near(sk.bone_global_pose(rig.bone("Shin")).origin, {0.5f, 1.4f, 0});

    sk.reset_bone_poses();
    expect_near(sk.bone_global_pose(rig.bone("Foot")).origin, {0, 0.4f, 0});
}

TEST(Skeleton3D, PosePassKeepsStagesForOneFrameOnly) {
    Rig rig;
    Skeleton3D& sk = *rig.skeleton;
    auto* lift = sk.emplace_child<LiftHips>();
    auto* hand = sk.emplace_child<BoneAttachment3D>("Held", "Foot");

    sk.run_pose_pass(1.0 / 60);
    sk.run_pose_pass(1.0 / 60);
    EXPECT_EQ(lift->runs, 2);
    // The final pose has the lift once, the pose is as the animation left it.
    expect_near(sk.bone_final_pose(rig.bone("Hips")).origin, {0, 1.75f, 0});
    expect_near(sk.bone_global_pose(rig.bone("Hips")).origin, {0, 1.5f, 0});
    expect_near(hand->transform().origin, {0, 0.65f, 0});
    // Skin matrices move rest-bound vertices by the same lift.
    const glm::vec4 vertex = sk.skin_matrices()[static_cast<size_t>(rig.bone("Foot"))] * glm::vec4(0, 0.4f, 0, 1);
    expect_near(glm::vec3(vertex), {0, 0.65f, 0});

    lift->set_active(false);
    sk.run_pose_pass(1.0 / 60);
    expect_near(sk.bone_final_pose(rig.bone("Hips")).origin, {0, 1.5f, 0});
    const glm::vec4 at_rest = sk.skin_matrices()[static_cast<size_t>(rig.bone("Foot"))] * glm::vec4(0, 0.4f, 0, 1);
    expect_near(glm::vec3(at_rest), {0, 0.4f, 0});
}

TEST(Skeleton3D, SkinPaletteUsesTheMeshOwnBindsAndSkipsMissingBones) {
    Rig rig;
    Skeleton3D& sk = *rig.skeleton;
    sk.set_bone_pose_position(rig.bone("Hips"), {1, 1.5f, 0});
    sk.run_pose_pass(0);
    Skin skin;
    skin.binds.push_back({"Hips", glm::translate(glm::mat4(1.0f), glm::vec3(0, -1.5f, 0))});
    skin.binds.push_back({"Tail", glm::mat4(1.0f)});
    const std::vector<int> joints = sk.bind_skin(skin);
    ASSERT_EQ(joints, (std::vector<int>{0, -1}));
    glm::mat4 palette[2];
    sk.skin_palette(skin, joints, palette);
    expect_near(glm::vec3(palette[0] * glm::vec4(0, 1.5f, 0, 1)), {1, 1.5f, 0});
    EXPECT_EQ(palette[1], glm::mat4(1.0f));
}

// A pass over a pose nothing set since the last one keeps that final pose; what is new around
// it (an attachment, a pose, a stage turned off, the skinned mesh moved) is still followed.
TEST(Skeleton3D, APassOverAnUntouchedPoseKeepsItButFollowsWhatChanged) {
    Rig rig;
    Skeleton3D& sk = *rig.skeleton;
    sk.set_bone_pose_position(rig.bone("Hips"), {1, 1.5f, 0});
    sk.run_pose_pass(0);
    const uint32_t revision = sk.pose_revision();

    auto* held = sk.emplace_child<BoneAttachment3D>("Held", "Foot");
    sk.run_pose_pass(0);
    EXPECT_EQ(sk.pose_revision(), revision);
    expect_near(held->transform().origin, {1, 0.4f, 0});

    sk.set_bone_pose_position(rig.bone("Hips"), {2, 1.5f, 0});
    sk.run_pose_pass(0);
    EXPECT_NE(sk.pose_revision(), revision);
    expect_near(sk.bone_final_pose(rig.bone("Foot")).origin, {2, 0.4f, 0});
    expect_near(held->transform().origin, {2, 0.4f, 0});

    // Reading a global pose between passes works it out, but sets nothing.
    sk.set_bone_pose_position(rig.bone("Hips"), {3, 1.5f, 0});
    expect_near(sk.bone_global_pose(rig.bone("Foot")).origin, {3, 0.4f, 0});
    sk.run_pose_pass(0);
    expect_near(sk.bone_final_pose(rig.bone("Foot")).origin, {3, 0.4f, 0});

    sk.reset_bone_poses();
    sk.run_pose_pass(0);
    expect_near(sk.bone_final_pose(rig.bone("Foot")).origin, {0, 0.4f, 0});
}

// The palette is worked out again when the pose or the mesh's place from the skeleton
// changes, and only then.
TEST(Skeleton3D, SkinningFollowsThePoseAndTheMeshPlace) {
    Rig rig;
    Skeleton3D& sk = *rig.skeleton;
    auto skin = std::make_shared<Skin>();
    skin->binds.push_back({"Foot", glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.4f, 0))});
    Node3D mesh("Mesh");
    MeshSkinning skinning;
    skinning.set_skin(skin);
    skinning.set_skeleton(&sk);
    const auto foot_at = [&] { return glm::vec3(skinning.palette()[0] * glm::vec4(0, 0.4f, 0, 1)); };

    sk.run_pose_pass(0);
    ASSERT_TRUE(skinning.update(mesh));
    expect_near(foot_at(), {0, 0.4f, 0});
    sk.run_pose_pass(0);
    EXPECT_FALSE(skinning.update(mesh));  // nothing new: the last palette holds
    expect_near(foot_at(), {0, 0.4f, 0});

    mesh.set_position({0, 0, 5});  // the mesh away from the skeleton, pose unchanged
    sk.run_pose_pass(0);
    ASSERT_TRUE(skinning.update(mesh));
    expect_near(foot_at(), {0, 0.4f, -5});

    sk.set_bone_pose_position(rig.bone("Hips"), {1, 1.5f, 0});
    sk.run_pose_pass(0);
    ASSERT_TRUE(skinning.update(mesh));
    expect_near(foot_at(), {1, 0.4f, -5});
}
