// The scripted water states in a small world: the hoist out of the water and the climb of a
// quay ladder, started directly, with their timings, end points and signals.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/character_body.h"
#include "engine/scene3d/spring_arm3d.h"
#include "src/player/burst_particles.h"
#include "src/player/ladder_effects.h"
#include "src/player/ladder_pose.h"
#include "src/player/ladder_state.h"
#include "src/player/player.h"
#include "src/player/player_ladder.h"
#include "src/player/player_state_machine.h"
#include "src/audio/footstep_audio.h"
#include "src/player/swim_exit_state.h"
#include "src/player/swimming_state.h"
#include "src/player/water_guide_view.h"
#include "src/player/swim_motion.h"
#include "tests/src/player/player_fixture.h"

namespace {

using engine::input::Input;
using game::Player;
using game::PlayerLadder;
using game::QuayAccess;
using test_support::PlayerWorld;

// A quay whose top is the fixture's floor (height 0) along x, the water to the south (+z).
QuayAccess ladder_at_origin(double level) {
    // The kind keeps its default here; tests that want a bank copy this access and set kind to
    // BANK. The normal points from the quay to the water, so a negative z is inland in the checks
    // below.
    QuayAccess l;
    l.point = {0.0, 0.0, 0.0};
    l.normal = {0.0, 0.0, 1.0};
    l.top = 0.0;
    l.level = level;
    return l;
}

// Counts the ticks until the player leaves the state. The limit keeps a state that never ends from
// hanging the test, so callers pass one well above the expected time. At 60 ticks a second, n /
// 60.0 is the time spent in seconds.
int ticks_in(PlayerWorld& w, std::string_view state, int limit) {
    int n = 0;
    while (w.player().get_current_state() == state && n < limit) {
        w.ticks(1);
        ++n;
    }
    return n;
}

// Runs a planned hoist from start to end. The plan and the start position are set before the state
// is entered, because the approach and climb times are read straight after the change, with no
// tick in between.
TEST(SwimExitState, HoistsOverAnEdgeInTheExpectedTimeAndStandsOnTheQuay) {
    PlayerWorld w;
    Player& p = w.spawn();
    game::QuayEdge edge;
    edge.level = -0.8;
    edge.top = 0.0;
    edge.point = {0.0, 0.0, 0.0};
    edge.normal = {0.0, 0.0, 1.0};
    game::SwimExitPlan plan = game::SwimMotion::plan_exit(p.swim_poses, edge);
    ASSERT_EQ(plan.kind, game::SwimExitPlan::Kind::HOIST);
    p.set_global_position({0.0f, -2.0f, 2.0f});
    p.swim_exit_plan = plan;
    p.change_state("SwimExit");
    // The cast gives null if entering the state has already led to another one, and the assert
    // then stops the test before the pointer is used.
    const auto* state = dynamic_cast<const game::SwimExitState*>(p.state_machine()->current_state());
    ASSERT_NE(state, nullptr);
    EXPECT_NEAR(state->approach_time(), 1.92, 1e-6);
    EXPECT_NEAR(state->climb_time(), 0.57 / 1.1, 1e-6);
    // The collision mask is empty for as long as the scripted move carries the body. It has to be
    // FOOT_MASK again at the end, or the player would go on without his normal collisions.
    EXPECT_EQ(p.body()->mask(), 0u);
    const int n = ticks_in(w, "SwimExit", 600);
    // Approach, climb and a last 1.2 s: 1.92 + 0.52 + 1.2 = 3.64 s, about 218 ticks. The tolerance
    // of 0.1 s is 6 ticks.
    EXPECT_NEAR(n / 60.0, 1.92 + 0.57 / 1.1 + 1.2, 0.1);
    EXPECT_EQ(p.get_current_state(), "Idle");
    EXPECT_EQ(p.body()->mask(), Player::FOOT_MASK);
    EXPECT_FLOAT_EQ(p.model_pitch, 0.0f);
    // Leaving the state uses up the plan. One left behind would be taken up by the next entry,
    // which without a plan has to wade as in the next test.
    EXPECT_TRUE(p.swim_exit_plan.empty());
    EXPECT_NEAR(p.global_position().z, -0.45f, 0.05f);
    EXPECT_NEAR(p.global_position().y, 0.0f, 0.05f);
}

// With no plan set the state falls back to WADE: 1.4 s, or 84 ticks, on the spot. Only x and z are
// held to the start position; the height is not checked.
TEST(SwimExitState, WithoutAPlanWadesOutWhereThePlayerIs) {
    PlayerWorld w;
    Player& p = w.spawn({3.0f, 0.0f, 4.0f});
    p.change_state("SwimExit");
    const auto* state = dynamic_cast<const game::SwimExitState*>(p.state_machine()->current_state());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->phase(), game::SwimExitState::Phase::WADE);
    const int n = ticks_in(w, "SwimExit", 600);
    EXPECT_NEAR(n / 60.0, 1.4, 0.05);
    EXPECT_NEAR(p.global_position().x, 3.0f, 0.01f);
    EXPECT_NEAR(p.global_position().z, 4.0f, 0.01f);
}

