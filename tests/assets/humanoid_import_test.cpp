// The generated humanoid read back as the game reads it: the character and each of its clip
// files, every bone, the skin, every clip, and clips that play with the feet on the ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/anim/animation_player.h"
#include "engine/assets/model_reader.h"
#include "engine/assets/model_scene.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"

namespace {

namespace fs = std::filesystem;
using engine::assets::ModelReader;

const fs::path DATA = fs::path(BRUMALINE_SOURCE_DIR) / "data";
const std::string FOLDER = "assets/models/player/";

// The bones the player's pose layer and clip set-up look up, and the chain between them.
const char* const BONES[] = {
    "Hips",         "Spine",        "Spine1",      "Spine2",       "Neck",          "Head",
    "LeftUpLeg",    "LeftLeg",      "LeftFoot",    "LeftToeBase",  "RightUpLeg",    "RightLeg",
    "RightFoot",    "RightToeBase", "LeftArm",     "LeftForeArm",  "LeftHand",      "RightArm",
    "RightForeArm", "RightHand",    "LeftShoulder", "RightShoulder",
};

// Each clip file, and the height its lowest foot reaches (the ankle's height above the sole
// on flat ground: 0.09 m; none while swimming).
struct ClipFile {
    const char* clip;
    const char* file;
    float lowest_foot;  // m, skeleton space; NAN: not checked
};
const ClipFile CLIPS[] = {
    {"idle", "idle.fbx", 0.09f},
    {"walk", "walk.fbx", 0.09f},
    {"run", "run.fbx", 0.09f},
    {"jump", "jump.fbx", 0.09f},
    {"swim", "swimming.fbx", NAN},
    {"swim_exit", "swimming-to-edge.fbx", NAN},
    {"step_up", "step_up.fbx", 0.09f},
    {"step_down", "step_down.fbx", 0.09f - 0.2f},
    {"stand_to_sit", "stand_to_sit.fbx", 0.09f},
    {"sit_to_stand", "sit_to_stand.fbx", 0.09f},
    {"sitting_idle", "sitting_idle.fbx", 0.09f},
    {"sprint", "sprint.fbx", 0.09f},
};

class HumanoidImport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(DATA / FOLDER / "player.fbx")) GTEST_SKIP() << "demo data not generated (setup.sh)";
    }
};

void expect_full_skeleton(const engine::Skeleton3D& sk, const std::string& file) {
    for (const char* b : BONES) EXPECT_GE(sk.find_bone(std::string("mixamorig_") + b), 0) << b << " in " << file;
    const auto parent_of = [&](const char* bone) {
        const int p = sk.bone_parent(sk.find_bone(std::string("mixamorig_") + bone));
        return p >= 0 ? sk.bone_name(p) : std::string("-");
    };
    EXPECT_EQ(parent_of("Hips"), "-") << file;
    EXPECT_EQ(parent_of("LeftFoot"), "mixamorig_LeftLeg") << file;
    EXPECT_EQ(parent_of("RightToeBase"), "mixamorig_RightFoot") << file;
    EXPECT_EQ(parent_of("LeftHand"), "mixamorig_LeftForeArm") << file;
}

TEST_F(HumanoidImport, TheCharacterHasEveryBoneAndASkinBoundToThem) {
    const auto r = ModelReader::read_in(DATA, FOLDER + "player.fbx");
    ASSERT_TRUE(r) << r.error;
    engine::assets::ModelScene scene(r.model);
    const std::unique_ptr<engine::Node3D> model = scene.instantiate();
    auto* sk = dynamic_cast<engine::Skeleton3D*>(model->find_child("Skeleton3D"));
    ASSERT_NE(sk, nullptr);
    expect_full_skeleton(*sk, "player.fbx");
    // Hips a little under a metre up at rest, feet an ankle's height above the ground.
    EXPECT_NEAR(sk->bone_global_rest(sk->find_bone("mixamorig_Hips")).origin.y, 0.98f, 0.001f);
    EXPECT_NEAR(sk->bone_global_rest(sk->find_bone("mixamorig_LeftFoot")).origin.y, 0.09f, 0.001f);
    const auto& d = scene.data();
    ASSERT_EQ(d.skeleton.meshes.size(), 1u);
    auto* body = dynamic_cast<engine::MeshInstance3D*>(sk->find_child("Body"));
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->mesh()->triangle_count(), 100u);
    const engine::assets::ModelMesh& mesh = d.meshes[static_cast<size_t>(d.skeleton.meshes[0])];
    const engine::assets::ModelSurface& surface = mesh.surfaces.at(0);
    ASSERT_EQ(surface.arrays.bones.size(), surface.arrays.positions.size());
    const engine::assets::ModelSkin& skin = d.skins.at(static_cast<size_t>(mesh.skin));
    for (const std::string& joint : skin.joints) EXPECT_GE(sk->find_bone(joint), 0) << joint;
    for (size_t v = 0; v < surface.arrays.weights.size(); ++v) {
        const glm::vec4 w = surface.arrays.weights[v];
        ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-4f) << "vertex " << v;
    }
    // Bound at rest: each joint's final pose times its inverse bind is the identity.
    sk->run_pose_pass(0.0);
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        const glm::mat4 m = sk->bone_final_pose(sk->find_bone(skin.joints[j])).to_mat4() * skin.inverse_binds[j];
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[c][k], c == k ? 1.0f : 0.0f, 1e-4f) << skin.joints[j];
        }
    }
    EXPECT_EQ(d.materials.at(0).name, "Personnage");
    EXPECT_TRUE(d.materials.at(0).vertex_colors);
    EXPECT_EQ(model->find_child("AnimationPlayer"), nullptr);
}

