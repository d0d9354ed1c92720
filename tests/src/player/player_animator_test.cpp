// The on-foot blend tree: gait values by ground speed, the clip tools (cycles, slices, jump
// marks), the natural speed measured from the planted foot, and the tree on a real body.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/anim/animation.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/animation_tree.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/player/player.h"
#include "src/player/player_animator.h"
#include "src/player/player_pose.h"

namespace {

using engine::anim::Animation;
using engine::anim::AnimationLibrary;
using engine::anim::AnimationPlayer;
using engine::anim::LoopMode;
using engine::anim::TrackType;
using game::Gait;
using game::GaitSpeeds;
using game::Player;
using game::PlayerAnimator;

constexpr float PI = 3.14159265f;

TEST(PlayerAnimator, GaitForASpeed) {
    const GaitSpeeds no_sprint{1.8, 1.0, 3.2, 0.7, false, 3.2, 0.7};
    const GaitSpeeds sprint{1.8, 1.0, 3.2, 0.7, true, 5.0, 0.6};
    struct Case {
        const char* name;
        const GaitSpeeds* speeds;
        double v;
        Gait want;
    };
    const Case cases[] = {
        {"standing: idle only, slowest cadence", &no_sprint, 0.0, {0.0, 0.55, 0.0}},
        {"0.6 of the walk: fully moving, walk only", &no_sprint, 1.08, {0.0, 1.08 / 1.8, 1.0}},
        {"the natural walk: one cycle per walk length", &no_sprint, 1.8, {0.0, 1.0, 1.0}},
        {"half way to the run", &no_sprint, 2.5, {0.5, 2.5 / (0.5 * 1.8 + 0.5 * 3.2 * 0.7), 1.0}},
        {"the natural run", &no_sprint, 3.2, {1.0, 1.0 / 0.7, 1.0}},
        {"7.5 m/s without a sprint: capped at 1.8 runs", &no_sprint, 7.5, {1.0, 1.8 / 0.7, 1.0}},
        {"with a sprint the run sits at 0.5", &sprint, 3.2, {0.5, 1.0 / 0.7, 1.0}},
        {"half way to the sprint", &sprint, 4.1, {0.75, 4.1 / (0.5 * 3.2 * 0.7 + 0.5 * 5.0 * 0.6), 1.0}},
        {"beyond the sprint: capped at 1.8 sprints", &sprint, 12.0, {1.0, 1.8 / 0.6, 1.0}},
        {"a slow shuffle eases in", &no_sprint, 0.54, {0.0, 0.55, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Gait g = PlayerAnimator::gait_for(c.v, *c.speeds);
        EXPECT_NEAR(g.blend, c.want.blend, 1e-9);
        EXPECT_NEAR(g.cadence, c.want.cadence, 1e-9);
        EXPECT_NEAR(g.move, c.want.move, 1e-9);
    }
}

// A clip of one hips position track and one rotation track, keyed at `times`; plus a method
// track and an empty scale track that slices and cycles leave out or keep empty.
std::shared_ptr<Animation> keyed(double length, const std::vector<double>& times) {
    auto clip = std::make_shared<Animation>(length, LoopMode::linear);
    const int hips = clip->add_track(TrackType::position, "Skeleton3D:mixamorig_Hips");
    const int arm = clip->add_track(TrackType::rotation, "Skeleton3D:mixamorig_LeftArm");
    clip->add_track(TrackType::scale, "Skeleton3D:mixamorig_Head");
    const int calls = clip->add_track(TrackType::method, ".");
    for (double t : times) {
        clip->insert_position_key(hips, t, {0.0f, static_cast<float>(t), 0.0f});
        clip->insert_rotation_key(arm, t, glm::angleAxis(static_cast<float>(t), glm::vec3(0, 0, 1)));
    }
    clip->insert_method_key(calls, 0.1, {"_on_foot_contact", nlohmann::ordered_json::array({0})});
    return clip;
}

TEST(PlayerAnimator, SliceKeepsTheValueTracksBetweenInterpolatedEnds) {
    const auto source = keyed(1.0, {0.0, 0.25, 0.5, 0.75, 1.0});
    struct Case {
        const char* name;
        double from, to;
        double length;
        std::vector<double> key_times;
        float first_y, last_y;
    };
    const Case cases[] = {
        {"between keys", 0.1, 0.6, 0.5, {0.0, 0.15, 0.4, 0.5}, 0.1f, 0.6f},
        {"on keys: the inner keys only", 0.25, 0.75, 0.5, {0.0, 0.25, 0.5}, 0.25f, 0.75f},
        {"a key within 1 ms of an end is left to the end key", 0.2495, 0.5005, 0.251, {0.0, 0.251}, 0.2495f, 0.5005f},
        {"a held pose lasts at least 0.02 s", 0.5, 0.5, 0.02, {0.0, 0.02}, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = PlayerAnimator::slice(*source, c.from, c.to);
        EXPECT_NEAR(s->length(), c.length, 1e-9);
        EXPECT_EQ(s->loop_mode(), LoopMode::none);
        ASSERT_EQ(s->track_count(), 3);  // the method track is left out
        const int hips = s->find_track("Skeleton3D:mixamorig_Hips", TrackType::position);
        ASSERT_GE(hips, 0);
        ASSERT_EQ(s->key_count(hips), static_cast<int>(c.key_times.size()));
        for (size_t k = 0; k < c.key_times.size(); ++k) EXPECT_NEAR(s->key_time(hips, static_cast<int>(k)), c.key_times[k], 1e-9);
        EXPECT_NEAR(s->vector_key(hips, 0).y, c.first_y, 1e-5f);
        EXPECT_NEAR(s->vector_key(hips, s->key_count(hips) - 1).y, c.last_y, 1e-5f);
        const int arm = s->find_track("Skeleton3D:mixamorig_LeftArm", TrackType::rotation);
        EXPECT_NEAR(glm::angle(s->rotation_key(arm, 0)), c.from, 1e-4);
        // A track without keys stays empty.
        EXPECT_EQ(s->key_count(s->find_track("Skeleton3D:mixamorig_Head", TrackType::scale)), 0);
    }
}

TEST(PlayerAnimator, NormalizedCycleStartsAtTheShiftAndLastsOneUnit) {
    // A 0.8 s loop whose last key repeats the first.
    const auto source = keyed(0.8, {0.0, 0.2, 0.4, 0.6, 0.8});
    const auto cycle = PlayerAnimator::normalized_cycle(*source, 0.2, 1.0);
    EXPECT_EQ(cycle->length(), 1.0);
    EXPECT_EQ(cycle->loop_mode(), LoopMode::linear);
    EXPECT_EQ(cycle->track_count(), 3);
    const int hips = cycle->find_track("Skeleton3D:mixamorig_Hips", TrackType::position);
    // The key at the shift comes first; the source's end key is dropped, not doubled.
    ASSERT_EQ(cycle->key_count(hips), 4);
    const float want_y[] = {0.2f, 0.4f, 0.6f, 0.0f};
    const double want_t[] = {0.0, 0.25, 0.5, 0.75};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(cycle->key_time(hips, k), want_t[k], 1e-9);
        EXPECT_NEAR(cycle->vector_key(hips, k).y, want_y[k], 1e-6f);
    }
}

// A jump whose hips height follows `height` at every 1/120 of a 1 s clip.
std::shared_ptr<Animation> jump_clip(const std::function<float(double)>& height, const char* path) {
    auto clip = std::make_shared<Animation>(1.0, LoopMode::linear);
    const int t = clip->add_track(TrackType::position, path);
    for (int i = 0; i <= 120; ++i) clip->insert_position_key(t, i / 120.0, {0.0f, height(i / 120.0), 0.0f});
    return clip;
}

TEST(PlayerAnimator, JumpMarks) {
    struct Case {
        const char* name;
        std::function<float(double)> height;
        const char* path;
        double low1, apex, low2;
    };
    const auto crouch_jump_crouch = [](double t) {
        return static_cast<float>(1.0 - 0.3 * std::exp(-std::pow((t - 0.2) / 0.05, 2)) +
                                  0.5 * std::exp(-std::pow((t - 0.5) / 0.08, 2)) -
                                  0.4 * std::exp(-std::pow((t - 0.8) / 0.05, 2)));
    };
    const Case cases[] = {
        {"crouch, leap, crouch", crouch_jump_crouch, "Skeleton3D:mixamorig_Hips", 0.2, 0.5, 0.8},
        {"highest at the start: the first low is the start", [](double t) { return static_cast<float>(1.0 - t); },
         "Skeleton3D:mixamorig_Hips", 0.0, 0.0, 1.0},
        {"a flat top gives its first sample", [](double t) { return t < 0.3 ? 0.8f : (t < 0.6 ? 1.2f : 0.9f); },
         "Skeleton3D:mixamorig_Hips", 0.0, 0.3, 0.6},
        {"no hips track: fixed shares", crouch_jump_crouch, "Skeleton3D:mixamorig_Spine", 0.25, 0.5, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const game::JumpMarks m = PlayerAnimator::jump_marks(*jump_clip(c.height, c.path));
        EXPECT_NEAR(m.first_low, c.low1, 1e-9);
        EXPECT_NEAR(m.apex, c.apex, 1e-9);
        EXPECT_NEAR(m.second_low, c.low2, 1e-9);
    }
}

TEST(PlayerAnimator, PlantedFootSpeed) {
    // 49 samples of a 1 s cycle: the lower foot slides toward -z at 1.5 m/s while the raised one
    // swings the other way.
    std::vector<glm::vec3> left;
    std::vector<glm::vec3> right;
    for (int i = 0; i <= 48; ++i) {
        const double t = i / 48.0;
        const bool left_down = t < 0.5;
        const float stance = static_cast<float>(left_down ? t : t - 0.5);
        const glm::vec3 planted(0.0f, 0.0f, 0.375f - 1.5f * stance);
        const glm::vec3 swing(0.0f, 0.1f, -0.375f + 1.5f * stance);
        left.push_back(left_down ? planted : swing);
        right.push_back(left_down ? swing : planted);
    }
    EXPECT_NEAR(PlayerAnimator::planted_foot_speed(left, right, 1.0), 1.5, 1e-4);
    // Feet that stand still tell nothing.
    const std::vector<glm::vec3> still(49, glm::vec3(0.0f));
    EXPECT_EQ(PlayerAnimator::planted_foot_speed(still, still, 1.0), 0.0);
}

// --- the tree on a body

// Hips 1 m up; each thigh holds its foot 1 m below it.
std::unique_ptr<engine::Node3D> rig() {
    auto model = std::make_unique<engine::Node3D>("Model");
    auto* sk = model->emplace_child<engine::Skeleton3D>("Skeleton3D");
    const int h = sk->add_bone("mixamorig_Hips", -1, {.position = {0, 1.0f, 0}});
    for (const char* side : {"Left", "Right"}) {
        const std::string s = std::string("mixamorig_") + side;
        const int up = sk->add_bone(s + "UpLeg", h, {.position = {side[0] == 'L' ? -0.1f : 0.1f, 0, 0}});
        sk->add_bone(s + "Foot", up, {.position = {0, -1.0f, 0}});
    }
    sk->add_bone("mixamorig_LeftArm", h, {.position = {-0.2f, 0.5f, 0}});
    return model;
}

// A gait of `length` s: each thigh sweeps from -`swing` to +`swing` rad while its foot is down
// (it slides back toward -z), then swings forward shortened (raised).
std::shared_ptr<Animation> gait(double length, float swing) {
    auto clip = std::make_shared<Animation>(length);
    const int hips = clip->add_track(TrackType::position, "Skeleton3D:mixamorig_Hips");
    clip->insert_position_key(hips, 0.0, {0, 1.0f, 0});
    for (int f = 0; f < 2; ++f) {
        const std::string s = f == 0 ? "Left" : "Right";
        const int rot = clip->add_track(TrackType::rotation, "Skeleton3D:mixamorig_" + s + "UpLeg");
        const int scl = clip->add_track(TrackType::scale, "Skeleton3D:mixamorig_" + s + "UpLeg");
        for (int k = 0; k <= 60; ++k) {
            const double u = std::fmod(k / 60.0 + (f == 0 ? 0.0 : 0.5), 1.0);
            const bool down = u < 0.5;
            const float a = down ? swing * static_cast<float>(4.0 * u - 1.0) : swing * static_cast<float>(3.0 - 4.0 * u);
            clip->insert_rotation_key(rot, k / 60.0 * length, glm::angleAxis(a, glm::vec3(1, 0, 0)));
            clip->insert_scale_key(scl, k / 60.0 * length, glm::vec3(down ? 1.0f : 0.8f));
        }
    }
    return clip;
}

std::shared_ptr<Animation> hips_at(float y) {
    auto clip = std::make_shared<Animation>(1.0);
    const int t = clip->add_track(TrackType::position, "Skeleton3D:mixamorig_Hips");
    clip->insert_position_key(t, 0.0, {0, y, 0});
    clip->insert_position_key(t, 1.0, {0, y, 0});
    return clip;
}

std::unique_ptr<engine::Node3D> clip_file(const std::string& name, std::shared_ptr<Animation> clip) {
    auto scene = rig();
    auto* player = scene->emplace_child<AnimationPlayer>("AnimationPlayer");
    auto lib = std::make_shared<AnimationLibrary>();
    lib->add_animation(name, std::move(clip));
    player->add_animation_library("", lib);
    return scene;
}

using Files = std::map<std::string, std::function<std::shared_ptr<Animation>()>, std::less<>>;

Files base_files() {
    Files f;
    f["idle"] = [] { return hips_at(1.0f); };
    f["walk"] = [] { return gait(1.0, 0.3f); };
    f["run"] = [] { return gait(0.7, 0.5f); };
    f["jump"] = [] {
        return jump_clip([](double t) { return static_cast<float>(1.0 - 0.2 * std::sin(PI * t * 2.0)); },
                         "Skeleton3D:mixamorig_Hips");
    };
    return f;
}

struct Body {
    engine::SceneTree tree;
    Player* player = nullptr;
    [[nodiscard]] PlayerAnimator* animator() const { return player->animator(); }
};

std::unique_ptr<Body> body(Files files) {
    auto b = std::make_unique<Body>();
    auto player = std::make_unique<Player>();
    game::PlayerModelSource s;
    s.character = [] { return rig(); };
    s.clip_file = [files = std::move(files)](std::string_view file) -> std::unique_ptr<engine::Node3D> {
        const std::string name(file.substr(0, file.find('.')));
        const auto it = files.find(name);
        return it == files.end() ? nullptr : clip_file(name, it->second());
    };
    player->set_model_source(std::move(s));
    b->player = b->tree.root()->add(std::move(player));
    return b;
}

TEST(PlayerAnimator, SetUpMeasuresTheGaitsAndAddsItsClips) {
    const auto b = body(base_files());
    PlayerAnimator* a = b->animator();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->built());
    // The planted foot of the walk covers 2 sin(0.3) m in half a second.
    EXPECT_NEAR(a->natural("walk"), 4.0 * std::sin(0.3), 0.08);
    EXPECT_NEAR(a->natural("run"), 4.0 * std::sin(0.5) / 0.7, 0.15);
    EXPECT_EQ(a->cycle_time("run"), 0.7);
    const AnimationPlayer& anim = *b->player->anim_player();
    for (const char* c : {"walk_cycle", "run_cycle", "jump_start", "jump_air", "jump_land"}) {
        EXPECT_TRUE(anim.has_animation(std::string("mixamo/") + c)) << c;
    }
    EXPECT_FALSE(anim.has_animation("mixamo/sprint_cycle"));
    EXPECT_EQ(anim.animation("mixamo/jump_air")->loop_mode(), LoopMode::linear);
    EXPECT_EQ(anim.animation("mixamo/walk_cycle")->length(), 1.0);
}

TEST(PlayerAnimator, NoTreeWithoutTheBaseClips) {
    Files f = base_files();
    f.erase("jump");
    const auto b = body(std::move(f));
    EXPECT_EQ(b->animator(), nullptr);
    // Requests go to the animation player.
    b->player->play_animation("walk");
    EXPECT_EQ(b->player->anim_player()->current_animation(), "mixamo/walk");
}

TEST(PlayerAnimator, OnFootRequestsEngageTheTreeOthersReleaseIt) {
    const auto b = body(base_files());
    Player& p = *b->player;
    PlayerAnimator& a = *b->animator();
    // The body starts falling: its request for the air clip handed the character to the tree.
    EXPECT_TRUE(a.engaged());
    EXPECT_TRUE(a.tree_node()->is_active());
    EXPECT_FALSE(p.anim_player()->is_playing());
    // An explicit blend time always goes to the animation player.
    p.play_animation("walk", false, 0.3);
    EXPECT_FALSE(a.engaged());
    EXPECT_FALSE(a.tree_node()->is_active());
    EXPECT_EQ(p.anim_player()->current_animation(), "mixamo/walk");
    // A clip of the tree without a blend time engages it again, leaving the player alone.
    p.play_animation("walk");
    EXPECT_TRUE(a.engaged());
    EXPECT_FALSE(p.anim_player()->is_playing());
    EXPECT_EQ(p.current_anim, "mixamo/idle");
    // Clips outside the tree release it.
    p.play_animation("swim");
    EXPECT_FALSE(a.engaged());
}

TEST(PlayerAnimator, PlayingListsWhatWeighs) {
    const auto b = body(base_files());
    Player& p = *b->player;
    PlayerAnimator& a = *b->animator();
    ASSERT_TRUE(a.engaged());
    EXPECT_EQ(a.playing(), std::vector<std::string>{"mixamo/idle"});
    const double vw = a.natural("walk");
    const double vr = a.natural("run");
    struct Case {
        double speed;
        bool airborne;
        std::vector<std::string> want;
        const char* current;
    };
    const Case cases[] = {
        {vw, false, {"mixamo/walk"}, "mixamo/walk"},
        {vw + 0.6 * (vr - vw), false, {"mixamo/walk", "mixamo/run"}, "mixamo/run"},
        {vr + 1.0, false, {"mixamo/run"}, "mixamo/run"},
        {vw, true, {"mixamo/jump", "mixamo/walk"}, "mixamo/jump"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // Two seconds of frames settle the smoothed speed and the air weight.
        for (int i = 0; i < 120; ++i) a.update(1.0 / 60.0, c.speed, c.airborne);
        EXPECT_EQ(a.playing(), c.want);
        EXPECT_EQ(p.current_anim, c.current);
    }
}

TEST(PlayerAnimator, LandingCutsTheTakeOffOrPlaysTheLanding) {
    const auto b = body(base_files());
    PlayerAnimator& a = *b->animator();
    ASSERT_TRUE(a.engaged());
    a.jump();
    b->tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(a.action_playing());
    EXPECT_EQ(a.playing().front(), "mixamo/jump_start");
    // A soft landing fades the take-off out.
    a.land(0.0);
    for (int i = 0; i < 9; ++i) b->tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(a.action_playing());
    // A hard one plays the landing.
    a.land(1.0);
    b->tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(a.action_playing());
    EXPECT_EQ(a.playing().front(), "mixamo/jump_land");
    // An unknown clip is refused.
    EXPECT_FALSE(a.play_action("danse"));
}

TEST(PlayerAnimator, TheBodyDriveBendsThePoseLayer) {
    const auto b = body(base_files());
    Player& p = *b->player;
    game::PlayerPose* pose = p.pose();
    ASSERT_NE(pose, nullptr);
    ASSERT_TRUE(b->animator()->engaged());
    p.threat_from = {0.0f, 0.0f, -5.0f};
    p.threat = 1.0f;
    p._dip_amount = 0.1f;
    p._dip_time = 0.0f;
    for (int i = 0; i < 10; ++i) b->tree.iteration(1.0 / 60.0);
    const auto& hand = pose->target(game::Limb::left_hand);
    ASSERT_TRUE(hand.has_value());
    EXPECT_NEAR(hand->weight, 0.8f, 1e-3f);
    EXPECT_GT(pose->dip, 0.0f);
    // The threat gone, the hands come down and their targets go.
    p.threat = 0.0f;
    for (int i = 0; i < 30; ++i) b->tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(pose->target(game::Limb::left_hand).has_value());
    EXPECT_FALSE(pose->target(game::Limb::right_hand).has_value());
}

}  // namespace

namespace {

using game::BodyDrive;
using game::DriveInput;

// `seconds` of frames at 60 Hz.
void run(BodyDrive& d, Player& p, const DriveInput& in, double seconds) {
    const int frames = static_cast<int>(std::lround(seconds * 60.0));
    for (int i = 0; i < frames; ++i) d.step(p, in, 1.0 / 60.0);
}

TEST(BodyDrive, HandsComeUpTowardAThreatAndDropWhenItPasses) {
    Player p;
    BodyDrive d;
    DriveInput in;
    // A car 5 m ahead of a body at the origin facing -z.
    p.threat_from = {0.0f, 0.0f, -5.0f};
    p.threat = 1.0f;
    // Up within about 0.12 s.
    run(d, p, in, BodyDrive::FLINCH_IN + 1.0 / 60.0);
    EXPECT_NEAR(d.flinch(), 1.0f, 1e-4f);
    EXPECT_NEAR(d.pose().left_hand.weight, 0.8f, 1e-4f);
    // The hands reach out toward the car, in front of the chest.
    EXPECT_NEAR(d.pose().left_hand.pos.z, -0.38f, 1e-4f);
    EXPECT_NEAR(d.pose().right_hand.pos.x, 0.2f, 1e-4f);
    p.threat = 0.0f;
    run(d, p, in, BodyDrive::FLINCH_OUT / 2.0);
    EXPECT_NEAR(d.flinch(), 0.5f, 0.03f);
    EXPECT_GT(d.pose().left_hand.weight, 0.3f);
    run(d, p, in, BodyDrive::FLINCH_OUT / 2.0 + 1.0 / 60.0);
    EXPECT_EQ(d.pose().left_hand.weight, 0.0f);
    EXPECT_EQ(d.pose().right_hand.weight, 0.0f);
}

TEST(BodyDrive, DipLeanAndEffort) {
    struct Case {
        const char* name;
        glm::vec3 velocity;  // m/s, held
        double seconds;
        float dip;       // m
        float lean_x;    // rad, settled forward lean
        float exertion;
    };
    const Case cases[] = {
        // A 0.1 m landing dip goes down over 0.07 s...
        {"landing, going down", {0, 0, 0}, 4.0 / 60.0, 0.1f * (4.0f / 60.0f) / 0.07f, 0.0f, 0.0f},
        // ...and back to e^-1 of it 0.13 s later.
        {"landing, recovering", {0, 0, 0}, 0.2, 0.1f * std::exp(-1.0f), 0.0f, 0.0f},
        // At a steady sprint the lean settles at 0.12 and the effort builds by 1/12 a second.
        {"sprinting", {0, 0, -7.5f}, 2.4, 0.0f, 0.12f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        BodyDrive d;
        DriveInput in;
        in.velocity = c.velocity;
        p._dip_amount = c.velocity == glm::vec3(0.0f) ? 0.1f : 0.0f;
        p._dip_time = 0.0f;
        run(d, p, in, c.seconds);
        EXPECT_NEAR(d.pose().dip, c.dip, 2e-3f);
        if (c.lean_x > 0.0f) {
            EXPECT_NEAR(d.pose().lean.x, c.lean_x, 2e-3f);
        }
        EXPECT_NEAR(p.exertion, c.exertion, 1e-3f);
    }
}

TEST(BodyDrive, TurningAndPedestriansLeanAside) {
    struct Case {
        const char* name;
        float turn_rate;  // rad/s, to the left
        int brush_side;
        float side_lean, twist;  // rad, settled
    };
    const Case cases[] = {
        // 4 m/s turning left at 2 rad/s leans 0.096 rad to the left (negative roll).
        {"turning left", 2.0f, 0, -0.096f, 0.0f},
        {"turning hard right: capped", -10.0f, 0, 0.22f, 0.0f},
        {"a pedestrian on the right", 0.0f, 1, -0.08f, -0.32f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.brush_side = c.brush_side;
        BodyDrive d;
        DriveInput in;
        in.velocity = {0.0f, 0.0f, -4.0f};
        for (int i = 0; i < 120; ++i) {
            in.yaw = c.turn_rate * static_cast<float>(i) / 60.0f;
            d.step(p, in, 1.0 / 60.0);
        }
        EXPECT_NEAR(d.pose().lean.y, c.side_lean, 2e-3f);
        EXPECT_NEAR(d.pose().twist, c.twist, 2e-3f);
    }
}

}  // namespace
