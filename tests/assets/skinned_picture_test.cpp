// The generated character drawn on the GPU in two poses: with the left arm lowered the
// picture changes where that arm was and where it now hangs, and nowhere the rest of the
// body stands still (the right arm, the head, the legs).

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/model_reader.h"
#include "engine/assets/model_scene.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "tests/render/gl_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::render::testing;

const fs::path DATA = fs::path(BRUMALINE_SOURCE_DIR) / "data";

class SkinnedPicture : public GlScene {
protected:
    void SetUp() override {
        GlScene::SetUp();
        if (IsSkipped()) return;
        if (!fs::exists(DATA / "assets/models/player/player.fbx")) GTEST_SKIP() << "demo data not generated (setup.sh)";
        engine::World3D::install(server.get(), nullptr);
    }
    void TearDown() override {
        tree.reset();
        engine::World3D::install(nullptr, nullptr);
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

TEST_F(SkinnedPicture, TheCharacterDrawsThePoseOfItsSkeleton) {
    const auto r = engine::assets::ModelReader::read_in(DATA, "assets/models/player/player.fbx");
    ASSERT_TRUE(r) << r.error;
    engine::assets::ModelScene scene(r.model);
    auto* model = static_cast<engine::Node3D*>(tree->root()->add_child(scene.instantiate()));
    auto* sk = dynamic_cast<engine::Skeleton3D*>(model->find_child("Skeleton3D"));
    ASSERT_NE(sk, nullptr);
    // Seen from the front (the character faces -z): its left arm is on the picture's right.
    (void)main_camera({0.0f, 1.0f, -4.0f}, {0.0f, 1.0f, 0.0f});
    plain_environment({0, 0, 1}, 1.0f);
    const auto covered = [&](const engine::render::Image& image, glm::vec3 p) {
        return glm::length(color_at(image, pixel_of(p)) - glm::vec3(0, 0, 1)) > 0.25f;
    };
    sk->run_pose_pass(0.0);
    const engine::render::Image t_pose = frame();
    sk->set_bone_pose_rotation(sk->find_bone("mixamorig_LeftArm"), glm::angleAxis(1.45f, glm::vec3(0, 0, 1)));
    sk->run_pose_pass(0.0);
    const engine::render::Image lowered = frame();

    const glm::vec3 left_elbow_out{-0.45f, 1.44f, 0.0f};  // along the T pose's arm
    const glm::vec3 left_elbow_down{-0.18f, 1.15f, 0.0f}; // beside the chest once lowered
    EXPECT_TRUE(covered(t_pose, left_elbow_out));
    EXPECT_FALSE(covered(lowered, left_elbow_out));
    EXPECT_FALSE(covered(t_pose, left_elbow_down));
    EXPECT_TRUE(covered(lowered, left_elbow_down));
    for (const glm::vec3 still : {glm::vec3{0.45f, 1.44f, 0.0f}, glm::vec3{0.0f, 1.75f, 0.0f}, glm::vec3{0.09f, 0.3f, 0.0f},
                                  glm::vec3{-0.09f, 0.3f, 0.0f}}) {
        EXPECT_TRUE(covered(t_pose, still)) << still.x << " " << still.y;
        EXPECT_EQ(color_at(t_pose, pixel_of(still)), color_at(lowered, pixel_of(still))) << still.x << " " << still.y;
    }
}

}  // namespace
