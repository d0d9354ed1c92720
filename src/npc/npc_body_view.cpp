/*
 * Moves and animates the drawn body apart from the NPC node, whose position serves as a guide for
 * a gait follower. While steers() holds, follow() advances the follower and writes its place as an
 * offset and turn relative to the node; otherwise settle() slides the model back until snap()
 * zeroes it. play() records the locomotion clip asked for, and animate() chooses the clip and rate
 * from the follower's own speed. After a snap the follower is unset, and _physics_process() notes
 * the body's yaw before each tick until the next placement.
 */
#include "src/npc/npc_body_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/anim/animation_player.h"
#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_state_machine.h"
#include "src/npc/npc_stride.h"

namespace game {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double DEG = PI / 180.0;

// The follower's heading of a body basis: the body looks along its −z.
double heading_of(const glm::mat3& basis) {
    const glm::vec3 f = -basis[2];
    // Heading 0 points along +z while yaw 0 faces −z, so PI is added to turn a heading into a yaw
    // and subtracted to go back.
    return std::atan2(static_cast<double>(f.x), static_cast<double>(f.z));
}

// The signed turn, at most half a circle: from 170° to −170° it gives 20°, not −340°.
double shortest(double from, double to) { return std::remainder(to - from, 2.0 * PI); }

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The constant of `names` equal to `name` (so that views can keep it without a copy), else "".
template <size_t N>
std::string_view constant(const std::array<std::string_view, N>& names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it != names.end() ? *it : std::string_view();
}

}  // namespace

// The model must be a direct child of the NPC. Its ownership passes from the NPC to the view,
// which the NPC owns in turn, so the returned pointer must not be deleted.
NpcBodyView* NpcBodyView::attach(NPCBase& npc, engine::Node3D* model) {
    if (!model || model->parent() != &npc) return nullptr;
    auto* view = npc.emplace_child<NpcBodyView>();
    std::unique_ptr<engine::Node> taken = npc.remove_child(model);
    view->add_child(std::move(taken));
    view->setup(npc);
    return view;
}

void NpcBodyView::setup(NPCBase& npc) {
    set_name("Visual");
    npc_ = &npc;
    // Spreads far bodies over different ticks, so that they do not all step at once.
    stagger_ = static_cast<int>(npc.instance_id() % FAR_EVERY);
    shown_full_.reserve(32);
    set_gait(npc.rng, npc.behaviour);
    // The start yaw is taken before the body's own tick.
    set_process_priority(-1);
    set_physics_process(true);
}

// Draws a new walk and a new run from `rng`. Clearing shown_ makes animate() choose its clip
// again, and follow() restores the run's parameters if the body is fleeing.
void NpcBodyView::set_gait(engine::Rng& rng, std::string_view behaviour) {
    walk_params_ = NpcGait::pick(rng, behaviour);
    run_params_ = NpcGait::pick(rng, "course");
    gait_.set_params(walk_params_);
    running_ = false;
    shown_ = {};
}

void NpcBodyView::measure_strides() {
    if (!npc_ || !npc_->skeleton) return;
    stride_key_ = NpcStride::key(npc_->settings().animation_set, *npc_->skeleton, HIPS_BONE);
    // The skeleton's transform relative to the NPC yields the scale at which the strides are
    // measured; stride_speed() then applies the model's current scale.
    const engine::Transform3D rel = npc_->global_transform().inverse() * npc_->skeleton->global_transform();
    NpcStride::ensure(stride_key_, npc_->anim_player, npc_->skeleton, glm::length(rel.basis[2]));
}

double NpcBodyView::stride_speed(std::string_view clip) const {
    const double size = npc_ && npc_->model ? glm::length(npc_->model->transform().basis[2]) : 1.0;
    return NpcStride::speed(stride_key_, clip) * size;
}

int64_t NpcBodyView::tick() const {
    const engine::SceneTree* t = tree();
    return t ? static_cast<int64_t>(t->physics_tick_count()) : 0;
}

bool NpcBodyView::steers() const {
    if (!NpcGait::enabled || !npc_ || npc_->seated || npc_->tier() >= 2 || !npc_->is_physics_processing()) return false;
    return npc_->state_machine() && listed(LOCO_STATES, npc_->current_state());
}

// The two-tick limit matters to play(): if follow() has stopped being called, animate() would not
// pick up the request, so the clip must be shown directly.
bool NpcBodyView::drives() const { return steers() && tick() - last_follow_ <= 2; }

void NpcBodyView::event(const char* text) {
    std::snprintf(last_event_.data(), last_event_.size(), "%s (palier %d)", text, npc_ ? npc_->tier() : -1);
    event_tick_ = tick();
}

