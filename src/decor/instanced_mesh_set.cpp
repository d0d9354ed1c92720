/*
 * Draws many copies of one mesh through a single instanced node whose renderer objects live only
 * while it is in the tree. Entering allocates a fixed room with nothing shown; write() then fills
 * the first places and shows them. Leaving frees both objects and entering again starts empty, so
 * the owner must write again after each entry.
 */
#include "src/decor/instanced_mesh_set.h"

#include <algorithm>

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"

namespace game {

namespace {

engine::render::RenderServer* server() { return engine::World3D::current().render; }

}  // namespace

InstancedMeshSet::InstancedMeshSet(std::string name, std::shared_ptr<engine::Mesh> mesh,
                                         engine::render::MaterialId material, int room, bool shadows)
    : Node3D(std::move(name)), mesh_(std::move(mesh)), material_(material), room_(std::max(room, 0)), shadows_(shadows) {
    set_meta("count", 0);
}

// Harmless after _exit_tree(), since release() leaves both handles invalid.
InstancedMeshSet::~InstancedMeshSet() { release(); }

void InstancedMeshSet::release() {
    engine::render::RenderServer* rs = server();
    // The instance goes before the multimesh it draws.
    if (rs && instance_.is_valid()) rs->free(instance_);
    if (rs && multimesh_.is_valid()) rs->free(multimesh_);
    instance_ = {};
    multimesh_ = {};
}

void InstancedMeshSet::_enter_tree() {
    Node3D::_enter_tree();
    engine::render::RenderServer* rs = server();
    // A valid instance means the set is already built; building again would lose the old handles.
    if (!rs || !mesh_ || instance_.is_valid()) return;
    multimesh_ = rs->multimesh_create();
    rs->multimesh_set_mesh(multimesh_, mesh_->id());
    rs->multimesh_allocate(multimesh_, static_cast<uint32_t>(room_));
    rs->multimesh_set_visible_instances(multimesh_, 0);
    // A set may spread over kilometres (the boats along the quays): each is culled on its own.
    rs->multimesh_set_instance_culling(multimesh_, true);
    instance_ = rs->instance_create();
    rs->instance_set_multimesh(instance_, multimesh_);
    if (material_.is_valid()) rs->instance_set_material_override(instance_, material_);
    rs->instance_set_cast_shadows(instance_, shadows_ ? engine::render::ShadowCasting::on : engine::render::ShadowCasting::off);
    if (range_.end > 0.0F) rs->instance_set_visibility_range(instance_, range_);
    // The new multimesh is empty, whatever was written before the last exit.
    count_ = 0;
    set_meta("count", 0);
    apply_visible();
}

void InstancedMeshSet::set_visibility_range(const engine::render::VisibilityRange& range) {
    range_ = range;
    engine::render::RenderServer* rs = server();
    if (rs && instance_.is_valid()) rs->instance_set_visibility_range(instance_, range_);
}

void InstancedMeshSet::_exit_tree() {
    release();
    Node3D::_exit_tree();
}

void InstancedMeshSet::_visibility_changed() { apply_visible(); }

void InstancedMeshSet::apply_visible() {
    engine::render::RenderServer* rs = server();
    if (rs && instance_.is_valid()) rs->instance_set_visible(instance_, is_visible_in_tree() && count_ > 0);
}

void InstancedMeshSet::write(std::span<const glm::mat4> xforms, std::span<const glm::vec4> custom) {
    // The shortest input wins: 12 transforms and 12 custom values with room for 10 give 10, and
    // the rest are dropped.
    count_ = static_cast<int>(std::min({xforms.size(), custom.size(), static_cast<size_t>(room_)}));
    set_meta("count", count_);
    engine::render::RenderServer* rs = server();
    if (rs && multimesh_.is_valid()) {
        for (int i = 0; i < count_; ++i) {
            const auto u = static_cast<uint32_t>(i);
            rs->multimesh_instance_set_transform(multimesh_, u, xforms[u]);
            rs->multimesh_instance_set_custom_data(multimesh_, u, custom[u]);
        }
        // Places past the count keep their old data but are not drawn.
        rs->multimesh_set_visible_instances(multimesh_, count_);
    }
    // This also shows a set that its owner had hidden, as soon as something is written.
    set_visible(count_ > 0);
    // Called directly because the count may have changed while the node's own visibility did not.
    apply_visible();
}

}  // namespace game
