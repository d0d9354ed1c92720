/*
 * Turns the player's ground speed and airborne state into a blend of idle, walk, run, sprint and
 * jump clips, with single actions played over it. Set-up measures the gait clips, derives
 * phase-aligned cycles and jump slices from them, and only then builds the tree that names those
 * derived clips. While engaged, the tree animates in place of the plain animation player, and
 * release hands control back. Each drive step smooths speed and air weight, sets the tree's
 * weights from them, then writes the procedural lean, dip and hand targets to the pose layer. The
 * smoothed speed and air weight also decide which clip names are reported to the rest of the game.
 */
#include "src/player/player_animator.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animation.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/animation_tree.h"
#include "engine/anim/blend2.h"
#include "engine/anim/blend_clip.h"
#include "engine/anim/blend_one_shot.h"
#include "engine/anim/blend_space_1d.h"
#include "engine/anim/blend_time_scale.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/player/player.h"
#include "src/player/player_clips.h"
#include "src/player/player_pose.h"
#include "src/player/vehicle_entry.h"
#include "src/police/contracts/player_melee.h"

namespace game {

using engine::anim::Animation;
using engine::anim::AnimationLibrary;
using engine::anim::AnimationPlayer;
using engine::anim::AnimationTree;

namespace {

double smoothstep01(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Moves by at most one step and stops exactly on the target, so a large step cannot overshoot. The
// step must not be negative.
double approach(double from, double to, double step) {
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}

// The full names the body's `current_anim` takes while the tree plays; built once.
const std::string& full_name(std::string_view clip) {
    static const std::string idle = std::string(PlayerAnimator::LIB) + "idle";
    static const std::string walk = std::string(PlayerAnimator::LIB) + "walk";
    static const std::string run = std::string(PlayerAnimator::LIB) + "run";
    static const std::string jump = std::string(PlayerAnimator::LIB) + "jump";
    if (clip == "walk") return walk;
    if (clip == "run") return run;
    if (clip == "jump") return jump;
    // Whatever is not walk, run or jump reads as idle, so a new reported clip needs its own case
    // above.
    return idle;
}

void set_anim(Player& p, std::string_view clip) {
    const std::string& name = full_name(clip);
    if (p.current_anim != name) p.current_anim = name;
}

}  // namespace

PlayerAnimator::PlayerAnimator() : Node(std::string(NAME)) {}

PlayerAnimator::~PlayerAnimator() = default;

engine::anim::AnimationTree* PlayerAnimator::tree_node() const { return tree_.get(); }

// Measured ground speed of a clip, in m/s; 0 means the clip was never measured.
double PlayerAnimator::natural(std::string_view clip) const {
    const auto it = natural_.find(clip);
    return it == natural_.end() ? 0.0 : it->second;
}

double PlayerAnimator::cycle_time(std::string_view clip) const {
    const auto it = cycle_time_.find(clip);
    return it == cycle_time_.end() ? 0.0 : it->second;
}

// --- set-up

bool PlayerAnimator::setup(Player& player) {
    AnimationPlayer* anim = player.anim_player();
    engine::Skeleton3D* skeleton = player.skeleton();
    if (!anim || !skeleton) return false;
    const std::shared_ptr<AnimationLibrary> lib = anim->animation_library(PlayerClips::LIBRARY);
    if (!lib) return false;
    // All the required clips are checked before any member is written, so a refused set-up leaves
    // the animator as it was.
    for (std::string_view base : PlayerClips::TREE_ANIMS) {
        if (!lib->has_animation(base)) return false;
    }
    // Must be set before body_path, which reads the player through this reference.
    player_ = &player;
    anim_ = anim;
    const bool sprint = lib->has_animation("sprint");
    measure(*anim, *skeleton, "walk");
    measure(*anim, *skeleton, "run");
    if (sprint) measure(*anim, *skeleton, "sprint");
    speeds_.walk_speed = natural("walk");
    speeds_.walk_time = cycle_time("walk");
    speeds_.run_speed = natural("run");
    speeds_.run_time = cycle_time("run");
    speeds_.has_sprint = sprint;
    // Without a sprint clip the sprint values repeat those of the run, so the speeds are filled in
    // either way.
    speeds_.sprint_speed = sprint ? natural("sprint") : speeds_.run_speed;
    speeds_.sprint_time = sprint ? cycle_time("sprint") : speeds_.run_time;
    const std::string body = body_path(*anim);
    add_cycle(*anim, "walk", WALK_CYCLE, body);
    add_cycle(*anim, "run", RUN_CYCLE, body);
    if (sprint) add_cycle(*anim, "sprint", SPRINT_CYCLE, body);
    // The slices and cycles have to be in the library before build_tree, which refers to them by
    // name and tests for the sprint cycle.
    slice_jump(*anim);
    build_tree(*anim);
    return built_;
}

// Path from the animation root to the player, for the method track that carries the foot contacts.
// Only two layouts are known: the root is the player itself, or a direct child of it. For others
// the path is empty and add_cycle then adds no contact track.
std::string PlayerAnimator::body_path(const AnimationPlayer& anim) const {
    const engine::Node* root = anim.get_node(anim.root_node());
    const Player* body = player_.get();
    if (!root || !body) return {};
    if (root == body) return ".";
    if (root->parent() == body) return "..";
    return {};
}

void PlayerAnimator::measure(AnimationPlayer& anim, engine::Skeleton3D& skeleton, std::string_view clip) {
    const std::shared_ptr<Animation> source = anim.animation_library(PlayerClips::LIBRARY)->animation(clip);
    const double length = source->length();
    cycle_time_[std::string(clip)] = length;
    // The default goes in first, so each early return below still leaves a usable speed. Sprint
    // shares the run's default.
    natural_[std::string(clip)] = clip == "walk" ? WALK_DEFAULT : RUN_DEFAULT;
    const int left = skeleton.find_bone(PlayerClips::LEFT_FOOT);
    const int right = skeleton.find_bone(PlayerClips::RIGHT_FOOT);
    if (left < 0 || right < 0 || length <= 0.0) return;
    std::vector<glm::vec3> lp;
    std::vector<glm::vec3> rp;
    anim.play(std::string(LIB) + std::string(clip), 0.0);
    for (int i = 0; i <= SPEED_SAMPLES; ++i) {
        // The wrap brings the last sample back to the start of the clip, which closes the cycle.
        // The pose has to be applied at each seek because the bones are read straight after it.
        anim.seek(std::fmod(i * length / SPEED_SAMPLES, length), true);
        lp.push_back(skeleton.bone_global_pose(left).origin);
        rp.push_back(skeleton.bone_global_pose(right).origin);
    }
    anim.stop();
    double speed = planted_foot_speed(lp, rp, length);
    if (speed <= 0.0) return;
    // Bone poses are in skeleton space; the scale of the skeleton's z axis turns the speed into
    // world units. Outside the tree the speed stays unscaled.
    if (skeleton.is_inside_tree()) speed *= glm::length(skeleton.global_transform().basis[2]);
    natural_[std::string(clip)] = speed;
}

// Estimates how fast the body must travel for the planted foot not to slide. Each interval between
// samples gives one speed, taken from the foot that is lower at its start. Returns 0 when too
// little usable motion is found, and measure then keeps its default.
double PlayerAnimator::planted_foot_speed(std::span<const glm::vec3> left, std::span<const glm::vec3> right,
                                          double length) {
    const size_t n = std::min(left.size(), right.size());
    if (n < 2 || length <= 0.0) return 0.0;
    // n samples span n - 1 intervals: 25 samples over 1.2 s are 0.05 s apart.
    const double dt = length / static_cast<double>(n - 1);
    std::vector<double> kept;
    for (size_t i = 0; i + 1 < n; ++i) {
        // The lower foot is the planted one; it slides back as fast as the body walks.
        const std::span<const glm::vec3> foot = left[i].y <= right[i].y ? left : right;
        const double v = -(foot[i + 1].z - foot[i].z) / dt;
        // Only movement towards negative z counts; a foot that rests or swings the other way is
        // dropped.
        if (v > 0.05) kept.push_back(v);
    }
    if (kept.size() < 4) return 0.0;
    std::sort(kept.begin(), kept.end());
    // The median keeps a few stray samples from shifting the result: 1.2, 1.4, 1.5 and 3.0 give
    // 1.5, where the mean would be about 1.8.
    return kept[kept.size() / 2];
}

// Makes a copy of a gait clip that starts at the first contact of foot 0, so that walk, run and
// sprint share a phase and can be blended without the legs disagreeing.
void PlayerAnimator::add_cycle(AnimationPlayer& anim, std::string_view source_name, std::string_view target,
                               std::string_view body) {
    const std::shared_ptr<AnimationLibrary> lib = anim.animation_library(PlayerClips::LIBRARY);
    const std::shared_ptr<Animation> source = lib->animation(source_name);
    // The first contact of each foot, from the contact calls the clip set-up added.
    double contact[2] = {-1.0, -1.0};
    for (int t = 0; t < source->track_count(); ++t) {
        if (source->track_type(t) != engine::anim::TrackType::method) continue;
        for (int k = 0; k < source->key_count(t); ++k) {
            const engine::anim::MethodCall& call = source->method_key(t, k);
            if (call.method != PlayerClips::CONTACT_METHOD || call.args.empty() || !call.args[0].is_number_integer()) {
                continue;
            }
            const int foot = call.args[0].get<int>();
            if ((foot == 0 || foot == 1) && contact[foot] < 0.0) contact[foot] = source->key_time(t, k);
        }
    }
    const double shift = std::max(0.0, contact[0]);
    std::shared_ptr<Animation> cycle = normalized_cycle(*source, shift, 1.0);
    const double length = source->length();
    if (!body.empty() && contact[1] >= 0.0 && length > 0.0) {
        const int track = cycle->add_track(engine::anim::TrackType::method, body);
        // Contact times move with the new start and become fractions of the cycle. For a 1.2 s
        // clip with contacts at 0.3 and 0.9, the second lands at 0.6 / 1.2 = 0.5. Had foot 0
        // touched at 0.9 and foot 1 at 0.3, the difference of -0.6 would wrap to 0.6, again 0.5.
        double second = std::fmod(contact[1] - shift, length);
        if (second < 0.0) second += length;
        const std::string method(PlayerClips::CONTACT_METHOD);
        cycle->insert_method_key(track, 0.0, {method, nlohmann::ordered_json::array({0})});
        cycle->insert_method_key(track, second / length, {method, nlohmann::ordered_json::array({1})});
    }
    lib->add_animation(target, std::move(cycle));
}

// Cuts the jump clip into take-off, air and landing around its two low points and its apex. With
// lows at 0.4 and 1.2, the apex at 0.8 and a length of 1.5 s, take-off is 0.4 to 0.75, air 0.8 to
// 0.82 and landing 1.14 to 1.5. The max and min calls keep take-off at least 0.1 s long, and
// landing after the apex and inside the clip.
void PlayerAnimator::slice_jump(AnimationPlayer& anim) {
    const std::shared_ptr<AnimationLibrary> lib = anim.animation_library(PlayerClips::LIBRARY);
    const std::shared_ptr<Animation> jump = lib->animation("jump");
    const JumpMarks m = jump_marks(*jump);
    lib->add_animation(JUMP_START, slice(*jump, m.first_low, std::max(m.apex - 0.05, m.first_low + 0.1)));
    std::shared_ptr<Animation> air = slice(*jump, m.apex, m.apex + 0.02);
    // Looping this very short slice holds the apex pose for as long as the fall lasts.
    air->set_loop_mode(engine::anim::LoopMode::linear);
    lib->add_animation(JUMP_AIR, std::move(air));
    lib->add_animation(JUMP_LAND,
                       slice(*jump, std::max(m.second_low - 0.06, m.apex), std::min(m.second_low + 0.5, jump->length())));
}

void PlayerAnimator::build_tree(AnimationPlayer& anim) {
    engine::Node* parent = anim.parent();
    if (!parent) return;
    auto tree = std::make_unique<AnimationTree>("AnimationTree");
    tree->set_animation_player(&anim);
    const std::shared_ptr<AnimationLibrary> lib = anim.animation_library(PlayerClips::LIBRARY);
    const std::string lib_prefix(LIB);
    cycle_ = tree->add_node<engine::anim::BlendSpace1D>("cycle", 0.0, 1.0);
    // Synchronised points keep the cycles in step, which the common start at foot 0's contact
    // relies on.
    cycle_->set_sync(true);
    cycle_->add_point(lib_prefix + std::string(WALK_CYCLE), 0.0, "walk");
    if (lib->has_animation(SPRINT_CYCLE)) {
        // These positions must match the blend that gait_for returns: with a sprint clip the run
        // sits at 0.5, without one at 1.
        cycle_->add_point(lib_prefix + std::string(RUN_CYCLE), 0.5, "run");
        cycle_->add_point(lib_prefix + std::string(SPRINT_CYCLE), 1.0, "sprint");
    } else {
        cycle_->add_point(lib_prefix + std::string(RUN_CYCLE), 1.0, "run");
    }
    cadence_ = tree->add_node<engine::anim::BlendTimeScale>("cadence");
    tree->add_node<engine::anim::BlendClip>("idle", lib_prefix + "idle");
    move_ = tree->add_node<engine::anim::Blend2>("move");
    tree->add_node<engine::anim::BlendClip>("air_pose", lib_prefix + std::string(JUMP_AIR));
    air_blend_ = tree->add_node<engine::anim::Blend2>("air");
    action_ = tree->add_node<engine::anim::BlendClip>("action", lib_prefix + std::string(JUMP_START));
    action_speed_ = tree->add_node<engine::anim::BlendTimeScale>("action_speed");
    shot_ = tree->add_node<engine::anim::BlendOneShot>("shot", 0.06, 0.18);
    // Signal path: the gait cycle passes through the cadence scale, is mixed with idle, then with
    // the air pose, and the one-shot lies over the result. The second argument is the input of the
    // first node that the last one feeds.
    tree->connect("cadence", 0, "cycle");
    tree->connect("move", 0, "idle");
    tree->connect("move", 1, "cadence");
    tree->connect("air", 0, "move");
    tree->connect("air", 1, "air_pose");
    tree->connect("action_speed", 0, "action");
    tree->connect("shot", engine::anim::BlendOneShot::MAIN, "air");
    tree->connect("shot", engine::anim::BlendOneShot::SHOT, "action_speed");
    tree->set_output("shot");
    tree->set_active(false);
    // The parent takes ownership of the tree. The node pointers kept above point into it, so they
    // may be used only while tree_ is alive.
    tree_ = parent->add(std::move(tree));
    built_ = true;
}

// --- engaging

void PlayerAnimator::engage() {
    // Repeated calls do nothing, so an engaged blend is not restarted. The player's own clip is
    // stopped before the tree takes over.
    AnimationTree* tree = tree_.get();
    if (!tree || engaged_) return;
    engaged_ = true;
    if (AnimationPlayer* anim = anim_.get()) anim->stop();
    tree->set_active(true);
    if (Player* p = player_.get()) set_anim(*p, "idle");
}

void PlayerAnimator::release() {
    if (!engaged_) return;
    engaged_ = false;
    if (AnimationTree* tree = tree_.get()) tree->set_active(false);
    if (AnimationPlayer* anim = anim_.get()) anim->set_active(true);
    // Cleared so that the next engage starts from standing on the ground instead of an old speed.
    speed_ = 0.0;
    air_ = 0.0;
}

// Drops to standing at once, without the usual smoothing: with both values already 0, the
// zero-length update only passes them on to the tree.
void PlayerAnimator::settle() {
    speed_ = 0.0;
    air_ = 0.0;
    update(0.0, 0.0, false);
}

// --- per frame

void PlayerAnimator::update(double delta, double ground_speed, bool airborne) {
    if (!engaged_ || !tree_.alive()) return;
    // The factor is capped at 1 so that a long frame reaches the new speed but does not overshoot
    // it.
    speed_ += (ground_speed - speed_) * std::min(1.0, delta * SPEED_SMOOTH);
    // The air weight runs linearly, a full change taking AIR_FADE seconds; the easing is applied
    // only to the amount given to the tree.
    air_ = approach(air_, airborne ? 1.0 : 0.0, delta / AIR_FADE);
    const Gait g = gait_for(speed_);
    cycle_->set_blend_position(g.blend);
    cadence_->set_scale(g.cadence);
    move_->set_amount(static_cast<float>(g.move));
    air_blend_->set_amount(static_cast<float>(smoothstep01(air_)));
    if (Player* p = player_.get()) {
        set_anim(*p, air_ > 0.5 ? "jump" : (g.move < 0.5 ? "idle" : (g.blend < 0.5 ? "walk" : "run")));
    }
}

// Runs the blend from the player's horizontal speed and state, then the procedural pose. The blend
// is updated even when the pose part is skipped.
void PlayerAnimator::drive(double delta) {
    Player* p = player_.get();
    if (!p || !engaged_) return;
    const glm::vec3 v = p->velocity();
    const std::string& state = p->get_current_state();
    update(delta, glm::length(glm::vec2(v.x, v.z)), state == "Jump" || state == "Fall");
    // The car entry poses the body itself in its scripted phases.
    PlayerPose* pose = p->pose();
    if (!pose || (p->entry() && p->entry()->scripted())) return;
    DriveInput in;
    in.velocity = v;
    in.yaw = p->global_transform().yaw();
    in.forward = p->forward();
    in.position = p->global_position();
    const PlayerMelee* melee = p->melee();
    in.busy_hands = state == "Vault" || (melee && (melee->busy() || melee->in_combat()));
    in.on_floor = p->is_on_floor();
    // The drive starts from the lean and twist the pose holds now, so its step continues from them
    // without a jump.
    drive_.continue_from(pose->lean, pose->twist);
    drive_.step(*p, in, delta);
    const PoseDrive& out = drive_.pose();
    pose->lean = out.lean;
    pose->twist = out.twist;
    pose->breath = out.breath;
    pose->dip = out.dip;
    pose->foot_ik = out.foot_ik;
    // A zero weight removes the target: the hands are cleared unless vaulting or fighting holds them.
    if (out.left_hand.weight > 0.0f || !in.busy_hands) pose->set_target(Limb::left_hand, out.left_hand.pos, out.left_hand.weight);
    if (out.right_hand.weight > 0.0f || !in.busy_hands) pose->set_target(Limb::right_hand, out.right_hand.pos, out.right_hand.weight);
}

// Chooses blend, cadence and idle-to-move weight for a speed. Stride is metres per cycle, so speed
// over stride is cycles per second. With a walk of 1.4 m/s over 1.0 s and a run of 4.0 m/s over
// 0.7 s, 2.7 m/s gives w = 0.5, a stride of 2.1 m and, within the limits, a cadence of about 1.29.
Gait PlayerAnimator::gait_for(double v, const GaitSpeeds& s) {
    const double vw = s.walk_speed;
    const double vr = s.run_speed;
    const double tw = s.walk_time;
    const double tr = s.run_time;
    const double vs = s.has_sprint ? s.sprint_speed : vr;
    const double ts = s.has_sprint ? s.sprint_time : tr;
    Gait g;
    const double w = std::clamp((v - vw) / std::max(vr - vw, 0.01), 0.0, 1.0);
    double stride = lerp(vw * tw, vr * tr, w);
    g.blend = w;
    if (s.has_sprint) {
        const double k = std::clamp((v - vr) / std::max(vs - vr, 0.01), 0.0, 1.0);
        // Walk to run fills the lower half of the blend, run to sprint the upper half. With a run
        // of 4 m/s and a sprint of 6, 5 m/s gives k = 0.5 and a blend of 0.75.
        g.blend = 0.5 * w + 0.5 * k;
        if (k > 0.0) stride = lerp(vr * tr, vs * ts, k);
    }
    const double top = (1.0 / std::max(ts, 1e-6)) * MAX_CADENCE_GAIN;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    g.cadence = std::clamp(v / std::max(stride, 0.01), MIN_CADENCE, std::max(top, MIN_CADENCE));
    // Movement has fully replaced idle at 60 % of walking speed: for a walk of 1.4 m/s, at 0.84
    // m/s.
    g.move = smoothstep01(std::clamp(v / std::max(0.6 * vw, 0.01), 0.0, 1.0));
    return g;
}

// --- one-shots

void PlayerAnimator::jump() {
    if (!engaged_) return;
    const AnimationPlayer* anim = anim_.get();
    const std::shared_ptr<Animation> start = anim ? anim->animation(std::string(LIB) + std::string(JUMP_START)) : nullptr;
    if (!start) return;
    (void)play_action(JUMP_START, start->length() / TAKEOFF_TIME, 0.04, 0.12);
}

void PlayerAnimator::land(double strength) {
    if (!engaged_) return;
    // The cap shortens the fade back to the ground gait to at most 0.6 of AIR_FADE.
    air_ = std::min(air_, 0.6);
    // Only a firm landing plays the landing slice; a softer one just fades out an action still
    // running, such as the take-off.
    if (strength >= 0.6) {
        (void)play_action(JUMP_LAND, 1.3, 0.05, 0.25);
    } else if (shot_ && shot_->is_active()) {
        shot_->fade_out_now();
    }
}

// Plays a library clip once over the blend, named without its library prefix. Returns false, and
// changes nothing, when the animator is not engaged, the player or tree is gone, or the clip is
// missing.
bool PlayerAnimator::play_action(std::string_view clip, double rate, double fade_in, double fade_out) {
    const AnimationPlayer* anim = anim_.get();
    if (!engaged_ || !anim || !tree_.alive()) return false;
    std::string full(LIB);
    full += clip;
    if (!anim->has_animation(full)) return false;
    // Clip, fades and rate are set before firing so that the shot starts with its own values, not
    // those of the previous action.
    action_->set_animation(full);
    shot_->set_fade_in(fade_in);
    shot_->set_fade_out(fade_out);
    action_speed_->set_scale(rate);
    shot_->fire();
    return true;
}

void PlayerAnimator::stop_action() {
    if (engaged_ && tree_.alive() && shot_->is_active()) shot_->fade_out_now();
}

bool PlayerAnimator::action_playing() const { return engaged_ && tree_.alive() && shot_->is_active(); }

// Names the clips that contribute visibly, the action first. Weights within 0.05 of nothing are
// left out, so a blend of 0.3 at full movement lists both walk and run. Sprint has no name of its
// own here and counts as run.
std::vector<std::string> PlayerAnimator::playing() const {
    std::vector<std::string> out;
    if (!engaged_ || !tree_.alive()) return out;
    if (shot_->is_active()) out.push_back(action_->animation());
    if (air_ > 0.05) out.push_back(full_name("jump"));
    const Gait g = gait_for(speed_);
    if (g.move < 0.95) out.push_back(full_name("idle"));
    if (g.move > 0.05) {
        if (g.blend < 0.95) out.push_back(full_name("walk"));
        if (g.blend > 0.05) out.push_back(full_name("run"));
    }
    return out;
}

}  // namespace game
