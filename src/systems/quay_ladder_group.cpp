/*
 * Draws a whole set of ladder instances through one multimesh and a single render instance, tied
 * to the node's time in the scene tree. Entering the tree builds both render objects from the
 * stored settings and transforms; leaving it or destroying the node frees them. In between, a
 * valid instance_ is what lets the transform and visibility callbacks forward changes.
 */
#include "src/systems/quay_ladder_group.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {
engine::render::RenderServer* rs() { return engine::World3D::current().render; }
}  // namespace

QuayLadderGroup::QuayLadderGroup(std::string name, LadderGroupSettings settings, std::vector<LadderInstance> instances)
    : Node3D(std::move(name)), settings_(std::move(settings)), instances_(std::move(instances)) {}

QuayLadderGroup::~QuayLadderGroup() { release(); }

// Clearing both handles makes a second call harmless: the destructor frees nothing more after
// _exit_tree() has run.
void QuayLadderGroup::release() {
    engine::render::RenderServer* server = rs();
    if (!server) return;
    // The instance goes first because it still refers to the multimesh.
    if (instance_.is_valid()) server->free(instance_);
    if (multimesh_.is_valid()) server->free(multimesh_);
    instance_ = {};
    multimesh_ = {};
}

void QuayLadderGroup::_enter_tree() {
    Node3D::_enter_tree();
    engine::render::RenderServer* server = rs();
    // A valid instance_ means the group is already built; without a mesh it stays invalid, so
    // later callbacks do nothing.
    if (!server || instance_.is_valid() || !settings_.mesh) return;
    multimesh_ = server->multimesh_create();
    server->multimesh_allocate(multimesh_, static_cast<uint32_t>(instances_.size()));
    server->multimesh_set_mesh(multimesh_, settings_.mesh->id());
    for (size_t i = 0; i < instances_.size(); ++i) {
        server->multimesh_instance_set_transform(multimesh_, static_cast<uint32_t>(i), instances_[i].transform);
        server->multimesh_instance_set_custom_data(multimesh_, static_cast<uint32_t>(i), instances_[i].custom);
    }
    if (settings_.cull_instances) {
        server->multimesh_set_instance_culling(multimesh_, true);
        server->multimesh_set_instance_range(multimesh_, settings_.instance_range);
    }
    instance_ = server->instance_create();
    server->instance_set_multimesh(instance_, multimesh_);
    if (settings_.material.is_valid()) server->instance_set_material_override(instance_, settings_.material);
    server->instance_set_cast_shadows(instance_, settings_.shadows);
    server->instance_set_visibility_range(instance_, settings_.range);
    // Changes made before instance_ existed were skipped by the callbacks, so the current
    // transform and visibility are pushed here.
    server->instance_set_transform(instance_, global_transform().to_mat4());
    server->instance_set_visible(instance_, is_visible_in_tree());
}

void QuayLadderGroup::_exit_tree() {
    release();
    Node3D::_exit_tree();
}

void QuayLadderGroup::_global_transform_changed() {
    if (instance_.is_valid() && rs() && is_inside_tree()) rs()->instance_set_transform(instance_, global_transform().to_mat4());
}

void QuayLadderGroup::_visibility_changed() {
    if (instance_.is_valid() && rs()) rs()->instance_set_visible(instance_, is_visible_in_tree());
}

}  // namespace game
