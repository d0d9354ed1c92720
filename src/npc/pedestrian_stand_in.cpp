/*
 * Builds a pedestrian as a node carrying a kinematic capsule, and drives it with a small state
 * machine whose states are named by strings. kill, dodge and evade only set the state, the
 * velocity and the targets; the movement happens in step, once per physics tick. Dodge and Evade
 * share one timed straight slide that ends back in Idle, while Dead is final and ends in
 * queue_free. register_scene has to run before spawn_facing, which gets its node from the scene
 * registry.
 */
#include "src/npc/pedestrian_stand_in.h"

#include <glm/geometric.hpp>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"

namespace game {

namespace {

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

PedestrianStandIn::PedestrianStandIn() : engine::Node3D("pnj_cadre") {
    engine::StaticBodySettings s;
    s.kinematic = true;
    s.layer = LAYER;
    s.mask = engine::physics::layer_bit(1);
    body_ = emplace_child<engine::StaticBody3D>("Corps", s);
    auto* shape = body_->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::capsule(RADIUS, HEIGHT));
    // Raised by half its height, 0.875 m, so that the node's origin is at the feet and a spawn
    // point is a point on the ground.
    shape->set_position({0.0f, HEIGHT / 2.0f, 0.0f});
    add_to_group(GROUP);
    set_physics_process(true);
}

void PedestrianStandIn::register_scene() {
    engine::SceneRegistry::add(SCENE, [] { return std::make_unique<PedestrianStandIn>(); });
}

PedestrianStandIn* PedestrianStandIn::spawn_facing(engine::SceneTree& tree, glm::vec3 at, glm::vec3 look_at) {
    std::unique_ptr<engine::Node> scene = engine::SceneRegistry::instantiate(SCENE);
    auto* npc = dynamic_cast<PedestrianStandIn*>(scene.get());
    if (!npc) return nullptr;
    engine::Node* parent = tree.current_scene() ? tree.current_scene() : tree.root();
    // The parent takes ownership here; npc still points to the same node, which is placed once it
    // has a parent.
    parent->add_child(std::move(scene));
    // A character faces its −z axis.
    const glm::vec3 d = look_at - at;
    // atan2(d.x, d.z) is the yaw that turns +z towards the target, and the half turn brings −z
    // there instead. With the target along +x, atan2(1, 0) is 90°, the sum 270°, and −z then
    // points to +x.
    npc->set_global_transform({engine::Transform3D::yaw_basis(std::atan2(d.x, d.z) + std::numbers::pi_v<float>), at});
    return npc;
}

void PedestrianStandIn::kill(glm::vec3 impact) {
    // A second hit changes nothing: the first impact, throw and countdown to removal stand.
    if (state_ == "Dead") return;
    impact_ = impact;
    state_ = "Dead";
    velocity_ = impact + glm::vec3(0.0f, static_cast<float>(THROW_UP), 0.0f);
    // The height at the moment of death serves as the floor of the throw, so the body lands level
    // with where it stood.
    ground_y_ = global_position().y;
    dead_time_ = 0.0;
    // Cars no longer sense it, nor run into it: a pair collides when either side sees the other.
    if (engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
        world && world->is_valid(body_->body())) {
        world->set_layer(body_->body(), engine::physics::NO_LAYERS);
        world->set_mask(body_->body(), engine::physics::NO_LAYERS);
    }
}

void PedestrianStandIn::dodge(const engine::Node3D& vehicle, double clear) {
    // A call repeated during the same step is ignored, so the target is not pushed further each
    // tick. A dodge may still replace an evade, and the reverse.
    if (pinned_ || state_ == "Dodge" || state_ == "Dead") return;
    const engine::Transform3D& car = vehicle.global_transform();
    // A car's +x is its left-hand side.
    glm::vec3 right = flat(-car.basis[0]);
    // A car lying on its side has an upright x axis with no flat part, which cannot be normalised.
    if (glm::length(right) < 1e-6f) return;
    right = glm::normalize(right);
    const double lateral = glm::dot(flat(global_position() - car.origin), right);
    const float side = lateral >= 0.0 ? 1.0f : -1.0f;
    // Only the missing clearance is walked: with clear at 2.0 m, a body 0.5 m off the car's axis
    // moves 1.5 m, and one at 1.9 m moves MIN_STEP, not 0.1 m.
    const double distance = std::max(clear - std::abs(lateral), MIN_STEP);
    step_aside(right * side * static_cast<float>(distance), DODGE_TIME, "Dodge");
}

void PedestrianStandIn::evade(const engine::Node3D& vehicle, double clear) {
    if (pinned_ || state_ == "Evade" || state_ == "Dead") return;
    glm::vec3 away = flat(global_position() - vehicle.global_position());
    // A body exactly at the car's origin has no direction away from it, so the car's x axis stands
    // in.
    away = glm::length(away) > 1e-6f ? glm::normalize(away) : flat(vehicle.global_transform().basis[0]);
    step_aside(away * static_cast<float>(clear), EVADE_TIME, "Evade");
}

void PedestrianStandIn::step_aside(glm::vec3 offset, double duration, const char* state) {
    state_ = state;
    step_from_ = global_position();
    step_to_ = step_from_ + offset;
    step_time_ = 0.0;
    step_length_ = duration;
    // Reported through velocity() only; step places the body by interpolation and does not
    // integrate this value.
    velocity_ = offset / static_cast<float>(duration);
}

void PedestrianStandIn::pin() {
    // Turns away later dodges and evades; kill still takes effect.
    pinned_ = true;
    velocity_ = glm::vec3(0.0f);
}

void PedestrianStandIn::set_idle_time(double min_s, double max_s) {
    idle_min_ = min_s;
    idle_max_ = max_s;
    // A stand-in has no walk to resume: restarting its state is standing where it is.
    if (state_ == "Idle") velocity_ = glm::vec3(0.0f);
}

void PedestrianStandIn::_physics_process(double delta) { step(delta); }

void PedestrianStandIn::step(double delta) {
    if (state_ == "Dead") {
        dead_time_ += delta;
        if (dead_time_ >= FREE_AFTER) {
            queue_free();
            return;
        }
        glm::vec3 p = global_position();
        // The speed test lets the throw start: on the first tick the body is still at ground
        // height but moving up. Once landed, its velocity is zero and it rests here until freed.
        if (p.y <= ground_y_ && velocity_.y <= 0.0f) return;
        velocity_.y -= static_cast<float>(GRAVITY * delta);
        p += velocity_ * static_cast<float>(delta);
        if (p.y <= ground_y_) {
            p.y = static_cast<float>(ground_y_);
            velocity_ = glm::vec3(0.0f);
        }
        set_global_position(p);
        return;
    }
    if (state_ != "Dodge" && state_ != "Evade") return;
    step_time_ += delta;
    // Clamped so that a long tick ends exactly on step_to_. A dodge 0.15 s into its 0.45 s has
    // covered a third of the way.
    const double k = std::clamp(step_time_ / step_length_, 0.0, 1.0);
    set_global_position(step_from_ + (step_to_ - step_from_) * static_cast<float>(k));
    if (k >= 1.0) {
        state_ = "Idle";
        velocity_ = glm::vec3(0.0f);
    }
}

}  // namespace game