// Tallies of the ladder's signals over a climb.
struct Climb {
    int rungs = 0;
    int crossings = 0;
    // Holds the direction of the latest crossing only, so it is read together with the crossings
    // count.
    bool left_water = false;
    int grabs = 0;
    int started = 0;
    int finished = 0;
};

// The lambdas keep a reference to the tally, so it must stay alive for as long as the ladder can
// emit. Connect before start(), which emits climb_started before it returns.
void listen(PlayerLadder& ladder, Climb& c) {
    ladder.rung_stepped.connect([&c](double) { ++c.rungs; });
    ladder.surface_crossed.connect([&c](glm::vec3, bool leaving) {
        ++c.crossings;
        c.left_water = leaving;
    });
    ladder.grabbed.connect([&c](const QuayAccess&, bool) { ++c.grabs; });
    ladder.climb_started.connect([&c](const QuayAccess&, bool) { ++c.started; });
    ladder.climb_finished.connect([&c](const QuayAccess&, bool) { ++c.finished; });
}

// A whole climb, from the reach to the step onto the quay. The player starts 0.5 m to the side and
// 1.5 m out, so the reach has to bring him to the ladder before any rung counts.
TEST(LadderState, ClimbsOutOfTheWaterOverTheTopOntoTheQuay) {
    PlayerWorld w;
    Player& p = w.spawn();
    PlayerLadder& ladder = *p.ladder();
    const QuayAccess l = ladder_at_origin(-3.0);
    ladder.use_accesses({l});
    Climb c;
    listen(ladder, c);
    p.set_global_position({0.5f, -4.0f, 1.5f});
    ladder.start(l, true);
    ASSERT_EQ(p.get_current_state(), "Ladder");
    EXPECT_TRUE(ladder.plan);
    EXPECT_EQ(c.started, 1);
    const auto* state = dynamic_cast<const game::LadderState*>(p.state_machine()->current_state());
    ASSERT_NE(state, nullptr);
    // Set on entry, before the body has moved: the feet take hold 1.15 m under the water level, at
    // -4.15.
    EXPECT_NEAR(state->feet_y(), -3.0 - 1.15, 1e-9);
    w.ticks(60);  // the reach, then still without input
    EXPECT_EQ(c.grabs, 1);
    const glm::vec3 held = p.global_position();
    EXPECT_NEAR(held.z, 0.64f, 1e-4f);
    w.ticks(30);
    // Compared exactly, not within a tolerance: without input the held position must not drift at
    // all in half a second.
    EXPECT_EQ(p.global_position(), held);
    // A push of 0.3 climbs at the full speed.
    Input::action_press("move_forward", 0.3f);
    w.ticks(60);
    // One second at full speed gives 0.95 m. Were the speed scaled by the push of 0.3, the rise
    // would be about 0.29 m and fail here.
    EXPECT_NEAR(p.global_position().y - held.y, 0.95f, 0.02f);
    const int n = ticks_in(w, "Ladder", 900);
    // Input is reached through static calls and does not belong to the world, so a press is paired
    // with a release rather than left held.
    Input::action_release("move_forward");
    EXPECT_LT(n, 900);
    EXPECT_EQ(p.get_current_state(), "Idle");
    EXPECT_FALSE(ladder.plan);
    EXPECT_EQ(c.finished, 1);
    EXPECT_EQ(c.crossings, 1);
    EXPECT_TRUE(c.left_water);
    // From rung 13 (feet 4.15 m under the top) to rung 1 (0.45 m under it).
    EXPECT_EQ(c.rungs, 12);
    EXPECT_EQ(p.body()->mask(), Player::FOOT_MASK);
    EXPECT_NEAR(p.global_position().z, -0.6f, 0.05f);
    // The climb ends with a push inland, against the normal, so the player leaves the edge moving
    // onto the quay.
    EXPECT_NEAR(p.velocity().z, -1.2f, 0.3f);
}

