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
    : Node3D(std::move(name)), shape_data(std::move(shape)) {}

CollisionShape3D::~CollisionShape3D() { leave_body(); }

void CollisionShape3D::_exit_tree() {
    leave_body();
    Node3D::_exit_tree();
}

void CollisionShape3D::leave_body() {
    if (body) body->shape_left(*this);
    body = nullptr;
    index = -1;
}

void CollisionShape3D::set_disabled(bool d) {
    if (disabled == d) return;
    disabled = d;
    if (body) body->shape_disabled_changed(*this);
}

StaticBody3D::StaticBody3D(std::string name, StaticBodySettings settings)
    : Node3D(std::move(name)), config(settings) {}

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

void StaticBody3D::rebuild() {
    destroy_body();
    if (is_inside_tree()) create_body();
}

void StaticBody3D::create_body() {
    destroy_body();
    physics::BodySettings s;
    s.kind = config.kinematic ? physics::BodyKind::kinematic : physics::BodyKind::static_body;
    s.pose = to_pose(global_transform());
    s.layer = config.layer;
    s.mask = config.mask;
    s.friction = config.friction;
    s.user_data = instance_id();
    for (const auto& c : get_children()) {
        auto* shape = dynamic_cast<CollisionShape3D*>(c.get());
        if (!shape) continue;
        shape->body = this;
        shape->index = static_cast<int>(parts.size());
        parts.push_back(shape);
        s.shapes.push_back(physics::ShapePart{shape->shape_data, to_pose(shape->transform()), shape->name(), shape->disabled});
    }
    if (parts.empty() || !world()) return;
    handle = world()->create_body(s);
}

void StaticBody3D::destroy_body() {
    for (CollisionShape3D* shape : parts) {
        if (!shape) continue;
        shape->body = nullptr;
        shape->index = -1;
    }
    parts.clear();
    if (world() && world()->is_valid(handle)) world()->remove_body(handle);
    handle = {};
}

void StaticBody3D::shape_left(const CollisionShape3D& shape) {
    if (shape.index < 0 || static_cast<size_t>(shape.index) >= parts.size()) return;
    parts[static_cast<size_t>(shape.index)] = nullptr;
    // What it took up in the world goes with it.
    if (world() && world()->is_valid(handle)) world()->set_shape_disabled(handle, shape.index, true);
}

void StaticBody3D::shape_disabled_changed(const CollisionShape3D& shape) {
    if (world() && shape.index >= 0) world()->set_shape_disabled(handle, shape.index, shape.disabled);
}

void StaticBody3D::_global_transform_changed() {
    if (world() && world()->is_valid(handle)) world()->set_pose(handle, to_pose(global_transform()));
}

}  // namespace engine
