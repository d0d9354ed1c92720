/*
 * Runs one pedestrian: entering the tree builds its physics body, visible model and state machine,
 * and two clocks then drive them. The physics tick handles water first, then gravity, the current
 * state, a running side step and last the visible person. The frame updates the state and, on a
 * timer, picks the distance tier that decides how animation advances. Both clocks do nothing
 * without the state machine, which leaving the tree destroys along with the physics body. Node and
 * physics body share one position, up to the shape offset: the transform hook pushes node moves to
 * the body, and placing_ stops that push while the node follows the body.
 */
#include "src/npc/npc_base.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/anim/animation_player.h"
#include "engine/assets/model_scene.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_camera_view.h"
#include "src/npc/npc_clip_library.h"
#include "src/npc/npc_escape_state.h"
#include "src/npc/npc_hit_states.h"
#include "src/npc/npc_model_setup.h"
#include "src/npc/npc_state_machine.h"
#include "src/npc/npc_states.h"
#include "src/npc/npc_stroll_state.h"
#include "src/npc/npc_wait_state.h"
#include "src/systems/skin_binding.h"
#include "src/systems/water_zones.h"

namespace game {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

glm::vec3 ground(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// The half turn is there because the body looks along −z: for (0, 0, −1) atan2 gives π, and adding
// π makes a full turn, the same as yaw 0.
float yaw_of(glm::vec3 d) { return std::atan2(d.x, d.z) + PI; }

float yaw_of_basis(const glm::mat3& b) {
    // The body looks along its −z.
    const glm::vec3 forward = -b[2];
    return std::atan2(forward.x, forward.z) + PI;
}

}  // namespace

NPCBase::NPCBase(NpcSceneSettings settings, std::string name) : engine::Node3D(std::move(name)), settings_(std::move(settings)) {
    // The world's gravity points down, so its y is negated into a magnitude, which physics_tick
    // subtracts from the vertical velocity.
    gravity = -engine::physics::WorldSettings{}.gravity.y;
}

NPCBase::~NPCBase() { NpcAvoidance::remove(*this); }

void NPCBase::set_model(std::unique_ptr<engine::Node3D> m) {
    // Null is ignored. Ownership passes to the node tree, and the `model` field stays unset until
    // set_up_model finds the child by the name "Model".
    if (!m) return;
    m->set_name("Model");
    add_child(std::move(m));
}

// --- set-up on entering the scene

void NPCBase::_enter_tree() {
    Node3D::_enter_tree();
    // An existing state machine means the body is already set up. _exit_tree resets it, so each
    // new entry builds the physics body and the states afresh.
    if (state_machine_) return;
    // 1. The group and the physics body on the pedestrians' layer, colliding with the world.
    add_to_group(GROUP);
    world_ = engine::World3D::current().physics;
    // Without a physics world body_ stays null, and the movement methods fall back to free motion
    // on an assumed floor.
    if (world_ && !body_) {
        engine::physics::CharacterSettings cs;
        cs.radius = settings_.radius;
        cs.height = settings_.height;
        cs.position = global_position();
        cs.layer = LAYER;
        cs.mask = MASK;
        cs.user_data = instance_id();
        body_ = std::make_unique<engine::physics::CharacterBody>(*world_, cs);
    }
    // 2. The visible person, its levels of detail and its clips, once: a body moved to another
    // parent keeps its model.
    if (!model_set_up_) set_up_model();
    // Set even when no model was found, so a figure added after the first entry is not wired up by
    // a later one.
    model_set_up_ = true;
    // 3. The ten states, starting idle.
    build_state_machine();
}

void NPCBase::_ready() {
    set_physics_process(true);
    set_process(true);
}

void NPCBase::set_up_model() {
    // A model already given through set_model wins over the source file.
    if (model_source_ && !find_child("Model")) {
        // The figures face their own +z: the scene turns them to face the body's forward −z.
        if (std::unique_ptr<engine::Node3D> figure = model_source_->instantiate()) {
            figure->set_transform({engine::Transform3D::yaw_basis(PI), glm::vec3(0.0f)});
            set_model(std::move(figure));
        }
    }
    auto* m = dynamic_cast<engine::Node3D*>(find_child("Model"));
    if (!m) return;
    model = m;
    visual = NpcBodyView::attach(*this, model);
    skeleton = NpcModelSetup::first_skeleton(*model);
    SkinBinding::bind(*model);
    NpcModelSetup::set_up_levels_of_detail(*model, settings_.atlas_material);
    anim_player = NpcModelSetup::first_player(*model);
    // A player is made only when there is a skeleton to animate; without one, no clips are loaded
    // and animations_loaded keeps its value.
    if (!anim_player && skeleton) anim_player = model->emplace_child<engine::anim::AnimationPlayer>("AnimationPlayer");
    if (anim_player && skeleton) {
        if (auto library = NpcClipLibrary::for_skeleton(settings_.animation_set, *skeleton, NpcModelSetup::path_to(*model, *skeleton))) {
            animations_loaded = anim_player->add_animation_library("npc", std::move(library));
        }
    }
    // Strides are measured from the clips, so this comes after the library has been added.
    if (visual && animations_loaded) visual->measure_strides();
}

void NPCBase::build_state_machine() {
    state_machine_ = std::make_unique<NPCStateMachine>(*this);
    NPCStateMachine& m = *state_machine_;
    m.add_state("Idle", std::make_unique<NpcIdleState>(*this, m));
    m.add_state("Walking", std::make_unique<NpcWalkingState>(*this, m));
    m.add_state("Fleeing", std::make_unique<NpcFleeingState>(*this, m));
    m.add_state("Dead", std::make_unique<NpcDeadState>(*this, m));
    m.add_state("Stroll", std::make_unique<NpcStrollState>(*this, m));
    m.add_state("Wait", std::make_unique<NpcWaitState>(*this, m));
    m.add_state("Escape", std::make_unique<NpcEscapeState>(*this, m));
    m.add_state("Stagger", std::make_unique<NpcStaggerState>(*this, m));
    m.add_state("Knockdown", std::make_unique<NpcKnockdownState>(*this, m));
    m.add_state("Fight", std::make_unique<NpcFightState>(*this, m));
    // Started last, once every state that Idle might hand over to is registered.
    m.start("Idle");
}

void NPCBase::_exit_tree() {
    // Cleanup comes first, while the physics body and the avoidance agent still exist for the
    // current state to let go of. The physics body goes before the world pointer is cleared.
    if (state_machine_) state_machine_->cleanup();
    NpcAvoidance::remove(*this);
    state_machine_.reset();
    body_.reset();
    world_ = nullptr;
    Node3D::_exit_tree();
}

// --- state

void NPCBase::change_state(std::string_view name) {
    if (state_machine_) state_machine_->change_state(name);
}

bool NPCBase::is_in_state(std::string_view state) const { return state_machine_ && state_machine_->is_in_state(state); }

std::string_view NPCBase::current_state() const {
    return state_machine_ ? std::string_view(state_machine_->current_state_name()) : std::string_view();
}

void NPCBase::set_idle_time(double min_s, double max_s) {
    settings_.idle_time_min = min_s;
    // The maximum is raised to the minimum when the two are reversed: (5, 3) gives pauses of
    // exactly 5 s.
    settings_.idle_time_max = std::max(min_s, max_s);
    if (state_machine_ && state_machine_->is_in_state("Idle")) state_machine_->current_state()->enter();
}

// --- movement

bool NPCBase::is_on_floor() const { return body_ ? body_->is_on_floor() : true; }

float NPCBase::ground_speed() const { return glm::length(ground(velocity_)); }

void NPCBase::move_and_slide(double delta) {
    // A body at rest on the floor has nowhere to go: no sweep for it.
    if (velocity_ == glm::vec3(0.0f) && is_on_floor()) return;
    // Without a physics body is_on_floor is true, so gravity is never added and this free move
    // stays at the height the velocity gives it.
    if (!body_) {
        set_global_position(global_position() + velocity_ * static_cast<float>(delta));
        return;
    }
    // Taken once and used both ways: the capsule starts at node plus offset, and the node ends at
    // capsule minus the same offset. The move does not turn the node, so the offset stays valid.
    const glm::vec3 shape = shape_world_offset();
    body_->set_position(global_position() + shape);
    body_->set_velocity(velocity_);
    body_->move_and_slide(static_cast<float>(delta));
    // Read back because sliding along an obstacle may have changed the velocity; the next tick
    // starts from what was left.
    velocity_ = body_->velocity();
    // Setting the node's position calls _global_transform_changed, which would push the position
    // back onto the physics body that has just produced it.
    placing_ = true;
    set_global_position(body_->position() - shape);
    placing_ = false;
}

void NPCBase::face(glm::vec3 direction) {
    const glm::vec3 d = ground(direction);
    if (glm::length(d) < 1e-6f) return;
    engine::Transform3D t = global_transform();
    // The basis is replaced whole, so any tilt or scale the node had is lost.
    t.basis = engine::Transform3D::yaw_basis(yaw_of(d));
    set_global_transform(t);
}

void NPCBase::turn_toward(glm::vec3 direction, double fraction) {
    const glm::vec3 d = ground(direction);
    if (glm::length(d) < 1e-6f) return;
    place(global_position(), direction, fraction);
}

void NPCBase::place(glm::vec3 at, glm::vec3 direction, double fraction) {
    engine::Transform3D t = global_transform();
    t.origin = at;
    const glm::vec3 d = ground(direction);
    if (glm::length(d) >= 1e-6f) {
        const float now = yaw_of_basis(t.basis);
        // The remainder brings the difference into −π to π, so the turn takes the short way round:
        // from 350° to 10° it is +20°, not −340°, and a fraction of 0.5 ends at 360°. A fraction
        // above 1 overshoots.
        const float diff = std::remainder(yaw_of(d) - now, 2.0f * PI) * static_cast<float>(fraction);
        t.basis = engine::Transform3D::yaw_basis(now + diff);
    }
    set_global_transform(t);
}

void NPCBase::set_collision(engine::physics::LayerMask layer, engine::physics::LayerMask mask) {
    if (!body_) return;
    body_->set_layer(layer);
    body_->set_mask(mask);
}

engine::physics::LayerMask NPCBase::collision_layer() const { return body_ ? body_->layer() : LAYER; }

void NPCBase::_global_transform_changed() {
    // Whoever places the body moves its physics body with it, so that sensors find it there.
    if (body_ && !placing_) body_->set_position(global_position() + shape_world_offset());
}

glm::vec3 NPCBase::shape_world_offset() const {
    // The usual zero offset skips the global transform, since this runs at each move of the node.
    if (shape_offset_ == glm::vec3(0.0f)) return shape_offset_;
    return global_transform().basis * shape_offset_;
}

void NPCBase::set_shape_offset(glm::vec3 local) {
    shape_offset_ = local;
    // The node itself has not moved, so the transform hook will not run and the capsule must be
    // shifted here.
    if (body_) body_->set_position(global_position() + shape_world_offset());
}

// --- each physics tick

void NPCBase::physics_tick(double delta) {
    if (!state_machine_) return;
    // 1. Water: the drowning step and nothing else.
    if (drowning_step(delta)) return;
    // 2. Gravity, unless a state or an owner places the body.
    if (!on_route && !is_on_floor()) velocity_.y -= gravity * static_cast<float>(delta);
    // 3. The state; it may free the body.
    state_machine_->physics_update(delta);
    // The state may have queued the body for deletion or taken it out of the tree, which destroys
    // the state machine; nothing below may run then.
    if (!state_machine_ || is_queued_for_deletion()) return;
    // 4. A running step aside, without collision.
    if (dodge_left_ > 0.0) {
        // The last step is cut to the time left, so the whole shift is dodge_ times its duration
        // whatever the tick length: with 0.010 s left and a tick of 0.016 s, it moves for 0.010 s.
        const double step = std::min(delta, dodge_left_);
        dodge_left_ -= delta;
        set_global_position(global_position() + dodge_ * static_cast<float>(step));
        if (dodge_left_ <= 0.0) {
            dodge_left_ = 0.0;
            dodge_ = glm::vec3(0.0f);
            evading_ = false;
        }
    }
    // 5. The visible person follows.
    if (visual) visual->follow(delta);
}

bool NPCBase::drowning_step(double delta) {
    const engine::SceneTree* t = tree();
    const WaterZones* zones = t ? WaterZones::find(*t) : nullptr;
    const glm::dvec3 p(global_position());
    if (!zones || !zones->map().is_in_water(p)) {
        // The time in water counts one stay only; coming out, even briefly, starts it again from
        // zero.
        in_water_ = false;
        water_time_ = 0.0;
        return false;
    }
    in_water_ = true;
    water_time_ += delta;
    // The tick ends after this step, so the Dead state gets no physics update in water; without
    // this call its countdown would stand still.
    if (state_machine_->is_in_state("Dead")) {
        // It lies where it sank, and is freed like any dead body.
        if (auto* dead = dynamic_cast<NpcDeadState*>(state_machine_->current_state())) (void)dead->count_down(delta);
        return true;
    }
    // Only the vertical speed is replaced, at a constant rate instead of gravity; the horizontal
    // velocity carries on.
    velocity_.y = -SINK_SPEED;
    move_and_slide(delta);
    // Drowned once the head is under the water's own level, or after a while in any case.
    const double head = global_position().y + HEAD_HEIGHT * body_scale;
    // At scale 1 the feet must be more than 1.6 m below the water level, about 0.32 s of sinking
    // from the surface. Where the floor is shallower the head stays out, and the time limit
    // decides.
    if (head < zones->map().water_level_at(glm::dvec3(global_position())) || water_time_ >= DROWN_TIME) kill();
    return true;
}

// --- each frame

void NPCBase::frame(double delta) {
    if (!state_machine_) return;
    state_machine_->update(delta);
    check_timer_ -= delta;
    if (check_timer_ <= 0.0) {
        // The random part, 0.5 to 0.6 s in all, keeps bodies created together from checking in the
        // same frame. The timer starts at zero, so the first frame checks at once.
        check_timer_ = CHECK_STEP + rng.range(0.0, CHECK_JITTER);
        check_tier();
        check_umbrella();
    }
    if (tier_ == 1 && anim_player) step_far_animation(delta);
}

void NPCBase::step_far_animation(double delta) {
    far_acc_ += delta;
    // A tenth of a second of frames, summed with their rounding.
    if (far_acc_ < FAR_STEP - 1e-9) return;
    // The whole accumulated time is played, not a fixed FAR_STEP, so a long frame loses nothing
    // and the clips keep real speed.
    anim_player->advance(far_acc_);
    if (dog_player) dog_player->advance(far_acc_);
    far_acc_ = 0.0;
}

void NPCBase::check_tier() {
    const engine::Camera3D* camera = engine::Camera3D::current();
    // With no camera to measure from, the body is treated as near and stays fully animated.
    if (!camera) {
        set_tier(0);
        return;
    }
    const glm::vec3 head = global_position() + glm::vec3(0.0f, 1.0f, 0.0f);
    const float d = glm::length(head - camera->global_position());
    // At 20 m a body out of view gets tier 2 and one in view tier 0; at 50 m in view it is tier 1.
    // Within 3 m the view test is skipped, so a body beside the camera is never tier 2.
    if (d > HIDDEN_NEAR && !npc_in_view(*camera, head)) {
        set_tier(2);
    } else {
        set_tier(d > FAR ? 1 : 0);
    }
}

void NPCBase::set_tier(int t) {
    // Activity is set only when the tier changes, so changing `seated` alone does not switch the
    // players on or off here.
    if (t == tier_) return;
    tier_ = t;
    // Time gathered in the old tier is dropped, so a later return to tier 1 does not begin with a
    // stale step.
    far_acc_ = 0.0;
    // Near bodies animate themselves every frame; far ones are stepped, hidden ones stand still.
    const bool self_update = t == 0 && !seated;
    if (anim_player) anim_player->set_active(self_update);
    // The dog does not depend on `seated`: it goes on moving beside a seated owner who is near.
    if (dog_player) dog_player->set_active(t == 0);
    if (arm_pose) arm_pose->set_active(self_update);
}

void NPCBase::play_animation(std::string_view name) {
    if (anim_player && animations_loaded && visual) visual->play(name);
}

glm::vec3 NPCBase::body_position() const { return visual ? visual->body_position() : global_position(); }

}  // namespace game
