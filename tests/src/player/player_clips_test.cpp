// The player's clip library built from clip files: travel removed, first clip of a file only,
// grounding, foot-contact calls, and the contact times themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/anim/animation.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/player/player.h"
#include "src/player/player_clips.h"

namespace {

using engine::anim::Animation;
using engine::anim::AnimationLibrary;
using engine::anim::AnimationPlayer;
using engine::anim::LoopMode;
using engine::anim::TrackType;
using game::Player;
using game::PlayerClips;

constexpr float PI = 3.14159265f;

// A leg rig: hips `hips` m up, thighs, shins and feet; the feet rest 0.9 m below the hips.
std::unique_ptr<engine::Node3D> rig(float hips = 1.0f) {
    auto model = std::make_unique<engine::Node3D>("Model");
    auto* sk = model->emplace_child<engine::Skeleton3D>("Skeleton3D");
    // Parents are added first because each child needs its parent's index. With the hips at 1.0
    // the feet rest at 1.0 - 0.05 - 0.45 - 0.4 = 0.1 m, and with 0.9 they rest at 0.
    const int h = sk->add_bone("mixamorig_Hips", -1, {.position = {0, hips, 0}});
    for (const char* side : {"Left", "Right"}) {
        const float x = std::string(side) == "Left" ? -0.1f : 0.1f;
        const std::string s = std::string("mixamorig_") + side;
        const int up = sk->add_bone(s + "UpLeg", h, {.position = {x, -0.05f, 0}});
        const int leg = sk->add_bone(s + "Leg", up, {.position = {0, -0.45f, 0}});
        sk->add_bone(s + "Foot", leg, {.position = {0, -0.4f, 0}});
    }
    sk->add_bone("mixamorig_LeftArm", h, {.position = {-0.2f, 0.5f, 0}});
    return model;
}

// A gait: the hips travel 1.2 m forward while each thigh swings forward once (lifting its foot
// by `lift` radians of swing), the feet half a cycle apart.
std::shared_ptr<Animation> gait(float swing, float hips = 1.0f) {
    auto clip = std::make_shared<Animation>(1.0);
    const int t_hips = clip->add_track(TrackType::position, "Skeleton3D:mixamorig_Hips");
    const int t_left = clip->add_track(TrackType::rotation, "Skeleton3D:mixamorig_LeftUpLeg");
    const int t_right = clip->add_track(TrackType::rotation, "Skeleton3D:mixamorig_RightUpLeg");
    const int t_arm = clip->add_track(TrackType::rotation, "Skeleton3D:mixamorig_LeftArm");
    // Thirty-one keys, both ends included, so the last one falls exactly on the clip's length of 1
    // s.
    for (int k = 0; k <= 30; ++k) {
        const double t = k / 30.0;
        // The small x offset and the z travel are there to be removed: the library test expects
        // both to be exactly 0 afterwards while y stays.
        clip->insert_position_key(t_hips, t, {0.01f, hips, -1.2f * static_cast<float>(t)});
        // Clamping the sine at 0 lets the left thigh swing in the first half of the cycle and the
        // right one in the second, with peaks at 0.25 s and 0.75 s. The foot hangs 0.85 m below
        // the thigh joint, so a swing of 0.8 rad lifts it 0.85 * (1 - cos 0.8), about 0.26 m.
        const float a = swing * std::max(0.0f, std::sin(2.0f * PI * static_cast<float>(t)));
        const float b = swing * std::max(0.0f, -std::sin(2.0f * PI * static_cast<float>(t)));
        clip->insert_rotation_key(t_left, t, glm::angleAxis(a, glm::vec3(1, 0, 0)));
        clip->insert_rotation_key(t_right, t, glm::angleAxis(b, glm::vec3(1, 0, 0)));
        clip->insert_rotation_key(t_arm, t, glm::angleAxis(1.2f, glm::vec3(0, 0, 1)));
    }
    return clip;
}

// Standing still with the hips `hips` m up.
std::shared_ptr<Animation> standing(float hips) {
    auto clip = std::make_shared<Animation>(1.0);
    const int t = clip->add_track(TrackType::position, "Skeleton3D:mixamorig_Hips");
    clip->insert_position_key(t, 0.0, {0, hips, 0});
    clip->insert_position_key(t, 1.0, {0, hips, 0});
    return clip;
}

// A clip file: the rig and an animation player holding the clips, in order.
std::unique_ptr<engine::Node3D> clip_file(std::vector<std::pair<std::string, std::shared_ptr<Animation>>> clips,
                                          float hips = 1.0f) {
    auto scene = rig(hips);
    auto* player = scene->emplace_child<AnimationPlayer>("AnimationPlayer");
    // Track paths start at "Skeleton3D", a sibling of the animation player, so they must be
    // resolved from their common parent.
    player->set_root_node("..");
    auto lib = std::make_shared<AnimationLibrary>();
    for (auto& [name, clip] : clips) lib->add_animation(name, clip);
    player->add_animation_library("", lib);
    return scene;
}

using Files = std::map<std::string, std::function<std::unique_ptr<engine::Node3D>()>, std::less<>>;

// The four base gait files and an idle standing `idle_drop` m lower than the rest pose.
Files base_files(float idle_drop, float swing = 0.8f) {
    Files f;
    // The factories run after this function has returned, so they capture `idle_drop` and `swing`
    // by value.
    f["idle.fbx"] = [=] { return clip_file({{"idle", standing(1.0f - idle_drop)}}); };
    // The second clip would give itself away if it were taken: its hips stand at 0.5 m and it has
    // a single track. Its name also sorts before "walk", so choosing by alphabetical order would
    // pick it.
    f["walk.fbx"] = [=] { return clip_file({{"walk", gait(swing)}, {"other", standing(0.5f)}}); };
    f["run.fbx"] = [=] { return clip_file({{"run", gait(swing)}}); };
    f["jump.fbx"] = [] { return clip_file({{"jump", standing(1.0f)}}); };
    return f;
}

game::PlayerModelSource source(Files files) {
    game::PlayerModelSource s;
    s.character = [] { return rig(); };
    // A file that is not in the map gives null, which is how a test leaves a clip out. Each call
    // builds a new scene with new clips, so changes made to one player's clips cannot reach
    // another's. Looking up by string_view without making a string relies on the map's transparent
    // std::less<>.
    s.clip_file = [files = std::move(files)](std::string_view file) -> std::unique_ptr<engine::Node3D> {
        const auto it = files.find(file);
        return it == files.end() ? nullptr : it->second();
    };
    return s;
}

// The tree owns the player, and `player` is only a borrowed pointer that must not be used once
// this struct is gone.
struct Built {
    engine::SceneTree tree;
    Player* player = nullptr;
    [[nodiscard]] std::shared_ptr<Animation> clip(std::string_view name) const {
        return player->anim_player()->animation(std::string("mixamo/") + std::string(name));
    }
};

std::unique_ptr<Built> build(Files files) {
    auto b = std::make_unique<Built>();
    auto player = std::make_unique<Player>();
    // The source is set before the player joins the tree. The tests find the clips loaded as soon
    // as build() returns, without running a tick.
    player->set_model_source(source(std::move(files)));
    b->player = b->tree.root()->add(std::move(player));
    return b;
}

int method_keys(const Animation& clip) {
    int n = 0;
    for (int t = 0; t < clip.track_count(); ++t) {
        // Counts the keys of every method track, whichever method they call, so an expected 2
        // means one contact for each foot and no other call in the clip.
        if (clip.track_type(t) == TrackType::method) n += clip.key_count(t);
    }
    return n;
}

TEST(PlayerClips, LibraryFromTheClipFiles) {
    const auto b = build(base_files(0.0f));
    Player& p = *b->player;
    ASSERT_TRUE(p.animations_loaded);
    ASSERT_NE(p.skeleton(), nullptr);
    // Every base clip under "mixamo"; the optional ones are absent without their files.
    for (const char* name : {"idle", "walk", "run", "jump"}) EXPECT_NE(b->clip(name), nullptr) << name;
    EXPECT_EQ(b->clip("sprint"), nullptr);
    // The hips of the walk play in place, at their height, and the clip loops.
    const auto walk = b->clip("walk");
    const int hips = walk->find_track("Skeleton3D:mixamorig_Hips", TrackType::position);
    ASSERT_GE(hips, 0);
    // The idle stands at the rest height here, so grounding adds nothing and y must still be the
    // 1.0 m that gait() wrote.
    for (int k = 0; k < walk->key_count(hips); ++k) {
        const glm::vec3 v = walk->vector_key(hips, k);
        ASSERT_EQ(v.x, 0.0f);
        ASSERT_EQ(v.z, 0.0f);
        ASSERT_FLOAT_EQ(v.y, 1.0f);
    }
    EXPECT_EQ(walk->loop_mode(), LoopMode::linear);
    // A file of two clips gives its first: the walk, not the standing one.
    EXPECT_GT(walk->track_count(), 1);
    // Each foot of each gait gets its contact call.
    EXPECT_EQ(method_keys(*walk), 2);
    EXPECT_EQ(method_keys(*b->clip("run")), 2);
    EXPECT_TRUE(p.footsteps_from_animation);
}

TEST(PlayerClips, CleaningKeepsTheLimbsWhereTheyHang) {
    // Clip files may key every bone's offset; only travel goes, not the offsets of still bones.
    auto clip = std::make_shared<Animation>(1.0);
    const int hips = clip->add_track(TrackType::position, "Skeleton3D:mixamorig_Hips");
    // The arm's offset has the same value in all its keys, so its position track is dropped and
    // the bone keeps its rest offset. Had the track been kept with x zeroed, the arm would have
    // moved 0.2 m towards the middle of the body.
    const int arm = clip->add_track(TrackType::position, "Skeleton3D:mixamorig_LeftArm");
    const int leg = clip->add_track(TrackType::position, "Skeleton3D:mixamorig_LeftUpLeg");
    const int turn = clip->add_track(TrackType::rotation, "Skeleton3D:mixamorig_LeftArm");
    for (int k = 0; k <= 2; ++k) {
        const double t = k / 2.0;
        clip->insert_position_key(hips, t, {0.0f, 1.0f, -0.6f * static_cast<float>(k)});
        clip->insert_position_key(arm, t, {-0.2f, 0.5f, 0.0f});
        // Only z changes, from 0 to 0.04 m, but that makes it a moving track: it is kept and loses
        // its constant x of -0.1 as well, leaving (0, -0.05, 0).
        clip->insert_position_key(leg, t, {-0.1f, -0.05f, 0.02f * static_cast<float>(k)});
        clip->insert_rotation_key(turn, t, glm::angleAxis(0.3f * static_cast<float>(k), glm::vec3(1, 0, 0)));
    }
    const auto clean = PlayerClips::clean_copy(*clip, false);
    EXPECT_LT(clean->find_track("Skeleton3D:mixamorig_LeftArm", TrackType::position), 0);
    EXPECT_GE(clean->find_track("Skeleton3D:mixamorig_LeftArm", TrackType::rotation), 0);
    const int h = clean->find_track("Skeleton3D:mixamorig_Hips", TrackType::position);
    const int l = clean->find_track("Skeleton3D:mixamorig_LeftUpLeg", TrackType::position);
    ASSERT_GE(h, 0);
    ASSERT_GE(l, 0);
    // Moving tracks still lose their x and z, the hips even when they stand still.
    EXPECT_EQ(clean->vector_key(h, 2), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(clean->vector_key(l, 2), glm::vec3(0.0f, -0.05f, 0.0f));
    // A single key cannot move, so on any other bone this track would be dropped as still. The
    // hips are the exception, because their height must survive.
    auto standing_hips = std::make_shared<Animation>(1.0);
    const int s = standing_hips->add_track(TrackType::position, "Skeleton3D:mixamorig_Hips");
    standing_hips->insert_position_key(s, 0.0, {0.01f, 1.0f, 0.02f});
    const auto still = PlayerClips::clean_copy(*standing_hips, false);
    ASSERT_GE(still->find_track("Skeleton3D:mixamorig_Hips", TrackType::position), 0);
    EXPECT_EQ(still->vector_key(0, 0), glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST(PlayerClips, GroundingRaisesEveryClipOnlyBeyondFiveMillimetres) {
    struct Case {
        float idle_drop;  // m the idle stands below the rest pose
        float raised;     // m every clip's hips go up
    };
    // A drop of 3 mm is under the limit, so the idle stays at 0.997 m. A drop of 20 mm raises all
    // clips by the same 0.02 m: the idle goes from 0.98 to 1.0 m and the jump, which was not low
    // itself, from 1.0 to 1.02 m.
    for (const Case c : {Case{0.003f, 0.0f}, Case{0.02f, 0.02f}}) {
        SCOPED_TRACE(c.idle_drop);
        const auto b = build(base_files(c.idle_drop));
        const auto jump = b->clip("jump");
        const int hips = jump->find_track("Skeleton3D:mixamorig_Hips", TrackType::position);
        EXPECT_NEAR(jump->vector_key(hips, 0).y, 1.0f + c.raised, 1e-4f);
        const auto idle = b->clip("idle");
        // The track index found in the jump also fits the idle, since both come from standing(),
        // where the hips track is the first.
        EXPECT_NEAR(idle->vector_key(hips, 0).y, 1.0f - c.idle_drop + c.raised, 1e-4f);
    }
}

TEST(PlayerClips, FeetThatHardlyMoveGiveTimedFootstepsInstead) {
    // A swing of 0.01 rad lifts the foot by about 0.04 mm, far below the 2 cm a foot must vary to
    // have contacts. No calls are put in the gaits, and the flag tells the player to time its
    // footsteps another way.
    const auto b = build(base_files(0.0f, 0.01f));
    EXPECT_EQ(method_keys(*b->clip("walk")), 0);
    EXPECT_FALSE(b->player->footsteps_from_animation);
}

TEST(PlayerClips, AMissingBaseClipIsWarnedAndLeftOut) {
    Files f = base_files(0.0f);
    f.erase("jump.fbx");
    f["sprint.fbx"] = [] { return clip_file({{"sprint", gait(0.8f)}}); };
    f["step_up.fbx"] = [] { return clip_file({{"step_up", standing(1.0f)}}); };
    const auto b = build(std::move(f));
    EXPECT_EQ(b->clip("jump"), nullptr);
    ASSERT_NE(b->clip("sprint"), nullptr);
    EXPECT_EQ(method_keys(*b->clip("sprint")), 2);
    // A step up plays once, unlike the walk, which loops.
    EXPECT_EQ(b->clip("step_up")->loop_mode(), LoopMode::none);
}

TEST(PlayerClips, AskingAgainDoesNotRestartUnlessForced) {
    const auto b = build(base_files(0.0f));
    Player& p = *b->player;
    AnimationPlayer& anim = *p.anim_player();
    // With a blend time the request goes to the animation player, not to the blend tree.
    constexpr double BLEND = PlayerClips::DEFAULT_BLEND;
    p.play_animation("walk", false, BLEND);
    EXPECT_EQ(p.current_anim, "mixamo/walk");
    anim.advance(0.4);
    // The clip is 0.4 s in by now, so a restart would show as a position of 0. The forced call
    // below does exactly that.
    p.play_animation("walk", false, BLEND);
    EXPECT_NEAR(anim.current_animation_position(), 0.4, 1e-6);
    p.play_animation("walk", true, BLEND);
    EXPECT_NEAR(anim.current_animation_position(), 0.0, 1e-6);
    EXPECT_EQ(p.playing_animations(), std::vector<std::string>{"mixamo/walk"});
    // An unknown clip changes nothing.
    p.play_animation("danse", false, BLEND);
    EXPECT_EQ(p.current_anim, "mixamo/walk");
}

TEST(PlayerClips, TracksOfMissingBonesGoAndHipsFollowTheTargetsHeight) {
    auto clip = gait(0.5f, 0.9f);
    // No bone of the rig has this name, so this is the one track the first remap must remove,
    // taking the count from 5 to 4.
    clip->add_track(TrackType::rotation, "Skeleton3D:mixamorig_Tail");
    auto target = rig(1.0f);
    auto source = rig(0.9f);
    auto* sk = dynamic_cast<engine::Skeleton3D*>(target->find_child("Skeleton3D"));
    const int before = clip->track_count();
    PlayerClips::remap_skeleton_tracks(*clip, "Skeleton3D", *sk);
    EXPECT_EQ(clip->track_count(), before - 1);
    EXPECT_EQ(clip->find_track("Skeleton3D:mixamorig_Tail", TrackType::rotation), -1);
    // The second call gives a different skeleton path, and the remaining tracks are renamed to it.
    // The hips are therefore looked up under the new path from here on.
    PlayerClips::remap_skeleton_tracks(*clip, "Armature/Skeleton3D", *sk);
    const int hips = clip->find_track("Armature/Skeleton3D:mixamorig_Hips", TrackType::position);
    ASSERT_GE(hips, 0);
    // The ratio is the target's hips height over the source's, 1.0 / 0.9 or about 1.11, which
    // brings the clip's 0.9 m hips up to 1.0 m. Without a source skeleton it is 1, which leaves
    // heights as they are.
    const double ratio = PlayerClips::hips_height_ratio(dynamic_cast<engine::Skeleton3D*>(source->find_child("Skeleton3D")), sk);
    EXPECT_NEAR(ratio, 1.0 / 0.9, 1e-6);
    EXPECT_EQ(PlayerClips::hips_height_ratio(nullptr, sk), 1.0);
    PlayerClips::scale_hips_height(*clip, ratio);
    EXPECT_NEAR(clip->vector_key(hips, 0).y, 1.0f, 1e-5f);
}

TEST(PlayerClips, FootContactTimes) {
    // One foot over a cycle of 10 samples 0.1 s apart.
    struct Case {
        const char* name;
        std::vector<float> heights;
        std::vector<double> times;
    };
    // A contact is the first low sample after a high one, given as its index times the sample
    // interval. In the one-step row the peak is at index 5, and 0.3 and 0.2 are still too high, so
    // 0.15 at index 8 gives 0.8 s. In the wrapping row the foot is still at 0.25 when the samples
    // end, so the search goes on at index 0. After a contact the foot must rise far enough before
    // another counts: 0.35 does, 0.25 does not.
    const Case cases[] = {
        {"fewer than three samples", {0.1f, 0.3f}, {}},
        {"a foot that varies by less than 2 cm", {0.10f, 0.11f, 0.115f, 0.11f, 0.10f}, {}},
        {"one step: the first sample down after the highest", {0.1f, 0.1f, 0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.2f, 0.15f, 0.1f},
         {0.8}},
        {"down after the end of the cycle wraps to its start", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f},
         {0.0}},
        {"two steps when the foot rises again past the re-arm level",
         {0.1f, 0.4f, 0.1f, 0.1f, 0.35f, 0.1f}, {0.2, 0.5}},
        {"a bump under the re-arm level is no second step", {0.1f, 0.4f, 0.1f, 0.1f, 0.25f, 0.1f}, {0.2}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = PlayerClips::foot_contact_times(c.heights, 0.1);
        // The sizes must match before the loop, which indexes the expected times by the result's
        // length.
        ASSERT_EQ(got.size(), c.times.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.times[i], 1e-9) << c.name;
    }
}

}  // namespace
