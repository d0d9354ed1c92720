#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation_call_target.h"
#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "tests/anim/anim_fixture.h"

using namespace engine;
using namespace engine::anim;
using anim_test::hips_at;
using anim_test::hips_ramp;
using anim_test::hips_x;
using anim_test::Rig;

namespace {

// A model that records the method keys it is called with.
class Caller : public Node3D, public AnimationCallTarget {
public:
    Caller() : Node3D("Model") {}
    std::vector<std::string> calls;
    void animation_call(std::string_view method, const nlohmann::ordered_json& args) override {
        calls.push_back(std::string(method) + "(" + args.dump() + ")");
    }
};

// A rig with a player under the model and the library "mixamo".
struct PlayerRig : Rig {
    AnimationPlayer* player = nullptr;
    std::shared_ptr<AnimationLibrary> lib = std::make_shared<AnimationLibrary>();

    PlayerRig() {
        player = model->emplace_child<AnimationPlayer>();
        player->add_animation_library("mixamo", lib);
        lib->add_animation("zero", hips_at(0.0f));
        lib->add_animation("one", hips_at(1.0f));
        lib->add_animation("two", hips_at(2.0f));
        lib->add_animation("ramp", hips_ramp(2.0));
    }
};

}  // namespace

TEST(AnimationPlayer, PlaysClipsByLibraryAndName) {
    PlayerRig rig;
    EXPECT_TRUE(rig.player->has_animation("mixamo/one"));
    EXPECT_FALSE(rig.player->has_animation("one"));
    EXPECT_EQ(rig.player->animation_names().front(), "mixamo/zero");

    std::vector<std::string> warnings;
    log::set_sink([&](log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    rig.player->play("mixamo/absent");
    log::clear_sink();
    EXPECT_FALSE(rig.player->is_playing());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "AnimationPlayer : animation introuvable : mixamo/absent");

    rig.player->play("mixamo/one");
    rig.player->advance(0.1);
    EXPECT_EQ(rig.player->current_animation(), "mixamo/one");
    EXPECT_FLOAT_EQ(hips_x(rig), 1.0f);
}

// Default, per-call and interrupted cross-fades: the weights each update and the pose they mix.
TEST(AnimationPlayer, CrossFadeWeights) {
    struct Step {
        const char* play;  // clip asked for before this update, or nullptr
        double blend;      // its cross-fade, s (negative: the default)
        double delta;      // s
        float hips;        // x after the update
        float current;     // weight of the current clip
        int fading;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"default blend 0.2 s",
         {{"mixamo/zero", -1, 0.1, 0.0f, 1.0f, 0},
          {"mixamo/one", -1, 0.05, 0.25f, 0.25f, 1},
          {nullptr, 0, 0.1, 0.75f, 0.75f, 1},
          {nullptr, 0, 0.1, 1.0f, 1.0f, 0}}},
        {"per-call blend overrides the default",
         {{"mixamo/zero", -1, 0.1, 0.0f, 1.0f, 0},
          {"mixamo/one", 0.5, 0.25, 0.5f, 0.5f, 1}}},
        {"zero blend cuts",
         {{"mixamo/zero", -1, 0.1, 0.0f, 1.0f, 0},
          {"mixamo/two", 0.0, 0.1, 2.0f, 1.0f, 0}}},
        {"a fade interrupted fades both old clips out together",
         {{"mixamo/zero", -1, 0.1, 0.0f, 1.0f, 0},
          {"mixamo/one", -1, 0.1, 0.5f, 0.5f, 1},
          // zero 0.5 and one 0.5 start fading; two comes in over 0.2 s.
          {"mixamo/two", -1, 0.1, 0.25f + 1.0f, 0.5f, 2}}},
    };
    for (const Case& c : cases) {
        PlayerRig rig;
        rig.player->set_default_blend_time(0.2);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.play) rig.player->play(s.play, s.blend);
            rig.player->advance(s.delta);
            EXPECT_NEAR(hips_x(rig), s.hips, 1e-4f) << c.name << ", step " << i;
            EXPECT_NEAR(rig.player->current_weight(), s.current, 1e-4f) << c.name << ", step " << i;
            EXPECT_EQ(rig.player->fading_count(), s.fading) << c.name << ", step " << i;
        }
    }
}