// The two ways off the ladder other than the top. Both have to leave the player with a normal
// state, and the first also has to clear the plan and restore the mask.
TEST(LadderState, PushingDownAtTheBottomSwimsAndJumpLetsGo) {
    PlayerWorld w;
    Player& p = w.spawn();
    PlayerLadder& ladder = *p.ladder();
    const QuayAccess l = ladder_at_origin(-3.0);
    ladder.use_accesses({l});
    p.set_global_position({0.0f, -4.0f, 1.0f});
    ladder.start(l, true);
    w.ticks(60);
    Input::action_press("move_back");
    w.ticks(2);
    Input::action_release("move_back");
    EXPECT_EQ(p.get_current_state(), "Swimming");
    EXPECT_FALSE(ladder.plan);
    EXPECT_EQ(p.body()->mask(), Player::FOOT_MASK);

    // Starts again from wherever the swim left the player; the 60 ticks cover the new reach, so
    // the jump comes while he is holding on.
    ladder.start(l, true);
    w.ticks(60);
    // The jump is sent as an event, unlike the climb keys, which are held through Input. The push
    // is along the normal, out over the water.
    p.handle_input(engine::input::InputEvent::action_event("jump", true, 1.0f));
    w.ticks(1);
    EXPECT_EQ(p.get_current_state(), "Fall");
    EXPECT_NEAR(p.velocity().z, 1.5f, 0.2f);
}

// The state gives way to Idle within change_state() itself, as no tick is run, and the mask must
// not stay cleared by the aborted entry.
TEST(LadderState, EnteredWithoutALadderGoesToIdle) {
    PlayerWorld w;
    Player& p = w.spawn();
    p.change_state("Ladder");
    EXPECT_EQ(p.get_current_state(), "Idle");
    EXPECT_EQ(p.body()->mask(), Player::FOOT_MASK);
}

TEST(PlayerLadder, PromptsWithinReachOfTheFootOrTheTop) {
    PlayerWorld w;
    Player& p = w.spawn();
    PlayerLadder& ladder = *p.ladder();
    ladder.use_accesses({ladder_at_origin(-3.0)});
    // On the quay, 0.5 m inland of the point is the top: 1.29 m off prompts, 1.31 m does not.
    const struct {
        glm::vec3 at;
        bool near;
    } walks[] = {{{1.29f, 0.0f, -0.5f}, true}, {{1.31f, 0.0f, -0.5f}, false}};
    for (const auto& c : walks) {
        // Both points have the z of the top's reference point, -0.5, so the distance is x alone
        // and the limit lies between 1.29 and 1.31 m.
        p.set_global_position(c.at);
        w.ticks(2);
        ASSERT_EQ(p.get_current_state(), "Idle");
        const auto near = ladder.find_near();
        EXPECT_EQ(near.has_value(), c.near) << c.at.x;
        if (near) {
            EXPECT_EQ(near->action, PlayerLadder::DOWN);
        }
    }
    p.set_global_position({0.0f, 0.0f, -0.5f});
    w.ticks(20);
    EXPECT_EQ(ladder.hint(), PlayerLadder::HINT_DOWN);
}

