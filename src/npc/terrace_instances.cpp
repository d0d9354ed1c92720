/*
 * Loads the two detail meshes of a terrace table once for the class and draws lists of tables
 * through a render server multimesh. `part` reads the model on first use; each node holds one mesh
 * and creates its server objects on entering the tree, then `write` replaces the whole list of
 * transforms. Leaving the tree frees those objects, so a node that comes back draws nothing until
 * the next `write`.
 */
#include "src/npc/terrace_instances.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/assets/model_data.h"
#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/furniture_models.h"
#include "src/npc/terrace_layer.h"

namespace game {

namespace {

constexpr int LEVELS = 2;
constexpr const char* NO_MATERIAL = "fm_matte";

struct Parts {
    bool read = false;
    std::array<std::shared_ptr<engine::Mesh>, LEVELS> meshes;
    std::vector<std::shared_ptr<engine::Material>> materials;   // kept alive with the meshes
};

Parts& parts() {
    static Parts p;
    return p;
}

engine::render::RenderServer* rs() { return engine::World3D::current().render; }

// The mesh of a model node, its surfaces drawn with the catalogue's material of their name.
std::shared_ptr<engine::Mesh> mesh_of(const engine::assets::ModelData& data, const engine::assets::ModelMesh& source, Parts& p) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (const engine::assets::ModelSurface& s : source.surfaces) {
        // A surface without a material, with an index out of range or with a nameless material
        // takes the name NO_MATERIAL, so the catalogue is asked with a name in every case.
        const bool named = s.material >= 0 && s.material < static_cast<int>(data.materials.size()) &&
                           !data.materials[static_cast<size_t>(s.material)].name.empty();
        const std::string name = named ? data.materials[static_cast<size_t>(s.material)].name : NO_MATERIAL;
        std::shared_ptr<engine::Material> material = FurnitureModels::_material(name);
        // The mesh is given only the material's id, which is why the pointer is then put in
        // `materials`; without a material the surface gets an empty id.
        mesh->add_surface(s.arrays, material ? material->id() : engine::render::MaterialId{});
        mesh->set_surface_name(mesh->surface_count() - 1, name);
        if (material) p.materials.push_back(std::move(material));
    }
    return mesh;
}

void read_parts(Parts& p) {
    // Set before any early return: a missing or unreadable model is not tried again until `clear`.
    p.read = true;
    // A missing model draws nothing; the tables still stand in the crowd's way.
    const auto path = engine::os::Folders::data_path(TerraceLayer::MODEL);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return;
    const std::shared_ptr<engine::assets::ModelScene> scene = engine::assets::ModelLoader::load_now(TerraceLayer::MODEL);
    if (!scene) return;
    const engine::assets::ModelData& data = scene->data();
    for (int lod = 0; lod < LEVELS; ++lod) {
        char name[32];
        std::snprintf(name, sizeof name, "terrasse_lod%d", lod);
        for (const engine::assets::ModelNode& n : data.nodes) {
            // Each level is looked up by node name and the first usable node wins; a level that is
            // not found keeps a null mesh without affecting the other.
            if (n.name != name || n.mesh < 0 || n.mesh >= static_cast<int>(data.meshes.size())) continue;
            p.meshes[static_cast<size_t>(lod)] = mesh_of(data, data.meshes[static_cast<size_t>(n.mesh)], p);
            break;
        }
    }
}

}  // namespace

std::shared_ptr<engine::Mesh> TerraceInstances::part(int lod) {
    Parts& p = parts();
    if (!p.read) read_parts(p);
    return lod >= 0 && lod < LEVELS ? p.meshes[static_cast<size_t>(lod)] : nullptr;
}

void TerraceInstances::clear() { parts() = Parts{}; }

TerraceInstances::TerraceInstances(std::string name, std::shared_ptr<engine::Mesh> mesh, bool shadows)
    : Node3D(std::move(name)), mesh_(std::move(mesh)), shadows_(shadows) {}

TerraceInstances::~TerraceInstances() { release(); }

void TerraceInstances::release() {
    engine::render::RenderServer* server = rs();
    // The instance refers to the multimesh, so it goes first. Both handles are then emptied, which
    // lets the destructor call this again after `_exit_tree` without freeing twice.
    if (server && instance_.is_valid()) server->free(instance_);
    if (server && multimesh_.is_valid()) server->free(multimesh_);
    instance_ = {};
    multimesh_ = {};
}

void TerraceInstances::_enter_tree() {
    Node3D::_enter_tree();
    engine::render::RenderServer* server = rs();
    if (!server || !mesh_ || instance_.is_valid()) return;
    multimesh_ = server->multimesh_create();
    server->multimesh_set_mesh(multimesh_, mesh_->id());
    // `room_` outlives a stay outside the tree, so the new multimesh starts at the size last
    // needed. Its transforms are not written yet, hence the zero visible instances.
    server->multimesh_allocate(multimesh_, static_cast<uint32_t>(room_));
    server->multimesh_set_visible_instances(multimesh_, 0);
    // Tables spread over RADIUS around the camera: each is culled on its own.
    server->multimesh_set_instance_culling(multimesh_, true);
    instance_ = server->instance_create();
    server->instance_set_multimesh(instance_, multimesh_);
    server->instance_set_cast_shadows(instance_,
                                      shadows_ ? engine::render::ShadowCasting::on : engine::render::ShadowCasting::off);
    count_ = 0;
    apply_visible();
}

void TerraceInstances::_exit_tree() {
    release();
    Node3D::_exit_tree();
}

void TerraceInstances::_visibility_changed() { apply_visible(); }

void TerraceInstances::apply_visible() {
    engine::render::RenderServer* server = rs();
    if (server && instance_.is_valid()) server->instance_set_visible(instance_, is_visible_in_tree() && count_ > 0);
}

void TerraceInstances::write(std::span<const glm::mat4> xforms) {
    count_ = static_cast<int>(xforms.size());
    engine::render::RenderServer* server = rs();
    if (!server || !multimesh_.is_valid()) return;
    if (count_ > room_) {
        // Grows by half or to 16 over the need, whichever is more: from 0, 10 tables make room for
        // 26; from 100, 101 tables make room for 150. Nothing has to be carried over from the old
        // buffer, since all transforms are written again below.
        room_ = std::max(count_ + 16, room_ * 3 / 2);
        server->multimesh_allocate(multimesh_, static_cast<uint32_t>(room_));
    }
    for (size_t i = 0; i < xforms.size(); ++i)
        server->multimesh_instance_set_transform(multimesh_, static_cast<uint32_t>(i), xforms[i]);
    server->multimesh_set_visible_instances(multimesh_, count_);
    apply_visible();
}

}  // namespace game
