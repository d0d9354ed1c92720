/*
 * Shows a mesh through a render instance that is created on entering the tree and freed on leaving
 * it. Setters store their value in the node first and forward it only when an instance exists;
 * push_all() sends the stored state to a new instance. For a skinned mesh, the skeleton's pose
 * signal merely tells the renderer that the bones changed, and the renderer fetches the matrices
 * through write_bones().
 */
#include "engine/scene3d/mesh_instance3d.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"

namespace engine {

namespace {
render::RenderServer* rs() { return World3D::current().render; }
}  // namespace

MeshInstance3D::MeshInstance3D(std::string name, std::shared_ptr<Mesh> mesh)
    : Node3D(std::move(name)), shown_(std::move(mesh)) {}

MeshInstance3D::~MeshInstance3D() {
    if (auto* sk = skinning_.skeleton()) sk->pose_updated.disconnect_owner(this);
    if (instance_.is_valid() && rs()) rs()->free(instance_);
}

// Skin and skeleton may be set in either order: both setters call the same two helpers, which do
// nothing until the pair is complete.
void MeshInstance3D::set_skin(std::shared_ptr<const Skin> skin) {
    skinning_.set_skin(std::move(skin));
    follow_skeleton();
    give_bone_source();
}

void MeshInstance3D::set_skeleton(Skeleton3D* skeleton) {
    if (auto* old = skinning_.skeleton(); old && old != skeleton) old->pose_updated.disconnect_owner(this);
    followed_ = 0;
    skinning_.set_skeleton(skeleton);
    follow_skeleton();
    give_bone_source();
}

// Listens to the skeleton's pose passes while bound (the connection ends with either node).
void MeshInstance3D::follow_skeleton() {
    Skeleton3D* sk = skinning_.skeleton();
    // The remembered id prevents a second connection when only the skin is replaced, which would
    // report each pose pass twice.
    if (!sk || !skinning_.skin() || followed_ == sk->instance_id()) return;
    followed_ = sk->instance_id();
    sk->pose_updated.connect(this, [this] { pose_changed(); });
}

// Computes no matrices; that waits until write_bones() is called.
void MeshInstance3D::pose_changed() {
    if (instance_.is_valid() && rs()) rs()->instance_bones_changed(instance_);
}

// While bound, the renderer asks this node for the palette it draws the mesh with.
void MeshInstance3D::give_bone_source() {
    if (!instance_.is_valid() || !rs() || !skinning_.skeleton() || !skinning_.skin()) return;
    // Resets the record of what was handed out, so the next write_bones() delivers the palette
    // even if its version has not moved since an earlier instance received it.
    given_version_ = UINT32_MAX;
    rs()->instance_set_bone_source(instance_, ObjectRef<render::BoneSource>(this));
}

// Brings the palette up to date before returning it. The span does not own the matrices, so
// callers should ask again rather than hold it across pose changes.
std::span<const glm::mat4> MeshInstance3D::bone_palette() const {
    (void)skinning_.update(*this);
    return skinning_.palette();
}

// Returns false and leaves `bones` untouched when this palette version was already delivered:
// after handing out version 7, further calls return false until an update changes the version.
bool MeshInstance3D::write_bones(std::vector<glm::mat4>& bones) {
    (void)skinning_.update(*this);
    if (skinning_.palette_version() == given_version_) return false;
    given_version_ = skinning_.palette_version();
    const std::span<const glm::mat4> palette = skinning_.palette();
    bones.assign(palette.begin(), palette.end());
    return true;
}

void MeshInstance3D::set_mesh(std::shared_ptr<Mesh> mesh) {
    shown_ = std::move(mesh);
    // A null mesh is sent as an empty id, which leaves the instance with nothing to draw.
    if (instance_.is_valid() && rs()) rs()->instance_set_mesh(instance_, shown_ ? shown_->id() : render::MeshId{});
}

void MeshInstance3D::set_material_override(std::shared_ptr<Material> material) {
    material_override_ = std::move(material);
    if (instance_.is_valid() && rs()) {
        rs()->instance_set_material_override(instance_, material_override_ ? material_override_->id() : render::MaterialId{});
    }
}

void MeshInstance3D::set_surface_override_material(int surface, std::shared_ptr<Material> material) {
    if (surface < 0) return;
    // Grows the list on demand: surface 3 on an empty list makes four slots, the first three null.
    // The index is not compared with the mesh's surface count, so overrides can be set before the
    // mesh.
    if (static_cast<size_t>(surface) >= surface_overrides_.size()) surface_overrides_.resize(static_cast<size_t>(surface) + 1);
    surface_overrides_[static_cast<size_t>(surface)] = std::move(material);
    if (instance_.is_valid() && rs()) {
        const auto& m = surface_overrides_[static_cast<size_t>(surface)];
        // Passing a null material removes the override by sending an empty id.
        rs()->instance_set_surface_override_material(instance_, surface, m ? m->id() : render::MaterialId{});
    }
}

std::shared_ptr<Material> MeshInstance3D::surface_override_material(int surface) const {
    if (surface < 0 || static_cast<size_t>(surface) >= surface_overrides_.size()) return nullptr;
    return surface_overrides_[static_cast<size_t>(surface)];
}

void MeshInstance3D::set_cast_shadows(render::ShadowCasting mode) {
    shadows_ = mode;
    if (instance_.is_valid() && rs()) rs()->instance_set_cast_shadows(instance_, mode);
}

void MeshInstance3D::set_layers(uint32_t layers) {
    layers_ = layers;
    if (instance_.is_valid() && rs()) rs()->instance_set_layers(instance_, layers);
}

void MeshInstance3D::set_visibility_range(const render::VisibilityRange& r) {
    range_ = r;
    if (instance_.is_valid() && rs()) rs()->instance_set_visibility_range(instance_, r);
}

void MeshInstance3D::set_visibility_parent(const MeshInstance3D* parent) {
    // Held as a reference to the node, not as a renderer id, so push_all() can ask the parent for
    // the id it has at that moment.
    vis_parent_ = ObjectRef<MeshInstance3D>(parent);
    if (!instance_.is_valid() || !rs()) return;
    rs()->instance_set_visibility_parent(instance_, parent ? parent->instance_id_in_renderer() : render::InstanceId{});
}

// Brings a newly created instance up to the node's state, including changes made while there was
// no instance to receive them. Null overrides are skipped because a new instance has none to
// clear. A property added to this class needs a line here as well as in its setter, or it is lost
// when the node re-enters the tree.
void MeshInstance3D::push_all() {
    render::RenderServer* server = rs();
    if (!server || !instance_.is_valid()) return;
    server->instance_set_mesh(instance_, shown_ ? shown_->id() : render::MeshId{});
    if (material_override_) server->instance_set_material_override(instance_, material_override_->id());
    for (size_t i = 0; i < surface_overrides_.size(); ++i) {
        if (surface_overrides_[i]) server->instance_set_surface_override_material(instance_, static_cast<int>(i), surface_overrides_[i]->id());
    }
    server->instance_set_cast_shadows(instance_, shadows_);
    server->instance_set_layers(instance_, layers_);
    server->instance_set_visibility_range(instance_, range_);
    if (const MeshInstance3D* p = vis_parent_.get()) server->instance_set_visibility_parent(instance_, p->instance_id_in_renderer());
    server->instance_set_transform(instance_, global_transform().to_mat4());
    server->instance_set_visible(instance_, is_visible_in_tree());
    give_bone_source();
}

void MeshInstance3D::_enter_tree() {
    Node3D::_enter_tree();
    // Must come before push_all(), which returns at once without a valid instance.
    if (rs() && !instance_.is_valid()) instance_ = rs()->instance_create();
    push_all();
}

void MeshInstance3D::_exit_tree() {
    if (instance_.is_valid() && rs()) rs()->free(instance_);
    // With the handle cleared, setters go back to storing only, and the next entry creates a new
    // instance.
    instance_ = {};
    Node3D::_exit_tree();
}

void MeshInstance3D::_global_transform_changed() {
    // A move made without an instance is not lost, as push_all() sends the current transform at
    // entry.
    if (instance_.is_valid() && rs() && is_inside_tree()) rs()->instance_set_transform(instance_, global_transform().to_mat4());
}

void MeshInstance3D::_visibility_changed() {
    // Sends the visibility in the tree, not the node's own flag, so a hidden ancestor hides the
    // mesh too.
    if (instance_.is_valid() && rs()) rs()->instance_set_visible(instance_, is_visible_in_tree());
}

}  // namespace engine
