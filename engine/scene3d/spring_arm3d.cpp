/*
 * Sweeps a sphere from the node along its +z axis and moves the Node3D children to the distance it
 * can travel. The sweep runs once on ready, so children are placed before the first processed
 * frame, and again in each process call.
 */
#include "engine/scene3d/spring_arm3d.h"

#include <algorithm>
#include <span>

#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"

namespace engine {

SpringArm3D::SpringArm3D(std::string name, SpringArmSettings settings)
    : Node3D(std::move(name)), config_(settings), current_(settings.length) {}

void SpringArm3D::add_excluded_body(physics::BodyHandle body) {
    if (excluded_count_ < MAX_EXCLUDED) excluded_[static_cast<size_t>(excluded_count_++)] = body;
}

// Closes the gap so that the first `excluded_count_` slots stay the ones in use. A body added
// twice holds two slots and loses one per call.
void SpringArm3D::remove_excluded_body(physics::BodyHandle body) {
    for (int i = 0; i < excluded_count_; ++i) {
        if (excluded_[static_cast<size_t>(i)] != body) continue;
        for (int j = i + 1; j < excluded_count_; ++j) excluded_[static_cast<size_t>(j - 1)] = excluded_[static_cast<size_t>(j)];
        --excluded_count_;
        return;
    }
}

void SpringArm3D::_ready() {
    set_process(true);
    update_arm();
}

void SpringArm3D::_process(double) { update_arm(); }

void SpringArm3D::update_arm() {
    const Transform3D& g = global_transform();
    const glm::vec3 axis = g.basis[2];
    const float scale = glm::length(axis);
    float length = config_.length;
    physics::PhysicsWorld* world = World3D::current().physics;
    // Without a world the arm keeps its full length; the scale test avoids dividing by a
    // zero-length axis.
    if (world && length > 0.0f && scale > 1e-6f) {
        physics::SweepQuery q;
        q.shape = physics::QueryShape::sphere(config_.radius);
        q.pose.position = g.origin;
        q.to = g.origin + axis / scale * length;
        q.filter.mask = config_.mask;
        q.filter.exclude = std::span<const physics::BodyHandle>(excluded_.data(), static_cast<size_t>(excluded_count_));
        // A 5 m arm stopped at fraction 0.5 with a 0.05 m margin gives 2.45 m. The clamp keeps a
        // very near hit from putting children behind the node.
        if (const auto hit = world->cast_shape(q)) length = std::max(0.0f, length * hit->fraction - config_.margin);
    }
    current_ = length;
    for (const std::unique_ptr<Node>& child : get_children()) {
        if (auto* n = dynamic_cast<Node3D*>(child.get())) {
            Transform3D t = n->transform();
            // Replaces the whole local position, so an offset set on a child is lost; its rotation
            // and scale stay.
            t.origin = glm::vec3(0.0f, 0.0f, length);
            n->set_transform(t);
        }
    }
}

}  // namespace engine
