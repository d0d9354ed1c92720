#include <gtest/gtest.h>

#include "engine/anim/animation_tree.h"
#include "engine/anim/blend2.h"
#include "engine/anim/blend_clip.h"
#include "engine/anim/blend_one_shot.h"
#include "engine/anim/blend_space_1d.h"
#include "engine/anim/blend_time_scale.h"
#include "engine/core/scene_tree.h"
#include "tests/anim/anim_fixture.h"

using namespace engine;
using namespace engine::anim;
using anim_test::hips_at;
using anim_test::hips_ramp;
using anim_test::hips_x;
using anim_test::Rig;

namespace {

// A looping cycle whose hips x runs 0 -> 1 over its length: x tells the phase.
std::shared_ptr<Animation> phase_cycle(double length) {
    auto clip = std::make_shared<Animation>(length, LoopMode::linear);
    const int t = clip->add_track(TrackType::position, "Skeleton3D:Hips");
    clip->insert_position_key(t, 0.0, {0, 1.5f, 0});
    clip->insert_position_key(t, length, {1, 1.5f, 0});
    return clip;
}

// Rig, player and an inactive tree driving the player's clips.
struct TreeRig : Rig {
    AnimationPlayer* player = nullptr;
    AnimationTree* tree = nullptr;
    std::shared_ptr<AnimationLibrary> lib = std::make_shared<AnimationLibrary>();

    TreeRig() {
        player = model->emplace_child<AnimationPlayer>();
        player->add_animation_library("mixamo", lib);
        tree = model->emplace_child<AnimationTree>();
        tree->set_animation_player(player);
        lib->add_animation("walk", phase_cycle(1.0));
        lib->add_animation("run", phase_cycle(2.0));
        lib->add_animation("idle", hips_at(5.0f));
        lib->add_animation("hop", hips_ramp(0.5));
    }
};

}  // namespace

// Walk lasts 1 s, run 2 s. With phase sync both stay at the same fraction of their cycle
// whatever the blend, the phase moving at the pace of the weighted mean length.
TEST(BlendSpace1D, PhaseSyncKeepsCyclesOfDifferentLengthsInStep) {
    struct Case {
        double blend;
        double delta;
        int updates;
        double phase;
        float walk_weight;
    };
    const Case cases[] = {
        {0.0, 0.1, 5, 0.5, 1.0f},              // walk alone: 1 s cycle
        {1.0, 0.1, 5, 0.25, 0.0f},             // run alone: 2 s cycle
        {0.5, 0.15, 6, 0.9 / 1.5, 0.5f},       // mean length 1.5 s
        {0.25, 0.25, 6, 1.5 / 1.25 - 1.0, 0.75f},  // over a whole cycle and round again
    };
    for (const Case& c : cases) {
        TreeRig rig;
        auto* cycle = rig.tree->add_node<BlendSpace1D>("cycle");
        cycle->add_point("mixamo/walk", 0.0, "walk");
        cycle->add_point("mixamo/run", 1.0, "run");
        cycle->set_sync(true);
        cycle->set_blend_position(c.blend);
        rig.tree->set_output("cycle");
        for (int i = 0; i < c.updates; ++i) rig.tree->advance(c.delta);
        EXPECT_NEAR(cycle->phase(), c.phase, 1e-9) << "blend " << c.blend;
        EXPECT_NEAR(cycle->point_time(0), c.phase * 1.0, 1e-9) << "blend " << c.blend;
        EXPECT_NEAR(cycle->point_time(1), c.phase * 2.0, 1e-9) << "blend " << c.blend;
        EXPECT_FLOAT_EQ(cycle->point_weight(0), c.walk_weight) << "blend " << c.blend;
        EXPECT_NEAR(hips_x(rig), c.phase, 1e-5) << "blend " << c.blend;
    }
}

TEST(BlendSpace1D, WithoutSyncAClipWithoutWeightStandsStill) {
    TreeRig rig;
    auto* cycle = rig.tree->add_node<BlendSpace1D>("cycle");
    cycle->add_point("mixamo/walk", 0.0);
    cycle->add_point("mixamo/run", 1.0);
    rig.tree->set_output("cycle");
    rig.tree->advance(0.3);
    cycle->set_blend_position(1.0);
    rig.tree->advance(0.3);
    EXPECT_NEAR(cycle->point_time(0), 0.3, 1e-9);
    EXPECT_NEAR(cycle->point_time(1), 0.3, 1e-9);
}

