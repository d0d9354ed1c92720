// The body view on the demo city's pedestrians: the visible person trails its walking point,
// picks its clip by the follower's speed at a cadence that matches the ground, follows one tick
// in three when far, slides back and is glued when it stops walking; the stride measure and the
// clip library fitted to the rig.

#include "src/npc/npc_body_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/assets/model_loader.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/character_body.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_clip_library.h"
#include "src/npc/npc_gait.h"
#include "src/npc/npc_model_setup.h"
#include "src/npc/npc_stride.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/sidewalk_network.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

glm::vec2 flat(glm::vec3 p) { return {p.x, p.z}; }

class BodyView : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        PedestrianScenes::clear();
        NpcClipLibrary::clear();
        NpcModelSetup::clear();
        NpcGait::clear();
        NpcStride::clear();
        NpcGait::enabled = true;
    }
    void TearDown() override {
        NpcGait::enabled = true;
        NpcFixture::TearDown();
        PedestrianScenes::clear();
        NpcClipLibrary::clear();
        NpcModelSetup::clear();
        NpcGait::clear();
        NpcStride::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
    }
    NPCBase& walker(glm::vec3 at = glm::vec3(0.0f), glm::vec3 toward = {0.0f, 0.0f, 1.0f}, uint64_t seed = 1) {
        // Made as the demo scene makes it (another test may have taken the scenes out of the registry).
        auto node = std::make_unique<NPCBase>(NpcSceneSettings{}, "pnj");
        node->set_model_source(engine::assets::ModelLoader::load_now(std::string(PedestrianScenes::DEFAULT_SCENE) + ".glb"));
        node->rng.seed(seed);
        const glm::mat3 facing = engine::Transform3D::yaw_basis(std::atan2(toward.x, toward.z) + std::numbers::pi_v<float>);
        node->set_transform({facing, at});
        NPCBase* npc = tree.root()->add(std::move(node));
        bodies.push_back(npc);
        EXPECT_NE(npc->visual, nullptr);
        return *npc;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tree.iteration(TICK);
    }
    // What is drawn: the model's own world position.
    static glm::vec3 seen(const NPCBase& npc) { return npc.model->global_position(); }
};

TEST_F(BodyView, TheVisibleBodyTrailsItsWalkingPointAndItsClipFollowsTheFollowersSpeed) {
    NPCBase& npc = walker();
    npc.set_target_position({0.0f, 0.0f, 60.0f});
    npc.change_state("Walking");
    const engine::anim::AnimationPlayer& player = *npc.anim_player;
    bool switched = false;
    for (int i = 0; i < 240; ++i) {
        const double before = npc.visual->gait().speed;
        ticks(1);
        const bool walking = player.current_animation() == "npc/walking";
        // Idle stays on show until the follower's speed passes 0.25 m/s.
        if (walking && !switched) {
            EXPECT_LE(before, 0.25 + 1e-9) << i;
            EXPECT_GT(npc.visual->gait().speed, 0.25) << i;
            switched = true;
        }
        if (!switched) {
            EXPECT_EQ(player.current_animation(), "npc/idle") << i;
        }
        EXPECT_EQ(walking, switched) << i;
    }
    ASSERT_TRUE(switched);
    EXPECT_TRUE(npc.visual->drives());
    // In steady walking the person is seen some v / 2.6 behind the body, and the capsule stands
    // where the person is seen (within the 4 cm step).
    const double v = npc.visual->gait().speed;
    const float behind = glm::distance(flat(seen(npc)), flat(npc.global_position()));
    EXPECT_NEAR(behind, v / npc.visual->walk_params().suivi, 0.1);
    EXPECT_LT(seen(npc).z, npc.global_position().z);
    EXPECT_LE(glm::distance(flat(npc.body()->position()), flat(seen(npc))), 0.05f);
    // The playback rate is the follower's cadence for the measured stride.
    const double stride = npc.visual->stride_speed("walking");
    EXPECT_NEAR(player.speed_scale(), npc.visual->gait().cadence(stride), 0.011);
    EXPECT_GT(stride, 0.5);
}

