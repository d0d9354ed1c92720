/*
 * Composes placements down the node tree and caches each node's place in the world. Setters write
 * the local transform, then mark the node and its followers dirty; global_transform() recomputes
 * on demand, climbing until it meets a node whose cache still holds. A top-level node cuts that
 * climb for placement but not for visibility. Change hooks run after the dirty flag is set,
 * parents before children, so an override can read the new place at once.
 */
#include "engine/scene3d/node3d.h"

#include <cmath>

#include <glm/glm.hpp>

namespace engine {

glm::mat4 Transform3D::to_mat4() const {
    glm::mat4 m(basis);
    m[3] = glm::vec4(origin, 1.0f);
    return m;
}

Transform3D Transform3D::operator*(const Transform3D& child) const {
    // The child applies first: under a parent scaled by 2 at x = 1, a child at x = 2 lands at 2 *
    // 2 + 1 = 5.
    return Transform3D{basis * child.basis, basis * child.origin + origin};
}

Transform3D Transform3D::inverse() const {
    const glm::mat3 inv = glm::inverse(basis);
    // Solves p = basis * q + origin for q, so the basis must be invertible; a zero scale on an
    // axis is not.
    return Transform3D{inv, -(inv * origin)};
}

Transform3D Transform3D::looking_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
    const glm::vec3 back = glm::normalize(eye - target);
    const glm::vec3 right = glm::normalize(glm::cross(up, back));
    const glm::vec3 true_up = glm::cross(back, right);
    return Transform3D{glm::mat3(right, true_up, back), eye};
}

// Reads back what yaw_basis() writes into the third column: a quarter turn puts +z at (1, 0, 0),
// and atan2(1, 0) is pi / 2.
float Transform3D::yaw() const { return std::atan2(basis[2].x, basis[2].z); }

glm::mat3 Transform3D::yaw_basis(float yaw) {
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    return glm::mat3(glm::vec3(c, 0, -s), glm::vec3(0, 1, 0), glm::vec3(s, 0, c));
}

Node3D::Node3D(std::string name) : Node(std::move(name)) {}

Node3D* Node3D::parent3d() const {
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* n = p->as_node3d()) return n;
    }
    return nullptr;
}

void Node3D::set_transform(const Transform3D& t) {
    local_ = t;
    invalidate_global();
}

void Node3D::set_position(glm::vec3 p) {
    local_.origin = p;
    invalidate_global();
}

const Transform3D& Node3D::global_transform() const {
    if (global_dirty_) {
        const Node3D* p = top_level_ ? nullptr : parent3d();
        global_ = p ? p->global_transform() * local_ : local_;
        global_dirty_ = false;
    }
    return global_;
}

void Node3D::set_global_transform(const Transform3D& t) {
    const Node3D* p = top_level_ ? nullptr : parent3d();
    set_transform(p ? p->global_transform().inverse() * t : t);
}

void Node3D::set_global_position(glm::vec3 p) {
    Transform3D t = global_transform();
    t.origin = p;
    set_global_transform(t);
}

namespace {

// Visits every Node3D below `n`, through plain nodes too. Recursive so that moving a node
// each frame allocates nothing.
template <class F>
void for_each_node3d_below(const Node* n, F&& fn) {
    for (const auto& c : n->get_children()) {
        if (auto* n3 = c->as_node3d()) fn(*n3);
        for_each_node3d_below(c.get(), fn);
    }
}

// Marks every Node3D below `n` whose place follows `n`'s: top-level nodes and what hangs
// below them keep theirs.
void invalidate_below(const Node* n) {
    for (const auto& c : n->get_children()) {
        if (Node3D* n3 = c->as_node3d()) {
            if (n3->is_set_as_top_level()) continue;
            n3->mark_global_dirty();
        }
        invalidate_below(c.get());
    }
}

}  // namespace

void Node3D::mark_global_dirty() {
    global_dirty_ = true;
    _global_transform_changed();
}

void Node3D::invalidate_global() {
    mark_global_dirty();
    invalidate_below(this);
}

void Node3D::set_as_top_level(bool on) {
    if (top_level_ == on) return;
    // The node keeps its place in the world.
    const Transform3D world = global_transform();
    top_level_ = on;
    // The world place was read under the old flag; this stores it under the new one, as it stands
    // when top-level, or relative to the parent otherwise.
    set_global_transform(world);
}

void Node3D::set_visible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    propagate_visibility();
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = n->parent3d()) {
        if (!n->visible_) return false;
    }
    return true;
}

void Node3D::propagate_visibility() {
    _visibility_changed();
    // Nodes with their own flag off are told too, so an override should ask is_visible_in_tree()
    // instead of assuming a flip.
    for_each_node3d_below(this, [](Node3D& n) { n._visibility_changed(); });
}

// No hook runs here, so a subclass that mirrors its place calls this first and then reads
// global_transform().
void Node3D::_enter_tree() { global_dirty_ = true; }

void Node3D::_exit_tree() { global_dirty_ = true; }

}  // namespace engine