// The same call has two outcomes by distance along the wall: at 1.1 m from the ladder it starts
// the climb at once and returns true, at 1.2 m it returns false. The bank at 30 m is too far to
// matter.
TEST(PlayerLadder, TooHighWallClimbsANearLadderOrArmsTheGuide) {
    PlayerWorld w;
    Player& p = w.spawn();
    PlayerLadder& ladder = *p.ladder();
    QuayAccess bank = ladder_at_origin(-3.0);
    bank.kind = QuayAccess::Kind::BANK;
    bank.point = {30.0, 0.0, 0.0};
    ladder.use_accesses({ladder_at_origin(-3.0), bank});
    game::QuayEdge edge;
    edge.point = {1.2, 0.0, 0.0};
    // Not swimming: no guide is kept.
    EXPECT_FALSE(ladder.wall_too_high(edge));
    EXPECT_FALSE(ladder.guide);
    edge.point = {1.1, 0.0, 0.0};
    EXPECT_TRUE(ladder.wall_too_high(edge));
    EXPECT_EQ(p.get_current_state(), "Ladder");
}

// Rungs lie 0.30 m apart, the first 0.15 m under the top. At -0.33 the limb still holds the rung
// at -0.15; at -0.39 it is midway, at -0.30; at -0.45 it has reached the next, which it still
// holds at -0.60.
TEST(LadderPose, LimbsHoldTheirRungThenSlideToTheNext) {
    const struct {
        double y, rung;
    } cases[] = {{-0.15, -0.15}, {-0.33, -0.15}, {-0.39, -0.30}, {-0.45, -0.45}, {-0.60, -0.45}};
    for (const auto& c : cases) EXPECT_NEAR(game::LadderPose::rung_for(c.y, 0.0), c.rung, 1e-9) << c.y;
    // Hands stay under the hoops' top.
    for (const game::LimbTarget& t : game::LadderPose::targets(0.0, 0.0, 0.0)) {
        if (!t.foot) {
            EXPECT_LE(t.point.y, 0.88f + 1e-5f) << t.limb;
        }
    }
}

}  // namespace

namespace {

// The guide from the moment a wall proves too high until it lapses, with guide_changed counted
// along the way.
TEST(PlayerLadder, GuideNamesTheNearestAccessWhileSwimmingThenLapses) {
    PlayerWorld w;
    Player& p = w.spawn();
    PlayerLadder& ladder = *p.ladder();
    QuayAccess bank = ladder_at_origin(-3.0);
    bank.kind = QuayAccess::Kind::BANK;
    bank.point = {0.0, 0.0, 30.0};
    QuayAccess far_ladder = ladder_at_origin(-3.0);
    far_ladder.point = {40.0, 0.0, 0.0};
    ladder.use_accesses({far_ladder, bank});
    int changes = 0;
    ladder.guide_changed.connect([&changes](const std::optional<game::NearAccess>&) { ++changes; });
    p.change_state("Swimming");
    game::QuayEdge edge;
    edge.point = {0.0, 0.0, -5.0};
    // False means that no climb began, not that nothing happened: the guide is set by this very
    // call. From the edge at z = -5 the bank is 35 m away and the ladder about 40.3 m, so the bank
    // is named.
    EXPECT_FALSE(ladder.wall_too_high(edge));
    ASSERT_TRUE(ladder.guide);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ladder.guide->access.kind, QuayAccess::Kind::BANK);
    const std::string hint = ladder.hint();
    // rfind() from position 0 tests for a prefix, which leaves the distance at the end of the text
    // free.
    EXPECT_EQ(hint.rfind("Mur trop haut : berge à ", 0), 0u) << hint;
    // The guide outlives the wall by GUIDE_TIME less the first quarter second.
    w.ticks(static_cast<int>((PlayerLadder::GUIDE_TIME - 0.5) * 60));
    EXPECT_TRUE(ladder.guide);
    // This brings the wait to GUIDE_TIME + 0.5 s, so the two checks bracket the lapse by half a
    // second on each side.
    w.ticks(60);
    EXPECT_FALSE(ladder.guide);
    // One change when the guide was set and one when it lapsed; the ticks between them must not
    // emit.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ladder.hint(), "");
}

