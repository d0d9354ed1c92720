#pragma once
// MeshInstance3D: shows a mesh at the node's place while it is in the tree and visible.

#include <memory>
#include <vector>

#include "engine/render/bone_source.h"
#include "engine/render/instance_settings.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_skinning.h"
#include "engine/scene3d/node3d.h"

namespace engine {

class MeshInstance3D : public Node3D, public render::BoneSource {
public:
    explicit MeshInstance3D(std::string name = "MeshInstance3D", std::shared_ptr<Mesh> mesh = nullptr);
    ~MeshInstance3D() override;

    void set_mesh(std::shared_ptr<Mesh> mesh);
    [[nodiscard]] const std::shared_ptr<Mesh>& mesh() const { return shown_; }
    [[nodiscard]] int surface_count() const { return shown_ ? shown_->surface_count() : 0; }
    void set_material_override(std::shared_ptr<Material> material);
    void set_cast_shadows(render::ShadowCasting mode);
    // Render layers (bit n - 1: layer n, default layer 1 only); a camera draws the node when its
    // cull mask meets them.
    void set_layers(uint32_t layers);
    [[nodiscard]] uint32_t layers() const { return layers_; }
    void set_visibility_range(const render::VisibilityRange& range);
    [[nodiscard]] const render::VisibilityRange& visibility_range() const { return range_; }
    [[nodiscard]] render::ShadowCasting cast_shadows() const { return shadows_; }
    [[nodiscard]] const std::shared_ptr<Material>& material_override() const { return material_override_; }
    // One surface drawn with its own material (null gives the mesh's back); the whole-instance
    // override, when set, still wins.
    void set_surface_override_material(int surface, std::shared_ptr<Material> material);
    [[nodiscard]] std::shared_ptr<Material> surface_override_material(int surface) const;
    // This node shows only while `parent` is hidden for being nearer than its range's begin
    // (held weakly; null: no parent). The parent should enter the tree first.
    void set_visibility_parent(const MeshInstance3D* parent);
    [[nodiscard]] MeshInstance3D* visibility_parent() const { return vis_parent_.get(); }
    [[nodiscard]] render::InstanceId instance_id_in_renderer() const { return instance_; }

    // Skinning: the mesh follows `skeleton`'s bones through `skin` after every pose pass. The
    // renderer takes the palette when it is about to draw the mesh (a level of detail out of
    // range works nothing out while its skeleton moves).
    void set_skin(std::shared_ptr<const Skin> skin);
    [[nodiscard]] const std::shared_ptr<const Skin>& skin() const { return skinning_.skin(); }
    // Held weakly; null unbinds.
    void set_skeleton(Skeleton3D* skeleton);
    [[nodiscard]] Skeleton3D* skeleton() const { return skinning_.skeleton(); }
    // One matrix per joint of the skin from the last pose pass, in this node's space, worked
    // out on asking.
    [[nodiscard]] std::span<const glm::mat4> bone_palette() const;
    bool write_bones(std::vector<glm::mat4>& bones) override;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _global_transform_changed() override;
    void _visibility_changed() override;

private:
    void push_all();
    void follow_skeleton();
    void pose_changed();
    void give_bone_source();

    std::shared_ptr<Mesh> shown_;
    std::shared_ptr<Material> material_override_;
    std::vector<std::shared_ptr<Material>> surface_overrides_;
    render::ShadowCasting shadows_ = render::ShadowCasting::on;
    uint32_t layers_ = 1;
    render::VisibilityRange range_;
    ObjectRef<MeshInstance3D> vis_parent_;
    render::InstanceId instance_;
    mutable MeshSkinning skinning_;  // a cache of the skeleton's pose: read out when asked
    ObjectId followed_ = 0;  // the skeleton whose pose updates are connected
    uint32_t given_version_ = UINT32_MAX;  // of the palette the renderer last took
};

}  // namespace engine
