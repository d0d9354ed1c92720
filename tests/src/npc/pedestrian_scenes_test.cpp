// The demo city's pedestrian scenes as the game makes them: every figure of the data folder
// becomes a body with its rig, its three levels of detail and the four clips, and the clip
// asked for really moves the rig's bones.

#include "src/npc/pedestrian_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/animation_player.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_clip_library.h"
#include "src/npc/npc_model_setup.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

class DemoScenes : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        // Files other tests found missing in their own data folders are read again.
        PedestrianScenes::clear();
        NpcClipLibrary::clear();
        NpcModelSetup::clear();
        PedestrianScenes::register_scenes();
    }
    void TearDown() override {
        NpcFixture::TearDown();
        PedestrianScenes::clear();
        NpcClipLibrary::clear();
        NpcModelSetup::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
    }
};

TEST_F(DemoScenes, EveryFigureBecomesABodyWithItsRigLevelsAndClips) {
    const std::vector<std::string> scenes = PedestrianScenes::scenes();
    ASSERT_GE(scenes.size(), 10u);
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), std::string(PedestrianScenes::DEFAULT_SCENE)), scenes.end());
    for (const std::string& scene : scenes) {
        NPCBase* npc = PedestrianScenes::spawn_facing(tree, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, scene, 1);
        ASSERT_NE(npc, nullptr) << scene;
        bodies.push_back(npc);
        ASSERT_NE(npc->model, nullptr) << scene;
        ASSERT_NE(npc->skeleton, nullptr) << scene;
        EXPECT_GE(npc->skeleton->find_bone(NPCBase::HIPS_BONE), 0) << scene;
        // The three skinned levels, each with its range; the farthest casts no shadow.
        std::vector<std::string> lods;
        NpcModelSetup::each_mesh(*npc->model, [&](engine::MeshInstance3D& m) {
            if (!m.name().starts_with("LOD") || !m.mesh()) return;
            lods.push_back(m.name());
            EXPECT_GT(m.visibility_range().end, 0.0f) << scene << " " << m.name();
            EXPECT_EQ(m.cast_shadows() == engine::render::ShadowCasting::off, m.name() == "LOD2") << scene;
        });
        EXPECT_EQ(lods, (std::vector<std::string>{"LOD0", "LOD1", "LOD2"})) << scene;
        EXPECT_TRUE(npc->animations_loaded) << scene;
        for (const char* clip : {"npc/idle", "npc/walking", "npc/fleeing", "npc/dead"}) {
            EXPECT_TRUE(npc->anim_player->has_animation(clip)) << scene << " " << clip;
        }
        EXPECT_EQ(npc->current_animation(), "npc/idle") << scene;
        // The figure, which faces its own +z, faces the body's forward −z.
        EXPECT_NEAR(npc->model->transform().basis[2].z, -1.0f, 1e-5) << scene;
    }
}

TEST_F(DemoScenes, TheWalkingClipMovesTheLegs) {
    NPCBase* npc = PedestrianScenes::spawn_facing(tree, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ASSERT_NE(npc, nullptr);
    bodies.push_back(npc);
    npc->set_target_position({0.0f, 0.0f, 30.0f});
    npc->change_state("Walking");
    EXPECT_EQ(npc->current_animation(), "npc/walking");
    engine::Skeleton3D& rig = *npc->skeleton;
    int leg = -1;
    for (int b = 0; b < rig.bone_count(); ++b) {
        if (rig.bone_name(b).find("LeftUpLeg") != std::string::npos) leg = b;
    }
    ASSERT_GE(leg, 0);
    // Past the blend, the thigh swings: its pose differs a quarter of a second apart.
    npc->anim_player->advance(0.5);
    const glm::quat a = rig.bone_pose(leg).rotation;
    npc->anim_player->advance(0.25);
    const glm::quat b = rig.bone_pose(leg).rotation;
    EXPECT_LT(std::abs(glm::dot(a, b)), 0.9995f);
}

}  // namespace
}  // namespace game
