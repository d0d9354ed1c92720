/*
 * Builds one physics body from a node's direct collision shape children and keeps the two in step.
 * A shape's `index_` is its place both in `parts_` and in the body's shape list, and `body_` is
 * its way back to the owner. Creating sets these links, destroying clears them, and disabling or
 * removing a shape goes through them.
 */
#include "engine/scene3d/static_body3d.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/world3d.h"

namespace engine {

namespace {

physics::PhysicsWorld* world() { return World3D::current().physics; }

physics::Pose to_pose(const Transform3D& t) {
    // Bodies take rotation only: scale belongs in the shapes.
    const glm::mat3 b(glm::normalize(t.basis[0]), glm::normalize(t.basis[1]), glm::normalize(t.basis[2]));
    return physics::Pose{t.origin, glm::quat_cast(b)};
}

}  // namespace

CollisionShape3D::CollisionShape3D(std::string name, physics::Shape shape)
    : Node3D(std::move(name)), shape_data_(std::move(shape)) {}

CollisionShape3D::~CollisionShape3D() { leave_body(); }

void CollisionShape3D::_exit_tree() {
    leave_body();
    Node3D::_exit_tree();
}

void CollisionShape3D::leave_body() {
    // The owner finds the slot through `index_`, so it must be told before the index is reset.
    if (body_) body_->shape_left(*this);
    body_ = nullptr;
    index_ = -1;
}

// Outside a body only the flag changes; `create_body` reads it when the shape joins one.
void CollisionShape3D::set_disabled(bool d) {
    if (disabled_ == d) return;
    disabled_ = d;
    if (body_) body_->shape_disabled_changed(*this);
}

StaticBody3D::StaticBody3D(std::string name, StaticBodySettings settings)
    : Node3D(std::move(name)), config_(settings) {}

StaticBody3D::~StaticBody3D() { destroy_body(); }

void StaticBody3D::_enter_tree() {
    Node3D::_enter_tree();
    // On a second entry the children are already there.
    if (is_ready()) create_body();
}

void StaticBody3D::_ready() { create_body(); }

void StaticBody3D::_exit_tree() {
    destroy_body();
    Node3D::_exit_tree();
}

// Outside the tree this only drops the body; entering again makes a new one.
void StaticBody3D::rebuild() {
    destroy_body();
    if (is_inside_tree()) create_body();
}

void StaticBody3D::create_body() {
    // Starting from nothing lets this run repeatedly without leaving a second body behind.
    destroy_body();
    physics::BodySettings s;
    s.kind = config_.kinematic ? physics::BodyKind::kinematic : physics::BodyKind::static_body;
    s.pose = to_pose(global_transform());
    s.layer = config_.layer;
    s.mask = config_.mask;
    s.friction = config_.friction;
    s.user_data = instance_id();
    for (const auto& c : get_children()) {
        auto* shape = dynamic_cast<CollisionShape3D*>(c.get());
        if (!shape) continue;
        shape->body_ = this;
        shape->index_ = static_cast<int>(parts_.size());
        parts_.push_back(shape);
        s.shapes.push_back(physics::ShapePart{shape->shape_data_, to_pose(shape->transform()), shape->name(), shape->disabled_});
    }
    // The shapes stay linked even when no body is made.
    if (parts_.empty() || !world()) return;
    handle_ = world()->create_body(s);
}

void StaticBody3D::destroy_body() {
    for (CollisionShape3D* shape : parts_) {
        if (!shape) continue;
        // Cleared so that a shape destroyed later does not call back into this node.
        shape->body_ = nullptr;
        shape->index_ = -1;
    }
    parts_.clear();
    if (world() && world()->is_valid(handle_)) world()->remove_body(handle_);
    handle_ = {};
}

void StaticBody3D::shape_left(const CollisionShape3D& shape) {
    if (shape.index_ < 0 || static_cast<size_t>(shape.index_) >= parts_.size()) return;
    // The slot is emptied, not erased: erasing would shift later shapes away from their index in
    // the physics body.
    parts_[static_cast<size_t>(shape.index_)] = nullptr;
    // What it took up in the world goes with it.
    if (world() && world()->is_valid(handle_)) world()->set_shape_disabled(handle_, shape.index_, true);
}

void StaticBody3D::shape_disabled_changed(const CollisionShape3D& shape) {
    if (world() && shape.index_ >= 0) world()->set_shape_disabled(handle_, shape.index_, shape.disabled_);
}

// Applies to static bodies as well as kinematic ones, as the kind is not checked.
void StaticBody3D::_global_transform_changed() {
    if (world() && world()->is_valid(handle_)) world()->set_pose(handle_, to_pose(global_transform()));
}

}  // namespace engine