// What the file's nodes held (the armature's bones, the skinned body) went to the skeleton: the
// nodes left empty are not instantiated, so a walk over the character meets no empty leaf.
TEST_F(HumanoidImport, NoNodeIsLeftEmptyWhereTheSkeletonTookTheContent) {
    const auto r = ModelReader::read_in(DATA, FOLDER + "player.fbx");
    ASSERT_TRUE(r) << r.error;
    ASSERT_TRUE(std::any_of(r.model->nodes.begin(), r.model->nodes.end(),
                            [](const engine::assets::ModelNode& n) { return n.to_skeleton; }));
    engine::assets::ModelScene scene(r.model);
    const std::unique_ptr<engine::Node3D> model = scene.instantiate();
    std::vector<std::string> empty;
    const std::function<void(const engine::Node&)> visit = [&](const engine::Node& n) {
        for (const auto& c : n.get_children()) {
            if (typeid(*c) == typeid(engine::Node3D) && c->child_count() == 0) empty.push_back(c->name());
            visit(*c);
        }
    };
    visit(*model);
    EXPECT_TRUE(empty.empty()) << empty.front();
    auto* sk = dynamic_cast<engine::Skeleton3D*>(model->find_child("Skeleton3D"));
    ASSERT_NE(sk, nullptr);
    EXPECT_NE(dynamic_cast<engine::MeshInstance3D*>(sk->find_child("Body")), nullptr);
}

// The body follows its skeleton: after a pose pass its palette moves the joints of a bent
// leg and leaves the other leg's where they were bound.
TEST_F(HumanoidImport, TheBodyFollowsItsSkeletonsPose) {
    const auto r = ModelReader::read_in(DATA, FOLDER + "player.fbx");
    ASSERT_TRUE(r) << r.error;
    engine::assets::ModelScene scene(r.model);
    const std::unique_ptr<engine::Node3D> model = scene.instantiate();
    auto* sk = dynamic_cast<engine::Skeleton3D*>(model->find_child("Skeleton3D"));
    auto* body = dynamic_cast<engine::MeshInstance3D*>(sk->find_child("Body"));
    ASSERT_TRUE(sk && body && body->skin());
    EXPECT_EQ(body->skeleton(), sk);
    const int thigh = sk->find_bone("mixamorig_LeftUpLeg");
    sk->set_bone_pose_rotation(thigh, glm::angleAxis(1.0f, glm::vec3(1, 0, 0)));  // kick forward
    sk->run_pose_pass(0.0);
    const engine::Skin& skin = *body->skin();
    const auto palette = body->bone_palette();
    ASSERT_EQ(palette.size(), skin.binds.size());
    const auto joint = [&](const char* bone) {
        for (size_t j = 0; j < skin.binds.size(); ++j) {
            if (skin.binds[j].bone == bone) return j;
        }
        ADD_FAILURE() << bone;
        return size_t{0};
    };
    // The left ankle, bound at (-0.09, 0.09, 0), swings forward and up; the right stays.
    const glm::vec3 left = glm::vec3(palette[joint("mixamorig_LeftFoot")] * glm::vec4(-0.09f, 0.09f, 0.0f, 1.0f));
    EXPECT_LT(left.z, -0.5f);
    EXPECT_GT(left.y, 0.3f);
    const glm::vec3 right = glm::vec3(palette[joint("mixamorig_RightFoot")] * glm::vec4(0.09f, 0.09f, 0.0f, 1.0f));
    EXPECT_NEAR(glm::length(right - glm::vec3(0.09f, 0.09f, 0.0f)), 0.0f, 1e-4f);
}