TEST_F(BodyView, AStrollingWalkingPointWaitsForAVisibleBodyThatLags) {
    std::vector<glm::vec3> line;
    for (int i = 0; i <= 20; ++i) line.emplace_back(static_cast<float>(i) * 10.0f, 0.0f, 0.0f);
    SidewalkNetwork::clear();
    SidewalkNetwork::register_lines(1, {line});
    NPCBase& npc = walker({3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    npc.start_route(line, 0, 1);
    ticks(120);
    ASSERT_TRUE(npc.is_in_state("Stroll"));
    ASSERT_TRUE(npc.visual->drives());
    // Held 1.6 m back: the leash is 0 and the point stands.
    NpcGait& g = npc.visual->gait();
    g.pos = {npc.global_position().x - 1.6, npc.global_position().z};
    ASSERT_EQ(g.leash(), 0.0);
    const glm::vec3 before = npc.global_position();
    ticks(1);
    EXPECT_LT(glm::distance(npc.global_position(), before), 1e-3f);
    // 1.2 m back: it goes on at half its pace.
    ticks(60);
    g.pos = {npc.global_position().x - 1.2, npc.global_position().z};
    const glm::vec3 from = npc.global_position();
    ticks(1);
    EXPECT_NEAR(glm::distance(npc.global_position(), from), 0.5 * npc.stroll_speed * TICK, 0.1 * npc.stroll_speed * TICK);
    SidewalkNetwork::clear();
}

TEST_F(BodyView, TheFirstPlacementFacesTheWayTheBodyFacedBeforeItsTick) {
    std::vector<glm::vec3> line;
    for (int i = 0; i <= 20; ++i) line.emplace_back(static_cast<float>(i) * 10.0f, 0.0f, 0.0f);
    SidewalkNetwork::clear();
    SidewalkNetwork::register_lines(1, {line});
    // Facing +z on a sidewalk that runs along +x: its first stroll tick turns it part of the way.
    NPCBase& npc = walker({3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    npc.start_route(line, 0, 1);
    ticks(1);
    const glm::vec3 body = -npc.global_transform().basis[2];
    const glm::vec3 shown = -npc.visual->global_transform().basis[2];
    const double body_heading = std::atan2(body.x, body.z);
    ASSERT_GT(body_heading, 0.05);
    // The person was placed facing +z and only began to turn at the standing rate.
    EXPECT_NEAR(npc.visual->gait().heading, std::atan2(shown.x, shown.z), 1e-4);
    EXPECT_LT(npc.visual->gait().heading, body_heading / 2.0);
    EXPECT_GE(npc.visual->gait().heading, 0.0);
    SidewalkNetwork::clear();
}

TEST_F(BodyView, AStandingPedestrianRestsAndAFarOneFollowsOneTickInThree) {
    NPCBase& npc = walker({0.0f, 0.0f, 0.0f});
    npc.change_state("Idle");
    ticks(5);
    EXPECT_TRUE(npc.visual->is_resting());
    EXPECT_LT(glm::distance(seen(npc), npc.global_position()), 1e-4f);

    // 40 m away in view: tier 1.
    auto* camera = tree.root()->emplace_child<engine::Camera3D>();
    camera->set_global_transform(engine::Transform3D::looking_at({0.0f, 1.7f, -40.0f}, {0.0f, 1.0f, 0.0f}));
    camera->make_current();
    npc.set_target_position({0.0f, 0.0f, 60.0f});
    npc.change_state("Walking");
    ticks(60);
    ASSERT_EQ(npc.tier(), 1);
    int stepped = 0;
    glm::dvec2 last = npc.visual->gait().pos;
    for (int i = 0; i < 30; ++i) {
        ticks(1);
        EXPECT_TRUE(npc.visual->drives()) << i;
        const glm::dvec2 now = npc.visual->gait().pos;
        if (now != last) {
            ++stepped;
            const auto tick = static_cast<int64_t>(tree.physics_tick_count());
            EXPECT_EQ((tick + static_cast<int64_t>(npc.instance_id() % 3)) % 3, 0) << i;
        }
        last = now;
    }
    EXPECT_EQ(stepped, 10);
}

TEST_F(BodyView, DeathSlidesTheViewBackAndASeatGluesItAtOnce) {
    NPCBase& npc = walker();
    npc.set_target_position({0.0f, 0.0f, 60.0f});
    npc.change_state("Walking");
    ticks(120);
    const float lag = glm::distance(flat(seen(npc)), flat(npc.global_position()));
    ASSERT_GT(lag, 0.2f);
    npc.change_state("Dead");
    EXPECT_EQ(npc.anim_player->current_animation(), "npc/dead");
    EXPECT_GT(npc.anim_player->fading_count(), 0);  // cross-faded
    ticks(1);
    const float after = glm::distance(flat(seen(npc)), flat(npc.global_position()));
    EXPECT_NEAR(after, lag - 2.0 / 60.0, 0.01);
    ticks(60);
    EXPECT_TRUE(npc.visual->is_free());
    EXPECT_NE(npc.visual->last_event().find("remis au point"), std::string_view::npos);
    EXPECT_LT(glm::distance(seen(npc), npc.global_position()), 1e-4f);

    NPCBase& other = walker({5.0f, 0.0f, 0.0f});
    other.set_target_position({5.0f, 0.0f, 60.0f});
    other.change_state("Walking");
    ticks(120);
    ASSERT_FALSE(other.visual->is_free());
    engine::Transform3D chair;
    chair.origin = {8.0f, 0.0f, 3.0f};
    other.sit_at(chair);
    EXPECT_TRUE(other.visual->is_free());
    EXPECT_FALSE(other.visual->gait().is_set());
    EXPECT_LT(glm::distance(seen(other), other.global_position()), 1e-4f);
}

TEST_F(BodyView, WithTheFollowerOffTheBodyIsGluedAndClipsStartAtOnce) {
    NpcGait::enabled = false;
    NPCBase& npc = walker();
    npc.set_target_position({0.0f, 0.0f, 60.0f});
    npc.change_state("Walking");
    EXPECT_EQ(npc.anim_player->current_animation(), "npc/walking");
    EXPECT_EQ(npc.anim_player->fading_count(), 0);
    EXPECT_EQ(npc.anim_player->current_animation_position(), 0.0);
    for (int i = 0; i < 60; ++i) {
        ticks(1);
        ASSERT_LT(glm::distance(seen(npc), npc.global_position()), 1e-4f) << i;
    }
    EXPECT_FALSE(npc.visual->drives());
}

TEST_F(BodyView, TheDemoWalkMeasuresItsStrideAndAClipThatNeverPlantsFallsBackToTheDefault) {
    NPCBase& npc = walker();
    ASSERT_FALSE(npc.visual->stride_key().empty());
    const double walking = NpcStride::all().at(npc.visual->stride_key()).walking;
    const double fleeing = NpcStride::all().at(npc.visual->stride_key()).fleeing;
    EXPECT_GT(walking, 0.6);
    EXPECT_LT(walking, 2.2);
    EXPECT_GT(fleeing, walking);
    // Measured on the posed rig: doing it again gives the same.
    EXPECT_NEAR(NpcStride::measure(npc.anim_player, npc.skeleton, "npc/walking", 1.0), walking, 1e-9);

    // A rig whose feet swing through the air and never come down for four intervals.
    engine::Node3D root("Root");
    auto* skeleton = root.emplace_child<engine::Skeleton3D>("Skeleton3D");
    const int hips = skeleton->add_bone("mixamorig_Hips", -1, {{0.0f, 1.0f, 0.0f}});
    skeleton->add_bone("mixamorig_LeftFoot", hips, {{0.1f, -0.9f, 0.0f}});
    skeleton->add_bone("mixamorig_RightFoot", hips, {{-0.1f, -0.9f, 0.0f}});
    auto* player = root.emplace_child<engine::anim::AnimationPlayer>("AnimationPlayer");
    auto clip = std::make_shared<engine::anim::Animation>(1.0, engine::anim::LoopMode::linear);
    for (const char* foot : {"mixamorig_LeftFoot", "mixamorig_RightFoot"}) {
        const int t = clip->add_track(engine::anim::TrackType::position, std::string("Skeleton3D:") + foot);
        const float side = foot[10] == 'L' ? 0.1f : -0.1f;
        // Down only at the first instant, 20 cm up the rest of the cycle.
        clip->insert_position_key(t, 0.0, {side, -0.9f, 0.3f});
        clip->insert_position_key(t, 0.05, {side, -0.7f, 0.2f});
        clip->insert_position_key(t, 0.95, {side, -0.7f, -0.2f});
    }
    auto library = std::make_shared<engine::anim::AnimationLibrary>();
    library->add_animation("walking", clip);
    player->add_animation_library("npc", library);
    EXPECT_EQ(NpcStride::measure(player, skeleton, "npc/walking", 1.0), 0.0);
    EXPECT_EQ(NpcStride::measure(player, skeleton, "npc/absent", 1.0), 0.0);
    NpcStride::ensure("essai|1.000", player, skeleton, 1.0);
    EXPECT_EQ(NpcStride::speed("essai|1.000", "walking"), 1.35);
    EXPECT_EQ(NpcStride::speed("essai|1.000", "fleeing"), 3.0);
}

TEST_F(BodyView, TheClipLibraryScalesHipKeysToTheRigAndTakesReplacedClips) {
    NPCBase& npc = walker();
    const engine::Skeleton3D& rig = *npc.skeleton;
    const int hips = rig.find_bone("mixamorig_Hips");
    ASSERT_GE(hips, 0);
    const auto meta = engine::io::read_json(std::string(BRUMALINE_DATA_DIR) + "/" + std::string(NpcClipLibrary::META), "test");
    ASSERT_TRUE(meta);
    const double made_on = (*meta)["clips"]["walking_m"]["source_hips_y"].get<double>();
    // A copy of the rig with its hips at 0.9 of that height.
    engine::Skeleton3D small("Skeleton3D");
    for (int b = 0; b < rig.bone_count(); ++b) {
        engine::BonePose rest = rig.bone_rest(b);
        if (b == hips) rest.position *= static_cast<float>(0.9 * made_on / rig.bone_global_rest(hips).origin.y);
        small.add_bone(rig.bone_name(b), rig.bone_parent(b), rest);
    }
    const auto full = NpcClipLibrary::for_skeleton("m", rig, "Skeleton3D");
    const auto scaled = NpcClipLibrary::for_skeleton("m", small, "Skeleton3D");
    ASSERT_TRUE(full && scaled);
    ASSERT_NE(full, scaled);
    const auto a = full->animation("walking");
    const auto b = scaled->animation("walking");
    const double ratio_full = rig.bone_global_rest(hips).origin.y / made_on;
    const int ta = a->find_track("Skeleton3D:mixamorig_Hips", engine::anim::TrackType::position);
    const int tb = b->find_track("Skeleton3D:mixamorig_Hips", engine::anim::TrackType::position);
    ASSERT_GE(ta, 0);
    ASSERT_GE(tb, 0);
    for (int k = 0; k < a->key_count(ta); ++k) {
        const glm::vec3 unscaled = a->vector_key(ta, k) / static_cast<float>(ratio_full);
        EXPECT_NEAR(b->vector_key(tb, k).y, unscaled.y * 0.9f, 1e-4f) << k;
    }
    // The same rig again: the same library.
    EXPECT_EQ(NpcClipLibrary::for_skeleton("m", small, "Skeleton3D"), scaled);
    // The demo data plays the "m" clips for the set "f".
    const auto f = NpcClipLibrary::for_skeleton("f", rig, "Skeleton3D");
    ASSERT_TRUE(f);
    for (const std::string_view clip : NpcClipLibrary::CLIPS) EXPECT_TRUE(f->animation(clip)) << clip;
}

}  // namespace
}  // namespace game
