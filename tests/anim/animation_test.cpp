/*
 * Checks animation clips away from any scene: parsing track paths, sampling and editing keys,
 * cutting and retiming whole clips, stepping a cursor through a clip and naming clips in a
 * library. The clips are keyed by hand with small round values, so each expected number can be
 * worked out from the keys. The sampling, cursor and copying tests share one ramp clip, whose last
 * key lies a second before its end; that gap is where the loop modes give different samples.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation_library.h"
#include "engine/anim/clip_cursor.h"
#include "tests/anim/anim_fixture.h"

using namespace engine::anim;

namespace {

// Hips x keyed 0 at t = 0 and 1 at t = 1, in a clip of length 2.
Animation ramp_clip(LoopMode loop) {
    Animation clip(2.0, loop);
    const int t = clip.add_track(TrackType::position, "Skeleton3D:Hips");
    clip.insert_position_key(t, 0.0, {0, 0, 0});
    clip.insert_position_key(t, 1.0, {1, 0, 0});
    return clip;
}

}  // namespace

// The colon alone separates node from bone, and slashes stay in the node part. Without a colon the
// bone is empty and the track addresses the node itself; with nothing before the colon the node
// becomes ".".
TEST(Animation, TrackPathsSplitNodeAndBone) {
    EXPECT_EQ(TrackPath::parse("Skeleton3D:mixamorig_Hips"), (TrackPath{"Skeleton3D", "mixamorig_Hips"}));
    EXPECT_EQ(TrackPath::parse("Armature/Skeleton3D:Head").node, "Armature/Skeleton3D");
    EXPECT_EQ(TrackPath::parse("Door"), (TrackPath{"Door", ""}));
    EXPECT_EQ(TrackPath::parse(":Hips"), (TrackPath{".", "Hips"}));
    EXPECT_EQ(TrackPath::parse("Skeleton3D:mixamorig_Hips").to_string(), "Skeleton3D:mixamorig_Hips");
}

// Sampling past the last key: loops blend back toward the first key over the gap to the end.
TEST(Animation, SamplingFollowsTheLoopMode) {
    struct Case {
        LoopMode loop;
        double time;
        float x;
    };
    // In the linear loop the first key counts again at 2.0, so 1.5 is halfway from x = 1 back to x
    // = 0, and 1.75 is three quarters of the way, giving 0.25. The other two modes hold the last
    // key across the gap.
    const Case cases[] = {
        {LoopMode::none, 0.5, 0.5f},  {LoopMode::none, 1.5, 1.0f},     {LoopMode::none, 2.0, 1.0f},
        {LoopMode::linear, 0.5, 0.5f}, {LoopMode::linear, 1.5, 0.5f},  {LoopMode::linear, 1.75, 0.25f},
        {LoopMode::pingpong, 1.5, 1.0f},
    };
    for (const Case& c : cases) {
        const Animation clip = ramp_clip(c.loop);
        EXPECT_NEAR(clip.sample_vector(0, c.time).x, c.x, 1e-5f) << "loop " << int(c.loop) << " t " << c.time;
    }
    // A loop keyed at its start and at its end: its start shows the first key, its end the last.
    Animation ends(1.0, LoopMode::linear);
    const int t = ends.add_track(engine::anim::TrackType::position, "Node");
    ends.insert_position_key(t, 0.0, {0.0f, 0.0f, 0.0f});
    ends.insert_position_key(t, 1.0, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(ends.sample_vector(t, 0.0).x, 0.0f);
    EXPECT_NEAR(ends.sample_vector(t, 0.5).x, 0.5f, 1e-6f);
    // A time equal to the length is not wrapped to 0 before sampling, or this would read the first
    // key.
    EXPECT_EQ(ends.sample_vector(t, 1.0).x, 1.0f);
}

// Where a cursor lands after a step, whether it ended, and the stretches it passed.
TEST(ClipCursor, AdvanceFollowsTheLoopMode) {
    struct Case {
        LoopMode loop;
        double start;
        double step;
        double time;
        bool ended;
        int spans;
    };
    // The clip lasts 2 s. From 1.5, a step of 0.7 reaches 2.2: without a loop it is clamped to
    // 2.0, a linear loop wraps it to 0.2, and ping-pong reflects it to 1.8. The looping cases pass
    // two stretches, one on each side of the wrap or turn. Stepping back from 0.2 by 0.5 gives
    // -0.3, which wraps to 1.7.
    const Case cases[] = {
        {LoopMode::none, 1.5, 0.4, 1.9, false, 1},
        {LoopMode::none, 1.5, 0.7, 2.0, true, 1},
        {LoopMode::none, 2.0, 0.5, 2.0, false, 1},  // already at the end: no second finish
        {LoopMode::linear, 1.5, 0.7, 0.2, false, 2},
        {LoopMode::linear, 0.2, -0.5, 1.7, false, 2},
        {LoopMode::pingpong, 1.5, 0.7, 1.8, false, 2},
    };
    for (const Case& c : cases) {
        const Animation clip = ramp_clip(c.loop);
        ClipCursor cursor;
        cursor.start(&clip, c.start);
        EXPECT_EQ(cursor.advance(c.step), c.ended) << "loop " << int(c.loop) << " from " << c.start;
        EXPECT_NEAR(cursor.time(), c.time, 1e-9) << "loop " << int(c.loop) << " from " << c.start;
        EXPECT_EQ(cursor.span_count(), c.spans) << "loop " << int(c.loop) << " from " << c.start;
    }
    // Ping-pong goes on backward after turning.
    const Animation clip = ramp_clip(LoopMode::pingpong);
    ClipCursor cursor;
    cursor.start(&clip, 1.5);
    cursor.advance(0.7);
    // The first step turned at the end and stopped at 1.8, so this one must subtract: 1.8 - 0.3 =
    // 1.5. A cursor that forgot its direction would reach 2.1 and reflect to 1.9.
    cursor.advance(0.3);
    EXPECT_NEAR(cursor.time(), 1.5, 1e-9);
}

// Keys go in out of order, and indices always refer to the sorted order, so an index held across
// an edit may name another key afterwards.
TEST(Animation, KeysStayInTimeOrderWhenEdited) {
    Animation clip(3.0);
    const int t = clip.add_track(TrackType::position, "Skeleton3D:Hips");
    clip.insert_position_key(t, 2.0, {2, 0, 0});
    clip.insert_position_key(t, 0.0, {0, 0, 0});
    clip.insert_position_key(t, 1.0, {1, 0, 0});
    clip.insert_position_key(t, 1.0, {5, 0, 0});  // same time: replaces
    ASSERT_EQ(clip.key_count(t), 3);
    EXPECT_EQ(clip.vector_key(t, 1).x, 5.0f);
    // Moving the first key past the others carries its value along.
    EXPECT_EQ(clip.set_key_time(t, 0, 2.5), 2);
    // The keys are now at 1.0, 2.0 and 2.5 with x = 5, 2 and 0; the 2 returned above is the moved
    // key's new index.
    EXPECT_EQ(clip.key_time(t, 0), 1.0);
    EXPECT_EQ(clip.vector_key(t, 2).x, 0.0f);
    clip.remove_key(t, 0);
    EXPECT_EQ(clip.key_count(t), 2);
    EXPECT_EQ(clip.vector_key(t, 0).x, 2.0f);
    // A key of the wrong kind is refused.
    EXPECT_EQ(clip.insert_rotation_key(t, 0.5, glm::quat(1, 0, 0, 0)), -1);
}

// Copying a track returns its index in the target, or -1 when the source has no such track.
TEST(Animation, TracksAreCopiedRemovedAndReaddressed) {
    Animation source = ramp_clip(LoopMode::none);
    const int calls = source.add_track(TrackType::method, "..");
    source.insert_method_key(calls, 0.5, MethodCall{"_on_foot_contact", {0}});

    Animation target(2.0);
    const uint32_t before = target.revision();
    EXPECT_EQ(target.copy_track(source, 0), 0);
    EXPECT_EQ(target.copy_track(source, 7), -1);
    // Only a difference is checked, not by how much the revision grows.
    EXPECT_NE(target.revision(), before);
    EXPECT_EQ(target.key_count(0), 2);
    EXPECT_EQ(target.find_track("Skeleton3D:Hips", TrackType::position), 0);
    target.set_track_path(0, "Armature/Skeleton3D:mixamorig_Hips");
    // The new path replaces the old one on the same track, so a search by the old path fails while
    // index 0 stays valid.
    EXPECT_EQ(target.find_track("Skeleton3D:Hips", TrackType::position), -1);
    EXPECT_EQ(target.track_path(0).bone, "mixamorig_Hips");

    // Later tracks move down by one: the method track was at index 1 and is read at 0 below, so
    // the index in "calls" no longer applies.
    source.remove_track(0);
    ASSERT_EQ(source.track_count(), 1);
    EXPECT_EQ(source.track_type(0), TrackType::method);
    EXPECT_EQ(source.method_key(0, 0).args[0], 0);
    // A copy is a clip of its own.
    const Animation copy = source;
    EXPECT_NE(copy.serial(), source.serial());
}

TEST(Animation, SliceKeepsTheValuesAtItsEnds) {
    Animation clip(2.0, LoopMode::linear);
    const int pos = clip.add_track(TrackType::position, "Skeleton3D:Hips");
    // Five keys half a second apart with x = 0 to 4, so x is twice the time.
    for (int k = 0; k <= 4; ++k) clip.insert_position_key(pos, k * 0.5, {float(k), 0, 0});
    const int rot = clip.add_track(TrackType::rotation, "Skeleton3D:Hips");
    clip.insert_rotation_key(rot, 0.0, glm::quat(1, 0, 0, 0));
    clip.insert_rotation_key(rot, 2.0, glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0)));
    clip.add_track(TrackType::scale, "Skeleton3D:Foot");  // no keys
    const int calls = clip.add_track(TrackType::method, "..");
    clip.insert_method_key(calls, 0.25, MethodCall{"a"});
    clip.insert_method_key(calls, 0.75, MethodCall{"b"});
    clip.insert_method_key(calls, 1.25, MethodCall{"c"});

    const Animation cut = clip.slice(0.75, 1.5);
    // The slice takes a start and an end time, not a length: 1.5 - 0.75 = 0.75. It does not
    // inherit the loop of its source.
    EXPECT_DOUBLE_EQ(cut.length(), 0.75);
    EXPECT_EQ(cut.loop_mode(), LoopMode::none);
    // Ends at the interpolated values; the key at 1.0 moved back, the one at 1.5 is the end.
    ASSERT_EQ(cut.key_count(pos), 3);
    EXPECT_NEAR(cut.vector_key(pos, 0).x, 1.5f, 1e-6f);
    EXPECT_NEAR(cut.key_time(pos, 1), 0.25, 1e-9);
    EXPECT_NEAR(cut.vector_key(pos, 2).x, 3.0f, 1e-6f);
    // The cut starts at 0.75 s of a 2 s quarter turn, which is 0.375 of the way through it.
    const float quarter = glm::angle(cut.rotation_key(rot, 0));
    EXPECT_NEAR(quarter, glm::half_pi<float>() * 0.375f, 1e-4f);
    // Index 2 is the scale track. It is kept although empty, so the indices taken from the source
    // still fit the cut.
    EXPECT_EQ(cut.key_count(2), 0);
    // Calls are not interpolated: "a" at 0.25 is dropped, "b" lies exactly on the start and is
    // kept, and "c" moves from 1.25 to 0.5.
    ASSERT_EQ(cut.key_count(calls), 2);
    EXPECT_EQ(cut.method_key(calls, 0).method, "b");
    EXPECT_NEAR(cut.key_time(calls, 1), 0.5, 1e-9);
}

TEST(Animation, RetimeAndWrappedOffsetMoveEveryKey) {
    Animation clip(2.0, LoopMode::linear);
    const int t = clip.add_track(TrackType::position, "Skeleton3D:Hips");
    clip.insert_position_key(t, 0.0, {0, 0, 0});
    clip.insert_position_key(t, 0.5, {1, 0, 0});
    clip.insert_position_key(t, 1.5, {3, 0, 0});

    Animation slower = clip;
    // The factor multiplies times, so 2.0 makes the clip twice as long, not twice as fast. Working
    // on a copy leaves the original keys for the shift below.
    slower.retime(2.0);
    EXPECT_DOUBLE_EQ(slower.length(), 4.0);
    EXPECT_DOUBLE_EQ(slower.key_time(t, 2), 3.0);
    EXPECT_NEAR(slower.sample_vector(t, 2.0).x, 2.0f, 1e-5f);  // same pose at twice the time

    // Shifting back by 0.5 s: the first key wraps to 1.5 and the keys are sorted again.
    clip.offset_keys(-0.5, true);
    ASSERT_EQ(clip.key_count(t), 3);
    EXPECT_DOUBLE_EQ(clip.key_time(t, 0), 0.0);
    EXPECT_EQ(clip.vector_key(t, 0).x, 1.0f);
    EXPECT_DOUBLE_EQ(clip.key_time(t, 2), 1.5);
    // This is the former first key: 0 - 0.5 = -0.5, plus the length of 2 gives 1.5. The key from
    // 1.5 now sits at 1.0, in the middle.
    EXPECT_EQ(clip.vector_key(t, 2).x, 0.0f);
}

TEST(AnimationLibrary, NamesAreKeptInOrderAndChecked) {
    AnimationLibrary lib;
    EXPECT_TRUE(lib.add_animation("walk", std::make_shared<Animation>()));
    EXPECT_TRUE(lib.add_animation("idle", std::make_shared<Animation>()));
    // The slash is refused in a clip name because it separates library from clip in names such as
    // "mixamo/walk".
    EXPECT_FALSE(lib.add_animation("a/b", std::make_shared<Animation>()));
    EXPECT_FALSE(lib.add_animation("run", nullptr));
    // The order is that of adding, not alphabetical.
    EXPECT_EQ(lib.animation_names(), (std::vector<std::string>{"walk", "idle"}));
    lib.rename_animation("walk", "idle");  // taken: nothing happens
    // This works only because the refused rename left "walk" under its own name.
    lib.rename_animation("walk", "marche");
    EXPECT_TRUE(lib.has_animation("marche"));
    lib.remove_animation("idle");
    // Two clips were accepted and one removed; the refused ones never counted.
    EXPECT_EQ(lib.size(), 1u);
}