std::string NpcBodyView::debug_state() const {
    return engine::format("%s il y a %d pas ; écart au point %.2f m", last_event_.data(), static_cast<int>(tick() - event_tick_),
                          gait_.lag());
}

void NpcBodyView::_physics_process(double /*delta*/) {
    // Runs before the body's tick while the follower is unset: the first placement then faces
    // the way the body faced before its state turned it.
    if (npc_ && !gait_.is_set()) start_yaw_ = heading_of(npc_->global_transform().basis) + PI;
}

void NpcBodyView::set_local(glm::vec3 offset, double yaw) {
    offset_ = offset;
    local_yaw_ = yaw;
    set_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), offset});
}

// Keeps the collision shape under the drawn body rather than under the guide. Height is left out,
// and shape_at_ remembers the place so that follow() can tell how far the body has drifted since.
void NpcBodyView::place_shape() {
    if (npc_) npc_->set_shape_offset({offset_.x, 0.0f, offset_.z});
    shape_at_ = {offset_.x, offset_.z};
}

void NpcBodyView::follow(double delta) {
    const auto started = measure ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const int64_t now = tick();
    last_follow_ = now;
    const int tier = npc_ ? npc_->tier() : -1;
    if (tier != prev_tier_) {
        char text[32];
        std::snprintf(text, sizeof text, "palier %d → %d", prev_tier_, tier);
        event(text);
        prev_tier_ = tier;
    }
    const auto done = [&] {
        if (measure) cost_usec += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
    };
    if (!steers()) {
        settle(delta);
        return done();
    }
    // Time is gathered on each steered tick but spent only on a tick that steps, so a tier 1 body
    // covers the skipped ticks in one longer step and keeps its pace.
    acc_ += delta;
    if (tier == 1 && (now + stagger_) % FAR_EVERY != 0) return done();
    delta = acc_;
    acc_ = 0.0;
    NPCBase& n = *npc_;
    const engine::Transform3D& body = n.global_transform();
    const glm::vec3 guide = body.origin;
    const double face = heading_of(body.basis);
    const double yaw = face + PI;
    // Exact comparison is enough, as an untouched transform gives identical values. A resting body
    // thus costs almost nothing until its guide moves or turns.
    if (resting_ && prev_guide_ && *prev_guide_ == guide && yaw == last_yaw_) return done();
    last_yaw_ = yaw;
    if (prev_guide_ && delta > 0.0) {
        const double moved = glm::length(glm::vec2(guide.x - prev_guide_->x, guide.z - prev_guide_->z));
        // Closes a fixed share of the gap at each step, which evens out jumps in the guide's
        // speed.
        guide_speed_ += (moved / delta - guide_speed_) * GUIDE_SMOOTHING;
    }
    prev_guide_ = guide;
    if (const bool run = request_ == "fleeing"; run != running_) {
        running_ = run;
        gait_.set_params(run ? run_params_ : walk_params_);
    }
    if (!gait_.is_set()) {
        event("posé");
        // The first placement uses the yaw noted before the state turned the body, so the model
        // turns gradually rather than jumping. After that the yaw is no longer needed and the
        // view's own tick is switched off.
        gait_.reset(guide, start_yaw_.value_or(yaw) - PI);
        set_physics_process(false);
    } else if (glm::length(glm::dvec2(guide.x, guide.z) - gait_.pos) > NpcGait::TELEPORT) {
        event("saut du point de marche");
    }
    // The larger of the two speeds lets the follower keep up when the guide moves faster than a
    // stroll.
    gait_.step(guide, face, std::max(n.stroll_speed, guide_speed_), delta, n.dodge_left() > 0.0);
    const glm::vec3 world_offset(static_cast<float>(gait_.pos.x - guide.x), static_cast<float>(gait_.y - guide.y),
                                 static_cast<float>(gait_.pos.y - guide.z));
    // The transpose undoes the body's rotation, which is right only while its basis has no scale.
    const glm::vec3 offset = glm::transpose(body.basis) * world_offset;
    set_local(offset, gait_.heading + PI - yaw);
    free_ = false;
    // Rest means no speed, an offset below 1 mm (its square under 1e-6) and a heading within 0.002
    // rad of the body's.
    resting_ = gait_.speed == 0.0 && glm::dot(offset, offset) < 1e-6f && std::abs(shortest(gait_.heading, face)) < 0.002;
    if (std::abs(offset.x - shape_at_.x) + std::abs(offset.z - shape_at_.y) > SHAPE_STEP) place_shape();
    animate();
    done();
}