// A bone that only the old clip animates fades toward its rest, not toward nothing.
TEST(AnimationPlayer, ATrackMissingFromOneClipFadesToTheRest) {
    PlayerRig rig;
    auto foot_only = std::make_shared<Animation>(1.0, LoopMode::linear);
    const int t = foot_only->add_track(TrackType::position, "Skeleton3D:Foot");
    foot_only->insert_position_key(t, 0.0, {0.3f, -0.5f, 0});
    rig.lib->add_animation("foot", foot_only);
    rig.player->play("mixamo/two");
    rig.player->advance(0.1);
    rig.player->play("mixamo/foot", 0.4);
    rig.player->advance(0.1);  // a quarter in: hips 3/4 of the way from the rest (x 0) to 2
    EXPECT_NEAR(hips_x(rig), 1.5f, 1e-4f);
    EXPECT_NEAR(rig.skeleton->bone_pose(rig.bone("Foot")).position.x, 0.25f * 0.3f, 1e-4f);
}

TEST(AnimationPlayer, AskingForThePlayingClipGoesOn) {
    PlayerRig rig;
    rig.player->play("mixamo/ramp");
    rig.player->advance(0.5);
    rig.player->play("mixamo/ramp");
    rig.player->advance(0.25);
    EXPECT_NEAR(rig.player->current_animation_position(), 0.75, 1e-9);
    EXPECT_EQ(rig.player->fading_count(), 0);
    // Paused, then resumed where it was.
    rig.player->pause();
    rig.player->advance(0.5);
    EXPECT_TRUE(rig.player->current_animation().empty());
    rig.player->play();
    rig.player->advance(0.25);
    EXPECT_NEAR(rig.player->current_animation_position(), 1.0, 1e-9);
}

TEST(AnimationPlayer, SpeedScaleAndPerCallSpeedMultiply) {
    PlayerRig rig;
    rig.player->set_speed_scale(2.0);
    rig.player->play("mixamo/ramp", -1, 0.5);
    rig.player->advance(0.4);
    EXPECT_NEAR(rig.player->current_animation_position(), 0.4, 1e-9);
    EXPECT_NEAR(hips_x(rig), 0.4f, 1e-5f);
    // Backward from the end.
    rig.player->play("mixamo/zero", 0.0);
    rig.player->play("mixamo/ramp", 0.0, -1.0, true);
    rig.player->advance(0.25);
    EXPECT_NEAR(rig.player->current_animation_position(), 1.5, 1e-9);
}

TEST(AnimationPlayer, SeekWithUpdatePosesAtOnce) {
    PlayerRig rig;
    rig.player->set_default_blend_time(0.5);
    rig.player->play("mixamo/two");
    rig.player->advance(0.1);
    rig.player->play("mixamo/ramp");  // a fade starts
    rig.player->seek(1.25);
    EXPECT_FLOAT_EQ(hips_x(rig), 2.0f);  // no update: the pose waits for the next frame
    rig.player->seek(1.25, true);
    EXPECT_NEAR(hips_x(rig), 1.25f, 1e-5f);  // the clip alone, the fade dropped
    EXPECT_NEAR(rig.skeleton->bone_global_pose(rig.bone("Foot")).origin.x, 1.25f, 1e-5f);
    EXPECT_EQ(rig.player->fading_count(), 0);
    EXPECT_TRUE(rig.player->is_playing());
}

