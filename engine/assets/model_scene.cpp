/*
 * Turns read model data into node trees. Construction converts the clips and works out which nodes
 * would be empty; the first instantiate call creates the renderer resources, and later calls reuse
 * them. Each tree is built in passes: ordinary nodes first, then the skeleton with its skinned
 * meshes, then nodes hanging from bones, and last the descendants of those. Shown meshes hold
 * shared ownership of the whole resource set, so it can outlive the ModelScene.
 */
#include "engine/assets/model_scene.h"

#include <cmath>
#include <string>
#include <unordered_set>

#include "engine/anim/animation_player.h"
#include "engine/anim/track_path.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/bone_attachment3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"

namespace engine::assets {

namespace {

// Textures on the renderer, freed last (after the materials that sample them).
struct Textures {
    // In the order of ModelData::textures, or empty when there was no renderer.
    std::vector<render::TextureId> ids;
    ~Textures() {
        if (auto* rs = World3D::current().render) {
            for (const render::TextureId id : ids) rs->free(id);
        }
    }
};

// The sRGB transfer curve, for materials whose colors are given in sRGB: 0.5 becomes about 0.735,
// and 0.002, on the straight part, about 0.026. Input is clamped first, so an emission above 1
// comes out as 1.
float to_srgb(float linear) {
    linear = std::clamp(linear, 0.0f, 1.0f);
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

render::StandardMaterial standard_material(const ModelMaterial& m, const Textures& textures) {
    render::StandardMaterial s;
    // Alpha is coverage, not light, so it is passed on without the curve.
    s.albedo_color = {to_srgb(m.base_color.r), to_srgb(m.base_color.g), to_srgb(m.base_color.b), m.base_color.a};
    // An index of -1, or an empty list for want of a renderer, leaves the material without a
    // texture.
    if (m.base_color_texture >= 0 && m.base_color_texture < static_cast<int>(textures.ids.size())) {
        s.albedo_texture = textures.ids[static_cast<size_t>(m.base_color_texture)];
    }
    s.use_vertex_color = m.vertex_colors;
    s.metallic = m.metallic;
    s.roughness = m.roughness;
    s.emission = {to_srgb(m.emission.r), to_srgb(m.emission.g), to_srgb(m.emission.b)};
    s.transparency = m.blend ? render::Transparency::alpha_blend : render::Transparency::opaque;
    s.cull = m.double_sided ? render::CullMode::disabled : render::CullMode::back;
    return s;
}

Transform3D to_transform(const ModelTransform& t) {
    Transform3D out;
    const glm::mat4 m = t.to_mat4();
    // The upper 3x3 carries rotation and scale together; glm stores columns, so m[3] is the
    // translation.
    out.basis = glm::mat3(m);
    out.origin = glm::vec3(m[3]);
    return out;
}

BonePose to_bone_pose(const ModelTransform& t) { return BonePose{t.position, t.rotation, t.scale}; }

}  // namespace

// Members are destroyed in reverse order: meshes go before the materials they use, and materials
// before the textures they sample. Keep `textures` first.
struct ModelResources {
    Textures textures;
    std::vector<std::shared_ptr<Material>> materials;
    std::shared_ptr<Material> fallback;  // surfaces without a material of the file
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::shared_ptr<const Skin>> skins;  // by ModelData::skins index
};

namespace {

// Built in order of dependence: materials need the texture ids, and surfaces need the material
// ids. List positions match those in ModelData, so its indices work here unchanged.
std::shared_ptr<ModelResources> make_resources(const ModelData& data, bool keep_arrays) {
    auto res = std::make_shared<ModelResources>();
    if (auto* rs = World3D::current().render) {
        for (const render::TextureData& t : data.textures) res->textures.ids.push_back(rs->texture_create(t));
    }
    for (const ModelMaterial& m : data.materials) {
        res->materials.push_back(std::make_shared<Material>(standard_material(m, res->textures)));
    }
    res->fallback = std::make_shared<Material>();
    for (const ModelMesh& mesh : data.meshes) {
        auto built = std::make_unique<Mesh>();
        for (const ModelSurface& s : mesh.surfaces) {
            const bool own = s.material >= 0 && s.material < static_cast<int>(res->materials.size());
            const render::MaterialId material = own ? res->materials[static_cast<size_t>(s.material)]->id() : res->fallback->id();
            if (keep_arrays) {
                built->add_kept_surface(std::make_shared<const render::SurfaceArrays>(s.arrays), material, digest_of(s.arrays));
            } else {
                built->add_surface(s.arrays, material);
            }
            // The surface just added is the last one, hence the count minus one. Those on the
            // fallback material get no name.
            if (own) built->set_surface_name(built->surface_count() - 1, data.materials[static_cast<size_t>(s.material)].name);
        }
        res->meshes.push_back(std::move(built));
    }
    for (const ModelSkin& skin : data.skins) {
        auto made = std::make_shared<Skin>();
        // Joints and inverse binds run in parallel; read_skin appends to both together.
        for (size_t j = 0; j < skin.joints.size(); ++j) made->binds.push_back({skin.joints[j], skin.inverse_binds[j]});
        res->skins.push_back(std::move(made));
    }
    return res;
}

// The mesh shown by an instance keeps every resource of the model alive.
std::shared_ptr<Mesh> shared_mesh(const std::shared_ptr<ModelResources>& res, int mesh) {
    // This shared_ptr points at the mesh but counts references on `res`, so no mesh is owned or
    // freed separately.
    return std::shared_ptr<Mesh>(res, res->meshes[static_cast<size_t>(mesh)].get());
}

std::unique_ptr<Node3D> make_node(const ModelNode& n, const std::shared_ptr<ModelResources>& res) {
    std::unique_ptr<Node3D> node;
    if (n.mesh >= 0 && n.mesh < static_cast<int>(res->meshes.size())) {
        node = std::make_unique<MeshInstance3D>(n.name, shared_mesh(res, n.mesh));
    } else {
        node = std::make_unique<Node3D>(n.name);
    }
    node->set_transform(to_transform(n.transform));
    return node;
}

}  // namespace

std::shared_ptr<anim::Animation> make_animation(const ModelClip& clip) {
    auto a = std::make_shared<anim::Animation>(clip.length, anim::LoopMode::none);
    for (const ModelTrack& t : clip.tracks) {
        // Position and scale keys come from `vectors`, rotation keys from `rotations`; the array
        // used must be at least as long as `times`.
        switch (t.kind) {
        case ModelTrackKind::position: {
            const int track = a->add_track(anim::TrackType::position, t.path);
            for (size_t k = 0; k < t.times.size(); ++k) a->insert_position_key(track, t.times[k], t.vectors[k]);
            break;
        }
        case ModelTrackKind::rotation: {
            const int track = a->add_track(anim::TrackType::rotation, t.path);
            for (size_t k = 0; k < t.times.size(); ++k) a->insert_rotation_key(track, t.times[k], t.rotations[k]);
            break;
        }
        case ModelTrackKind::scale: {
            const int track = a->add_track(anim::TrackType::scale, t.path);
            for (size_t k = 0; k < t.times.size(); ++k) a->insert_scale_key(track, t.times[k], t.vectors[k]);
            break;
        }
        }
    }
    return a;
}

namespace {

// The nodes whose content all went to the skeleton and that are left with nothing: no mesh, no
// child kept, no clip track on them; a node whose children all went that way went with them.
// Parents come before their children in the file's order.
std::vector<bool> emptied_nodes(const ModelData& d) {
    const size_t count = d.nodes.size();
    std::vector<std::string> paths(count);
    for (size_t i = 0; i < count; ++i) {
        const ModelNode& n = d.nodes[i];
        // The paths must match the tree that instantiate builds, or a clip's track would not be
        // recognized below. A node "Sword" on the bone "Hand" sits under the skeleton as
        // "Hand/Sword", whatever its parent in the file.
        const bool on_bone = n.bone_parent >= 0 && n.bone_parent < static_cast<int>(d.skeleton.bones.size());
        if (on_bone) {
            paths[i] = std::string(SKELETON_NODE_NAME) + "/" + d.skeleton.bones[static_cast<size_t>(n.bone_parent)].name + "/" + n.name;
        } else {
            paths[i] = n.parent >= 0 ? paths[static_cast<size_t>(n.parent)] + "/" + n.name : n.name;
        }
    }
    std::unordered_set<std::string> animated;
    for (const ModelClip& clip : d.clips) {
        for (const ModelTrack& track : clip.tracks) animated.insert(anim::TrackPath::parse(track.path).node);
    }
    std::vector<bool> had_child(count, false);
    std::vector<bool> kept_child(count, false);
    std::vector<bool> out(count, false);
    // Runs backwards so that a node's children are all settled before it is. Take an armature
    // whose one child held only skinned meshes: the child is emptied, the armature had a child but
    // kept none, so it goes too unless a clip moves it. A plain leaf that never had content is
    // kept, as it may serve as a marker.
    for (size_t i = count; i-- > 0;) {
        const ModelNode& n = d.nodes[i];
        out[i] = (n.to_skeleton || had_child[i]) && !kept_child[i] && n.mesh < 0 && !animated.count(paths[i]);
        if (n.parent < 0) continue;
        had_child[static_cast<size_t>(n.parent)] = true;
        // A kept child keeps its parent, so a node left out has no kept child that would lose its
        // place.
        if (!out[i]) kept_child[static_cast<size_t>(n.parent)] = true;
    }
    return out;
}

}  // namespace

ModelScene::ModelScene(std::shared_ptr<const ModelData> data) : data_(std::move(data)) {
    // Null data becomes an empty model, so data_ can be dereferenced everywhere else.
    if (!data_) data_ = std::make_shared<ModelData>();
    left_out_ = emptied_nodes(*data_);
    if (data_->clips.empty()) return;
    library_ = std::make_shared<anim::AnimationLibrary>();
    for (const ModelClip& c : data_->clips) library_->add_animation(c.name, make_animation(c));
}

ModelScene::~ModelScene() = default;

std::unique_ptr<Node3D> ModelScene::instantiate() {
    // Made once with the current keep_arrays_; changing that setting afterwards has no effect on
    // these meshes.
    if (!resources_) resources_ = make_resources(*data_, keep_arrays_);
    const ModelData& d = *data_;
    auto root = std::make_unique<Node3D>(d.name.empty() ? "Model" : d.name);
    // One entry per file node, null until it is made. The pointers only observe; the tree owns the
    // nodes.
    std::vector<Node3D*> made(d.nodes.size(), nullptr);
    std::vector<size_t> on_bones;
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        const ModelNode& n = d.nodes[i];
        if (n.bone_parent >= 0) {
            on_bones.push_back(i);
            continue;
        }
        if (left_out_[i]) continue;
        if (n.parent >= 0 && !made[static_cast<size_t>(n.parent)]) continue;  // below a bone: placed with it
        Node3D* parent = n.parent >= 0 ? made[static_cast<size_t>(n.parent)] : root.get();
        made[i] = static_cast<Node3D*>(parent->add_child(make_node(n, resources_)));
    }
    if (!d.skeleton.bones.empty()) {
        auto skeleton = std::make_unique<Skeleton3D>(SKELETON_NODE_NAME);
        skeleton->set_transform(to_transform(d.skeleton.transform));
        for (const ModelBone& b : d.skeleton.bones) skeleton->add_bone(b.name, b.parent, to_bone_pose(b.rest));
        for (const int mesh : d.skeleton.meshes) {
            const ModelMesh& m = d.meshes[static_cast<size_t>(mesh)];
            auto* shown = skeleton->emplace_child<MeshInstance3D>(m.name, shared_mesh(resources_, mesh));
            if (m.skin >= 0 && m.skin < static_cast<int>(resources_->skins.size())) {
                shown->set_skin(resources_->skins[static_cast<size_t>(m.skin)]);
                // The address stays valid when the skeleton is moved into the root below, since
                // only the unique_ptr moves.
                shown->set_skeleton(skeleton.get());
            }
        }
        // Nodes hanging from a bone go under one attachment per bone; their children follow.
        for (const size_t i : on_bones) {
            const std::string& bone = d.skeleton.bones[static_cast<size_t>(d.nodes[i].bone_parent)].name;
            // The attachment carries the bone's name, so a second node on the same bone finds the
            // first one's holder. A child of another type with that name fails the cast, and a new
            // holder is made.
            auto* holder = dynamic_cast<BoneAttachment3D*>(skeleton->find_child(bone));
            if (!holder) holder = skeleton->emplace_child<BoneAttachment3D>(bone, bone);
            made[i] = static_cast<Node3D*>(holder->add_child(make_node(d.nodes[i], resources_)));
        }
        // One forward pass reaches any depth because parents precede their children: each node
        // made here is ready when its own children come up.
        for (size_t i = 0; i < d.nodes.size(); ++i) {
            if (made[i] || left_out_[i] || d.nodes[i].parent < 0 || !made[static_cast<size_t>(d.nodes[i].parent)]) continue;
            made[i] = static_cast<Node3D*>(made[static_cast<size_t>(d.nodes[i].parent)]->add_child(make_node(d.nodes[i], resources_)));
        }
        root->add_child(std::move(skeleton));
    }
    if (library_) {
        auto player = std::make_unique<anim::AnimationPlayer>(ANIMATION_PLAYER_NAME);
        player->add_animation_library("", library_);
        root->add_child(std::move(player));
    }
    return root;
}

}  // namespace engine::assets