// The splash is decided on entry from the falling speed, so the velocity is set before the change
// of state and no tick is run. The threshold lies above 2.0 and at or below 2.5 m/s.
TEST(SwimmingState, AFastFallSplashesAndASlowOneDoesNot) {
    const struct {
        float fall;
        bool splash;
    } cases[] = {{2.0f, false}, {2.5f, true}, {14.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fall);
        // A new world for each case, since a Splash node left under the root by one case would be
        // found by the next.
        PlayerWorld w;
        Player& p = w.spawn();
        p.set_velocity({0.0f, -c.fall, 0.0f});
        p.change_state("Swimming");
        EXPECT_EQ(w.tree().root()->find_child("Splash") != nullptr, c.splash);
        const game::FootstepAudio* steps = p.footstep_audio();
        EXPECT_EQ(steps->last_surface() == "water", c.splash);
        if (c.splash) {
            EXPECT_FLOAT_EQ(steps->last_intensity(), game::SwimMotion::splash_strength(c.fall));
        }
    }
}

TEST(SwimmingState, TreadsWaterUprightAtFirstThenSettlesTilted) {
    PlayerWorld w;
    Player& p = w.spawn();
    p.change_state("Swimming");
    EXPECT_FLOAT_EQ(p.model_pitch, 0.0f);
    // Ten seconds, enough for both the tilt and the height to come to rest.
    w.ticks(600);
    const auto* swim = dynamic_cast<const game::SwimmingState*>(p.state_machine()->current_state());
    ASSERT_NE(swim, nullptr);
    EXPECT_NEAR(swim->body_angle(), game::SwimMotion::ANGLE_TREAD, 0.01f);
    // Without water under it the level is the Loire's: the neck settles 0.08 m over it.
    const double rest = game::SwimMotion::swim_origin_y(3.0, p.swim_poses, swim->body_angle());
    EXPECT_NEAR(p.global_position().y, rest, 0.02);
    // Leaving the state must level the model at once; a tilt left over would carry into the walk.
    p.change_state("Idle");
    EXPECT_FLOAT_EQ(p.model_pitch, 0.0f);
    EXPECT_FLOAT_EQ(p.model_roll, 0.0f);
}

}  // namespace