TEST(AnimationPlayer, FinishedOnceAtTheEndOfAClipThatDoesNotLoop) {
    PlayerRig rig;
    std::vector<std::string> finished;
    rig.player->animation_finished.connect([&](const std::string& name) { finished.push_back(name); });
    rig.player->play("mixamo/ramp");
    rig.player->advance(1.5);
    EXPECT_TRUE(finished.empty());
    rig.player->advance(1.0);
    rig.player->advance(1.0);
    EXPECT_EQ(finished, (std::vector<std::string>{"mixamo/ramp"}));
    EXPECT_FALSE(rig.player->is_playing());
    EXPECT_TRUE(rig.player->current_animation().empty());
    EXPECT_EQ(rig.player->assigned_animation(), "mixamo/ramp");
    EXPECT_NEAR(hips_x(rig), 2.0f, 1e-5f);  // the last pose stays
    // Played again after its end, it starts over.
    rig.player->play("mixamo/ramp");
    rig.player->advance(0.5);
    EXPECT_NEAR(hips_x(rig), 0.5f, 1e-5f);
    // Looping clips never finish.
    rig.player->play("mixamo/one", 0.0);
    for (int i = 0; i < 10; ++i) rig.player->advance(0.3);
    EXPECT_EQ(finished.size(), 1u);
}

TEST(AnimationPlayer, MethodKeysAreCalledOnceEachTimePlaybackPassesThem) {
    auto model = std::make_unique<Caller>();
    auto* player = model->emplace_child<AnimationPlayer>();
    auto clip = std::make_shared<Animation>(1.0, LoopMode::linear);
    const int t = clip->add_track(TrackType::method, ".");
    clip->insert_method_key(t, 0.0, MethodCall{"_on_foot_contact", {0}});
    clip->insert_method_key(t, 0.5, MethodCall{"_on_foot_contact", {1}});
    auto lib = std::make_shared<AnimationLibrary>();
    lib->add_animation("walk", clip);
    player->add_animation_library("", lib);

    player->play("walk");
    player->advance(0.4);  // [0, 0.4): the key at 0
    player->advance(0.4);  // [0.4, 0.8): the key at 0.5
    player->advance(0.4);  // [0.8, 1) and [0, 0.2): the key at 0 again
    player->seek(0.9, true);  // a jump calls nothing
    EXPECT_EQ(model->calls, (std::vector<std::string>{"_on_foot_contact([0])", "_on_foot_contact([1])",
                                                      "_on_foot_contact([0])"}));
}

TEST(AnimationPlayer, EditedClipsAreBoundAgain) {
    PlayerRig rig;
    std::shared_ptr<Animation> clip = rig.lib->animation("one");
    rig.player->play("mixamo/one");
    rig.player->advance(0.1);
    // Re-addressed to the foot: the hips keep their last pose, the foot moves.
    clip->set_track_path(0, "Skeleton3D:Foot");
    rig.player->advance(0.1);
    EXPECT_FLOAT_EQ(hips_x(rig), 1.0f);
    EXPECT_FLOAT_EQ(rig.skeleton->bone_pose(rig.bone("Foot")).position.x, 1.0f);
    // A track for a bone the skeleton lacks animates nothing.
    clip->set_track_path(0, "Skeleton3D:Tail");
    rig.player->advance(0.1);
    // Removed: nothing moves any more.
    clip->remove_track(0);
    rig.skeleton->reset_bone_poses();
    rig.player->advance(0.1);
    EXPECT_FLOAT_EQ(hips_x(rig), 0.0f);
}

TEST(AnimationPlayer, AnimatesPlainNodesToo) {
    auto root = std::make_unique<Node3D>("Car");
    auto* door = root->emplace_child<Node3D>("Door");
    auto* player = root->emplace_child<AnimationPlayer>();
    auto clip = std::make_shared<Animation>(1.0);
    const int t = clip->add_track(TrackType::rotation, "Door");
    clip->insert_rotation_key(t, 0.0, glm::quat(1, 0, 0, 0));
    clip->insert_rotation_key(t, 1.0, glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    auto lib = std::make_shared<AnimationLibrary>();
    lib->add_animation("open", clip);
    player->add_animation_library("", lib);
    player->play("open");
    player->advance(0.5);
    const glm::vec3 x = door->transform().basis[0];
    EXPECT_NEAR(std::atan2(-x.z, x.x), 0.5f, 1e-4f);
}