// Every clip file: the skeleton, one clip of its name and length addressed to bones the
// skeleton has, and (played through the animation player) the lowest foot on the ground.
TEST_F(HumanoidImport, EveryClipFileHoldsItsClipOnTheSameSkeleton) {
    for (const ClipFile& c : CLIPS) {
        const auto r = ModelReader::read_in(DATA, FOLDER + c.file);
        ASSERT_TRUE(r) << r.error;
        engine::assets::ModelScene scene(r.model);
        const std::unique_ptr<engine::Node3D> model = scene.instantiate();
        auto* sk = dynamic_cast<engine::Skeleton3D*>(model->find_child("Skeleton3D"));
        auto* player = dynamic_cast<engine::anim::AnimationPlayer*>(model->find_child("AnimationPlayer"));
        ASSERT_TRUE(sk && player) << c.file;
        expect_full_skeleton(*sk, c.file);
        ASSERT_EQ(player->animation_names(), std::vector<std::string>{c.clip}) << c.file;
        const auto clip = player->animation(c.clip);
        EXPECT_GT(clip->length(), 0.5);
        for (int t = 0; t < clip->track_count(); ++t) {
            const auto& path = clip->track_path(t);
            EXPECT_EQ(path.node, "Skeleton3D") << c.file;
            EXPECT_GE(sk->find_bone(path.bone), 0) << c.file << " " << path.bone;
        }
        player->play(c.clip, 0.0);
        float lowest = 1e9f;
        float turned = 0.0f;  // the most any bone turns away from its pose at the start
        std::vector<glm::quat> start;
        for (int k = 0; k <= 40; ++k) {
            player->seek(clip->length() * k / 40, true);
            const float left = sk->bone_global_pose(sk->find_bone("mixamorig_LeftFoot")).origin.y;
            const float right = sk->bone_global_pose(sk->find_bone("mixamorig_RightFoot")).origin.y;
            lowest = std::min({lowest, left, right});
            for (int b = 0; b < sk->bone_count(); ++b) {
                const glm::quat q = sk->bone_pose(b).rotation;
                if (k == 0) start.push_back(q);
                turned = std::max(turned, 1.0f - std::abs(glm::dot(q, start[static_cast<size_t>(b)])));
            }
        }
        if (!std::isnan(c.lowest_foot)) {
            EXPECT_NEAR(lowest, c.lowest_foot, 0.004f) << c.file;
        }
        EXPECT_GT(turned, 1e-6f) << c.file << ": the clip holds one pose";
    }
}

// A gait's feet go down and up once per cycle each: the up and down the footsteps are timed by.
TEST_F(HumanoidImport, WalkLiftsEachFootOncePerCycle) {
    const auto r = ModelReader::read_in(DATA, FOLDER + "walk.fbx");
    ASSERT_TRUE(r) << r.error;
    engine::assets::ModelScene scene(r.model);
    const std::unique_ptr<engine::Node3D> model = scene.instantiate();
    auto* sk = dynamic_cast<engine::Skeleton3D*>(model->find_child("Skeleton3D"));
    auto* player = dynamic_cast<engine::anim::AnimationPlayer*>(model->find_child("AnimationPlayer"));
    ASSERT_TRUE(sk && player);
    player->play("walk", 0.0);
    const double length = player->animation("walk")->length();
    for (const char* foot : {"mixamorig_LeftFoot", "mixamorig_RightFoot"}) {
        std::vector<float> h;
        for (int k = 0; k < 60; ++k) {
            player->seek(length * k / 60, true);
            h.push_back(sk->bone_global_pose(sk->find_bone(foot)).origin.y);
        }
        int lifts = 0;
        for (size_t k = 0; k < h.size(); ++k) {
            const bool up = h[k] > 0.11f;
            const bool was_up = h[(k + h.size() - 1) % h.size()] > 0.11f;
            if (up && !was_up) ++lifts;
        }
        EXPECT_EQ(lifts, 1) << foot;
    }
}

}  // namespace