namespace {

// The loudness is linear, -26 dB plus 14 dB times the strength, with the strength held to 0 to 1.
// So 0.55 gives -26 + 7.7 = -18.3, while 2.0 counts as 1 and gives -12, and -1.0 counts as 0 and
// gives -26.
TEST(LadderEffects, ClankLoudnessAndSound) {
    const struct {
        float strength, db;
    } cases[] = {{0.9f, -13.4f}, {0.55f, -18.3f}, {0.25f, -22.5f}, {2.0f, -12.0f}, {-1.0f, -26.0f}};
    for (const auto& c : cases) EXPECT_NEAR(game::LadderEffects::clank_volume_db(c.strength), c.db, 1e-4f) << c.strength;
    const std::vector<std::int16_t> s = game::LadderEffects::clank_samples();
    ASSERT_EQ(s.size(), 2425u);
    EXPECT_EQ(s[0], 0);  // the attack starts from silence
    int peak = 0;
    for (const std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // The peak has to be strong yet stay under the 16-bit limit of 32767, so that the sound does
    // not clip.
    EXPECT_GT(peak, 20000);
    EXPECT_LE(peak, 30000);
    EXPECT_LT(std::abs(static_cast<int>(s.back())), 400);  // decayed by the end
}

// Follows the effects through one climb. They are attached before start(), so that the grab is
// among the clanks they count.
TEST(LadderEffects, ClimbSwingsTheCameraSplashesAtTheWaterLineAndDrips) {
    PlayerWorld w;
    Player& p = w.spawn();
    PlayerLadder& ladder = *p.ladder();
    const QuayAccess l = ladder_at_origin(-3.0);
    ladder.use_accesses({l});
    game::LadderEffects* fx = game::LadderEffects::attach(ladder);
    p.set_global_position({0.0f, -4.0f, 1.0f});
    ladder.start(l, true);
    w.ticks(60);
    EXPECT_NEAR(p.camera_yaw(), game::LadderEffects::CAMERA_YAW, 1e-4f);
    EXPECT_NEAR(p.spring_arm()->settings().length, game::LadderEffects::CAMERA_ARM, 1e-4f);
    EXPECT_GE(fx->clanks(), 1);  // the grab
    bool crossed = false;
    ladder.surface_crossed.connect([&crossed](glm::vec3, bool) { crossed = true; });
    Input::action_press("move_forward");
    // One tick at a time, to stop on the very tick of the crossing: the drip time below is counted
    // from there.
    for (int i = 0; i < 300 && !crossed; ++i) w.ticks(1);
    ASSERT_TRUE(crossed);
    // Out of the water: a splash at the line, and the body drips for DRIP_TIME.
    EXPECT_NE(w.tree().root()->find_child("Splash"), nullptr);
    ASSERT_NE(fx->drips(), nullptr);
    EXPECT_TRUE(fx->drips()->emitting());
    // The cast drops any fraction of a tick, and the 2 extra ticks take the wait past the end of
    // the dripping.
    w.ticks(static_cast<int>(game::LadderEffects::DRIP_TIME * 60) + 2);
    EXPECT_FALSE(fx->drips()->emitting());
    (void)ticks_in(w, "Ladder", 900);
    Input::action_release("move_forward");
    // The same ladder and water level as in the full climb above, so 12 rungs and 1 grab make 13.
    EXPECT_GE(fx->clanks(), 13);  // the grab and each rung
    // A second for the camera to swing back to its usual yaw and arm length after the climb.
    w.ticks(60);
    EXPECT_NEAR(p.camera_yaw(), 0.0f, 1e-4f);
    EXPECT_NEAR(p.spring_arm()->settings().length, Player::ARM_LENGTH, 1e-4f);
}

}  // namespace

namespace {

TEST(SwimmingState, LookingUpNeverTakesTheCameraUnderTheSurface) {
    PlayerWorld w;
    Player& p = w.spawn();
    p.change_state("Swimming");
    w.ticks(300);
    for (float pitch : {0.0f, 0.4f, 0.8f, 1.2f}) {
        p.set_camera_pitch(pitch);
        w.ticks(1);
        // Arm length and pitch are both read back after the tick, so the check holds whether the
        // state shortens the arm or limits the look.
        const float length = p.spring_arm()->settings().length;
        const float end = p.camera_pivot()->global_position().y - length * std::sin(p.camera_pitch() + Player::ARM_PITCH);
        EXPECT_GE(end, 3.0f + game::SwimMotion::CAMERA_MIN_ABOVE - 1e-3f) << pitch;
        // A look that keeps the camera high enough is left alone.
        if (pitch == 0.0f) {
            EXPECT_FLOAT_EQ(p.camera_pitch(), 0.0f);
        }
    }
}

}  // namespace

namespace {

// The arrow follows the guide: hidden at first, shown as soon as the wall sets the guide, without
// a tick, and hidden again once the player is out of the water.
TEST(WaterGuideView, HoversOverTheGuidedAccessWhileTheGuideHoldsIt) {
    PlayerWorld w;
    Player& p = w.spawn();
    PlayerLadder& ladder = *p.ladder();
    QuayAccess far_ladder = ladder_at_origin(-3.0);
    far_ladder.point = {20.0, 0.0, 0.0};
    ladder.use_accesses({far_ladder});
    game::WaterGuideView* view = game::WaterGuideView::attach(ladder);
    EXPECT_FALSE(view->is_visible());
    p.change_state("Swimming");
    game::QuayEdge edge;
    edge.point = {0.0, 0.0, -5.0};
    (void)ladder.wall_too_high(edge);
    EXPECT_TRUE(view->is_visible_in_tree());
    w.ticks(30);  // the player drifts; the arrow stays over the ladder
    const glm::vec3 at = view->global_position();
    EXPECT_NEAR(at.x, 20.0f, 1e-3f);
    EXPECT_NEAR(at.z, 0.0f, 1e-3f);
    // The height is held only to within 0.19 m, while x and z must match the ladder to a
    // millimetre.
    EXPECT_NEAR(at.y, game::WaterGuideView::HEIGHT, 0.19f);
    p.change_state("Idle");
    w.ticks(20);
    EXPECT_FALSE(view->is_visible());
}

}  // namespace