TEST(AnimationTree, TimeScaleAndBlend2MixTheirInputs) {
    TreeRig rig;
    rig.tree->add_node<BlendClip>("idle", "mixamo/idle");
    rig.tree->add_node<BlendClip>("walk", "mixamo/walk");
    auto* cadence = rig.tree->add_node<BlendTimeScale>("cadence", 2.0);
    auto* move = rig.tree->add_node<Blend2>("move");
    EXPECT_EQ(rig.tree->add_node<Blend2>("move"), nullptr);  // name taken
    ASSERT_TRUE(rig.tree->connect("cadence", 0, "walk"));
    ASSERT_TRUE(rig.tree->connect("move", 0, "idle"));
    ASSERT_TRUE(rig.tree->connect("move", 1, "cadence"));
    EXPECT_FALSE(rig.tree->connect("move", 2, "idle"));
    EXPECT_FALSE(rig.tree->connect("move", 0, "nothing"));
    EXPECT_FALSE(rig.tree->connect("cadence", 0, "move"));  // a loop through "move"
    EXPECT_FALSE(rig.tree->connect("cadence", 0, "cadence"));
    ASSERT_TRUE(rig.tree->set_output("move"));

    move->set_amount(0.25f);
    rig.tree->advance(0.1);  // walk at twice the speed: 0.2 s into it, x 0.2
    EXPECT_NEAR(hips_x(rig), 0.75f * 5.0f + 0.25f * 0.2f, 1e-5f);
    EXPECT_NEAR(rig.tree->node_as<BlendClip>("walk")->time(), 0.2, 1e-9);
    EXPECT_EQ(rig.tree->node_as<BlendTimeScale>("walk"), nullptr);
    cadence->set_scale(0.0);
    rig.tree->advance(0.1);
    EXPECT_NEAR(rig.tree->node_as<BlendClip>("walk")->time(), 0.2, 1e-9);
}

// A one-shot of a 0.5 s clip with 0.1 s fades over a clip holding x = 5.
TEST(BlendOneShot, FadesInAndOutAroundTheShot) {
    TreeRig rig;
    rig.tree->add_node<BlendClip>("idle", "mixamo/idle");
    rig.tree->add_node<BlendClip>("action", "mixamo/hop");
    auto* shot = rig.tree->add_node<BlendOneShot>("shot", 0.1, 0.1);
    rig.tree->connect("shot", BlendOneShot::MAIN, "idle");
    rig.tree->connect("shot", BlendOneShot::SHOT, "action");
    rig.tree->set_output("shot");

    rig.tree->advance(0.05);
    EXPECT_FLOAT_EQ(shot->shot_weight(), 0.0f);
    shot->fire();
    EXPECT_TRUE(shot->is_active());
    struct Step {
        double delta;
        float weight;
        bool active;
    };
    const Step steps[] = {
        {0.05, 0.5f, true},   // fading in
        {0.1, 1.0f, true},    // 0.15 s in
        {0.2, 1.0f, true},    // 0.35 s in, 0.15 s left
        {0.1, 0.5f, true},    // 0.45 s in: judged on 0.05 s left
        {0.05, 0.0f, false},  // the end
        {0.1, 0.0f, false},
    };
    for (const Step& s : steps) {
        rig.tree->advance(s.delta);
        EXPECT_NEAR(shot->shot_weight(), s.weight, 1e-4f);
        EXPECT_EQ(shot->is_active(), s.active);
    }
    EXPECT_FLOAT_EQ(hips_x(rig), 5.0f);

    // Fired again, then faded out early over 0.1 s.
    shot->fire();
    rig.tree->advance(0.2);
    shot->fade_out_now();
    rig.tree->advance(0.05);
    EXPECT_NEAR(shot->shot_weight(), 0.5f, 1e-4f);
    rig.tree->advance(0.05);
    EXPECT_FALSE(shot->is_active());
    // Aborted at once.
    shot->fire();
    rig.tree->advance(0.2);
    shot->abort();
    rig.tree->advance(0.01);
    EXPECT_FALSE(shot->is_active());
    EXPECT_FLOAT_EQ(hips_x(rig), 5.0f);
}

TEST(AnimationTree, WritesOnlyWhileEngaged) {
    TreeRig rig;
    rig.tree->add_node<BlendClip>("idle", "mixamo/idle");
    rig.tree->set_output("idle");
    rig.player->play("mixamo/walk");
    SceneTree scene({.max_physics_steps_per_frame = 60});  // the quarter-second frame lived whole
    auto* model = rig.model.get();
    scene.root()->add_child(std::move(rig.model));
    scene.iteration(0.25);
    EXPECT_NEAR(hips_x(rig), 0.25f, 1e-5f);  // the player's walk

    // Engaged: the player is stopped and the tree poses.
    rig.player->stop();
    rig.tree->set_active(true);
    scene.iteration(0.1);
    EXPECT_FLOAT_EQ(hips_x(rig), 5.0f);

    // Released: the player plays again.
    rig.tree->set_active(false);
    rig.player->play("mixamo/walk");
    scene.iteration(0.1);
    EXPECT_NEAR(hips_x(rig), 0.1f, 1e-5f);
    (void)model;
}
