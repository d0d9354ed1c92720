/*
 * Keeps a scene node and its kinematic physics body in step. The physics body exists only while
 * the node is in the tree, but model, layer and car id live in the node. assign and set_layer
 * therefore work without a physics body, and create_body applies the stored model and layer later.
 */
#include "src/traffic/traffic_body.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/format.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"

namespace game {

TrafficBody::TrafficBody(const std::array<glm::vec3, MODEL_COUNT>& sizes) : Node3D("VoitureLibre"), sizes_(sizes) {
    add_to_group(GROUP);
}

TrafficBody::~TrafficBody() { destroy_body(); }

// A car 1.8 × 1.5 × 4.5 m gives half extents 0.875, 0.7 and 2.225. With shape_lift at 0.8 the box
// spans 0.1 to 1.5 m in height: the cut comes off the bottom.
glm::vec3 TrafficBody::shape_half(glm::vec3 size) { return (size - glm::vec3(0.05F, 0.1F, 0.05F)) * 0.5F; }

void TrafficBody::_enter_tree() {
    Node3D::_enter_tree();
    create_body();
}

void TrafficBody::_exit_tree() {
    destroy_body();
    Node3D::_exit_tree();
}

void TrafficBody::create_body() {
    world_ = engine::World3D::current().physics;
    if (!world_ || world_->is_valid(body_)) return;
    engine::physics::BodySettings s;
    s.kind = engine::physics::BodyKind::kinematic;
    s.pose.position = global_transform().origin;
    for (int m = 0; m < MODEL_COUNT; ++m) {
        engine::physics::ShapePart part;
        part.shape = engine::physics::Shape::box(shape_half(sizes_[m]));
        part.local.position = glm::vec3(0.0F, shape_lift(sizes_[m]), 0.0F);
        part.name = engine::format("Shape%d", m);
        // All the models' boxes are made now, so a reused body changes model by switching two
        // flags instead of being rebuilt.
        part.disabled = m != model_;
        s.shapes.push_back(std::move(part));
    }
    s.layer = layer_;
    s.mask = engine::physics::NO_LAYERS;
    s.user_data = instance_id();
    body_ = world_->create_body(s);
}

void TrafficBody::destroy_body() {
    if (world_ && world_->is_valid(body_)) world_->remove_body(body_);
    // Clearing the handle makes a second call harmless, as when the destructor runs after
    // _exit_tree.
    body_ = {};
}

void TrafficBody::assign(int car_id, int model) {
    model = std::clamp(model, 0, MODEL_COUNT - 1);
    // model_ still holds the old model here, so the old box can be switched off before the field
    // is overwritten.
    if (world_ && world_->is_valid(body_) && model != model_) {
        world_->set_shape_disabled(body_, model_, true);
        world_->set_shape_disabled(body_, model, false);
    }
    model_ = model;
    car_id_ = car_id;
    placed_ = false;
    set_name(engine::format("Voiture_%d", car_id));
    set_meta(MARK, car_id);
    set_visible(true);
}

void TrafficBody::release() {
    car_id_ = -1;
    placed_ = false;
    remove_meta(MARK);
    set_layer(engine::physics::NO_LAYERS);
    set_visible(false);
    engine::Transform3D away;
    away.origin = PARKED_AWAY;
    set_global_transform(away);
    if (world_ && world_->is_valid(body_)) world_->set_pose(body_, {PARKED_AWAY, glm::quat(1.0F, 0.0F, 0.0F, 0.0F)});
}

void TrafficBody::place(const glm::mat4& xform) {
    engine::Transform3D t;
    t.basis = glm::mat3(xform);
    t.origin = glm::vec3(xform[3]);
    set_global_transform(t);
    if (world_ && world_->is_valid(body_)) {
        glm::mat3 b = t.basis;
        // quat_cast expects a pure rotation, so any scale is taken out of the axes first; the
        // node's own transform keeps it.
        for (int c = 0; c < 3; ++c) b[c] = glm::normalize(b[c]);
        world_->set_pose(body_, {t.origin, glm::quat_cast(b)});
    }
    placed_ = true;
}

void TrafficBody::set_layer(engine::physics::LayerMask layer) {
    if (layer == layer_) return;
    layer_ = layer;
    if (world_ && world_->is_valid(body_)) world_->set_layer(body_, layer);
}

}  // namespace game
