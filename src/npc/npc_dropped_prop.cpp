/*
 * Turns a scene node into a tumbling prop: the node is moved under a new parent, a rigid body is
 * created to match, and each tick copies the body's pose onto that parent. A static list of live
 * props, in order of creation, enforces the cap. Every way out goes through release(), which takes
 * the prop off the list and destroys its body at once, while the node itself is freed later by the
 * scene tree.
 */
#include "src/npc/npc_dropped_prop.h"

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/bike/contracts/rider_pose.h"
#include "src/npc/npc_camera_view.h"
#include "src/npc/npc_props.h"

namespace game {

namespace {

// The live ones, oldest first.
std::vector<NpcDroppedProp*>& live_list() {
    // Holds plain pointers without owning them; release() must remove a prop before it is
    // destroyed.
    static std::vector<NpcDroppedProp*> list;
    return list;
}

// Length of each basis column, so the result is never negative and a mirrored axis loses its sign.
glm::vec3 scale_of(const glm::mat3& b) { return {glm::length(b[0]), glm::length(b[1]), glm::length(b[2])}; }

}  // namespace

NpcDroppedProp::~NpcDroppedProp() { release(); }

void NpcDroppedProp::_exit_tree() {
    release();
    Node3D::_exit_tree();
}

// Can be called repeatedly: after the first call the list no longer holds the prop and the world
// pointer is null. Expiry, tree exit and the destructor may all reach it for one prop.
void NpcDroppedProp::release() {
    std::erase(live_list(), this);
    if (world_ && world_->is_valid(body_)) world_->remove_body(body_);
    world_ = nullptr;
    body_ = {};
}

NpcDroppedProp* NpcDroppedProp::drop(engine::Node3D* node, glm::vec3 impact, bool heavy, engine::Rng& rng) {
    if (!node || !node->is_inside_tree() || !node->parent()) return nullptr;
    engine::SceneTree* tree = node->tree();
    engine::Node* scene = tree->current_scene() ? tree->current_scene() : tree->root();
    // Read before the node is detached, while its global placement still includes its old parents.
    const engine::Transform3D at = node->global_transform();
    const glm::vec3 scale = scale_of(at.basis);
    // Rotation without scale, as the body's pose carries only a rotation and a position.
    const glm::mat3 turn = RiderPose::orthonormal(at.basis);

    auto* prop = scene->add(std::make_unique<NpcDroppedProp>("lache_" + node->name()));
    prop->set_global_transform({turn, at.origin});
    // Ownership passes from the old parent to the prop; the object stays the same, so `node`
    // remains valid below.
    std::unique_ptr<engine::Node> owned = node->parent()->remove_child(node);
    prop->add_child(std::move(owned));
    // The scale goes on the child because tick() overwrites the prop's own transform with rotation
    // and position alone.
    node->set_transform({glm::mat3(glm::vec3(scale.x, 0.0f, 0.0f), glm::vec3(0.0f, scale.y, 0.0f), glm::vec3(0.0f, 0.0f, scale.z)),
                         glm::vec3(0.0f)});
    node->set_visible(true);

    // Its box: the mesh's bounds times the scale, or a 10 cm cube.
    glm::vec3 lo(-0.05f), hi(0.05f);
    if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(node); mi && mi->mesh()) {
        // Bounds are looked up by the node's name; without an entry the small cube stays.
        if (const auto b = NpcProps::bounds(node->name())) std::tie(lo, hi) = *b;
    }
    // Thin things keep a minimum thickness: a side of 0.01 m is raised to 0.04, giving a half side
    // of 0.02.
    const glm::vec3 half = glm::max((hi - lo) * scale, glm::vec3(MIN_SIDE)) * 0.5f;
    // The node's origin need not be the middle of its mesh: bounds from 0 to 1 m in height put the
    // box 0.5 m up.
    const glm::vec3 centre = (lo + hi) * 0.5f * scale;

    prop->world_ = engine::World3D::current().physics;
    if (prop->world_) {
        engine::physics::BodySettings s;
        s.kind = engine::physics::BodyKind::rigid;
        s.pose = {at.origin, glm::quat_cast(turn)};
        s.shapes.push_back({engine::physics::Shape::box(half), {centre, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)}, "prop", false});
        s.layer = engine::physics::NO_LAYERS;
        s.mask = GROUND_MASK;
        s.mass = heavy ? HEAVY_MASS : LIGHT_MASS;
        s.linear_damping = 0.3f;
        s.angular_damping = 1.5f;
        // An impact of (5, 0, 0) starts the prop at (3, 2.5, 0) m/s.
        s.linear_velocity = impact * CARRY + glm::vec3(0.0f, LIFT, 0.0f);
        s.angular_velocity = {static_cast<float>(rng.range(-4.0, 4.0)), static_cast<float>(rng.range(-2.0, 2.0)),
                              static_cast<float>(rng.range(-4.0, 4.0))};
        prop->body_ = prop->world_->create_body(s);
    }
    std::vector<NpcDroppedProp*>& list = live_list();
    list.push_back(prop);
    while (static_cast<int>(list.size()) > MAX_LIVE) {
        NpcDroppedProp* oldest = list.front();
        // Shortens the list immediately, which lets the loop end; queue_free() alone is deferred.
        oldest->release();
        oldest->queue_free();
    }
    return prop;
}

int NpcDroppedProp::live_count() { return static_cast<int>(live_list().size()); }

NpcDroppedProp* NpcDroppedProp::live(int i) {
    const std::vector<NpcDroppedProp*>& list = live_list();
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}

void NpcDroppedProp::clear() {
    while (!live_list().empty()) {
        NpcDroppedProp* p = live_list().front();
        p->release();
        p->queue_free();
    }
}

bool NpcDroppedProp::out_of_sight() const {
    const engine::Camera3D* camera = engine::Camera3D::current();
    // Without a camera nothing counts as hidden, and the prop stays until its lifetime ends.
    if (!camera) return false;
    const glm::vec3 p = global_position();
    return glm::length(p - camera->global_position()) > HIDDEN_DIST && !npc_in_view(*camera, p);
}

void NpcDroppedProp::tick(double delta) {
    // A prop already released can still be ticked before the tree frees it.
    if (is_queued_for_deletion()) return;
    age_ += delta;
    if (world_ && world_->is_valid(body_)) {
        const engine::physics::Pose pose = world_->pose(body_);
        set_global_transform({glm::mat3_cast(pose.rotation), pose.position});
    }
    if (age_ >= LIFETIME) {
        release();
        queue_free();
        return;
    }
    if (age_ < MIN_AGE) return;
    // The countdown starts at zero, so the first check falls on the first tick at MIN_AGE and
    // later ones follow every CHECK_STEP.
    check_ -= delta;
    if (check_ > 0.0) return;
    check_ = CHECK_STEP;
    if (out_of_sight()) {
        release();
        queue_free();
    }
}

}  // namespace game