// An "idle" request does not replace moving_, so a follower still catching up keeps its walking or
// fleeing clip until its own speed says it has stopped.
void NpcBodyView::animate() {
    NPCBase& n = *npc_;
    if (request_ != "idle") moving_ = request_;
    walking_ = gait_.is_walking(walking_);
    const std::string_view clip = walking_ ? moving_ : LOCO_CLIPS[0];
    // The second test catches a clip that something else started meanwhile; the stride is looked
    // up again at the same time.
    if (clip != shown_ || n.current_animation() != shown_full_) {
        show_clip(clip, walking_ ? BLEND_WALK : BLEND_IDLE);
        shown_ = clip;
        shown_full_.assign(n.current_animation());
        stride_ = stride_speed(moving_);
    }
    const double cadence = walking_ ? gait_.cadence(stride_) : 1.0;
    // Small changes of rate are skipped. snap() sets cadence_ to −1 so that the next rate is
    // written in any case.
    if (std::abs(cadence - cadence_) <= 0.01) return;
    cadence_ = cadence;
    if (n.anim_player) n.anim_player->set_speed_scale(cadence);
    // The floor keeps the dog's legs moving at low speed: its rate while walking is at least 0.4 ×
    // 1.4 = 0.56.
    if (n.dog_player) n.dog_player->set_speed_scale(walking_ ? std::max(gait_.speed / DOG_STRIDE, 0.4) * 1.4 : 1.0);
}

// A locomotion clip is kept as one of the LOCO_CLIPS constants, so request_ does not depend on the
// caller's string. When the follower drives, animate() shows it later; any other clip starts here,
// without a blend if nothing was playing.
void NpcBodyView::play(std::string_view clip) {
    if (const std::string_view loco = constant(LOCO_CLIPS, clip); !loco.empty()) {
        request_ = loco;
        if (drives()) return;
    }
    const bool blended = npc_ && !npc_->current_animation().empty() && NpcGait::enabled;
    show_clip(clip, blended ? BLEND_OTHER : 0.0);
}

void NpcBodyView::show_clip(std::string_view clip, double blend) {
    if (!npc_) return;
    NPCBase& n = *npc_;
    // "npc/" and a clip name of at most 16 characters, without allocating.
    char full[24] = "npc/";
    const size_t len = clip.copy(full + 4, sizeof full - 5);
    const std::string_view name(full, 4 + len);
    if (engine::anim::AnimationPlayer* player = n.anim_player; player && player->has_animation(name) && n.current_animation() != name) {
        n.set_current_animation(name);
        player->play(name, blend);
        if (NpcGait::enabled && (clip == "walking" || clip == "fleeing")) {
            // Neighbours do not walk in step.
            player->set_current_position(n.rng.next_double() * player->current_animation_length());
        }
    }
    if (engine::anim::AnimationPlayer* dog = n.dog_player) {
        const std::string_view wanted = clip == "walking" || clip == "fleeing" ? "walk" : "idle";
        if (dog->has_animation(wanted) && dog->current_animation() != wanted) dog->play(wanted, blend);
    }
}

// Eases the view back at a limited speed and turn, then snaps once it is within about 3 mm and
// 0.01 rad. Seated or tier 2 bodies, or a disabled gait, snap at once.
void NpcBodyView::settle(double delta) {
    if (free_) return;
    if (!npc_ || npc_->seated || npc_->tier() == 2 || !NpcGait::enabled) {
        snap();
        return;
    }
    glm::vec3 p = offset_;
    const float len = glm::length(p);
    const auto slide = static_cast<float>(SETTLE_SPEED * delta);
    // Shortens the offset without changing its direction: 0.5 m with a slide of 0.05 m is scaled
    // by 0.9. An offset no longer than the slide becomes zero, which also avoids dividing by zero.
    p = len > slide ? p * ((len - slide) / len) : glm::vec3(0.0f);
    const double turn = SETTLE_TURN * DEG * delta;
    const double e = shortest(local_yaw_, 0.0);
    const double yaw = local_yaw_ + std::clamp(e, -turn, turn);
    set_local(p, yaw);
    if (glm::dot(p, p) < 1e-5f && std::abs(shortest(yaw, 0.0)) < 0.01) {
        snap();
    } else {
        place_shape();
    }
}

// Puts the model exactly on the node and forgets the follower's history, so the next steered step
// counts as a first placement. The tick is switched back on to note the start yaw, and free_ lets
// settle() return early until then.
void NpcBodyView::snap() {
    event("remis au point");
    set_local(glm::vec3(0.0f), 0.0);
    free_ = true;
    shown_ = {};
    cadence_ = -1.0;
    acc_ = 0.0;
    resting_ = false;
    gait_.unset();
    start_yaw_.reset();
    set_physics_process(true);
    prev_guide_.reset();
    place_shape();
}

}  // namespace game
