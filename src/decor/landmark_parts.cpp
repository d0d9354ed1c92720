/*
 * Computes the sizes, view distances and collision shapes of landmarks, and ties the nodes of a
 * scene to the mesh data of its file. LandmarkParts::of makes the list the later steps share: each
 * mesh node with its transform into the model's frame and its file mesh, matched by name.
 * drape_to_terrain replaces the shown meshes by ones bent to the ground, and add_mesh_collisions
 * reads those back, so draping has to come first for the collision to follow the ground.
 * add_mesh_collisions also queues the collision-marked nodes for deletion, so the steps that need
 * them must come before it.
 */
#include "src/decor/landmark_parts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/model_data.h"
#include "engine/os/folders.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/terrain_manager.h"

namespace game {
namespace {

using engine::assets::ModelData;
using engine::assets::ModelMesh;
using engine::io::Json;

// The positions of a surface's triangles, three per triangle, in the mesh's own frame.
template <class Visit>
void each_triangle_vertex(const engine::render::SurfaceArrays& arrays, Visit visit) {
    const std::vector<glm::vec3>& pos = arrays.positions;
    if (arrays.indices.empty()) {
        // Without indices, each run of three positions is a triangle and a remainder is left out:
        // 7 positions give 2 triangles. Writing i + 2 < size avoids the wrap-around that size - 2
        // would have on a short list.
        for (size_t i = 0; i + 2 < pos.size(); i += 3) {
            visit(pos[i]);
            visit(pos[i + 1]);
            visit(pos[i + 2]);
        }
        return;
    }
    const std::vector<uint32_t>& idx = arrays.indices;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        // One index out of range drops the whole triangle, so the visited vertices stay in groups
        // of three.
        if (idx[i] >= pos.size() || idx[i + 1] >= pos.size() || idx[i + 2] >= pos.size()) continue;
        visit(pos[idx[i]]);
        visit(pos[idx[i + 1]]);
        visit(pos[idx[i + 2]]);
    }
}

engine::render::Aabb mesh_box(const ModelMesh& mesh, const glm::mat4& t) {
    engine::render::Aabb box;
    for (const auto& surface : mesh.surfaces) {
        // Each vertex is transformed, not the corners of a finished box, which keeps the box tight
        // under a rotation. A mesh without positions leaves it empty.
        for (const glm::vec3& p : surface.arrays.positions) box.expand(glm::vec3(t * glm::vec4(p, 1.0F)));
    }
    return box;
}

// Starts from the node's children, so the model's own transform is not part of the result. A child
// that is not a Node3D is passed over together with everything below it.
void collect(engine::Node& node, const glm::mat4& to_model, const std::unordered_map<std::string, const ModelMesh*>& meshes,
             std::vector<LandmarkPart>& out) {
    for (const auto& child : node.get_children()) {
        engine::Node3D* n3 = child->as_node3d();
        if (!n3) continue;
        const glm::mat4 t = to_model * n3->transform().to_mat4();
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(n3)) {
            const auto it = meshes.find(mi->name());
            // A node with no file mesh of its name is still listed, with a null mesh that the
            // users of the list must check.
            out.push_back(LandmarkPart{mi, t, it == meshes.end() ? nullptr : it->second, false});
        }
        collect(*child, t, meshes, out);
    }
}

}  // namespace

// --- Landmarks' own computations

double Landmarks::scale_for_height(double model_height, double real_height) {
    // A model with almost no height keeps its scale, which avoids a division by zero. A model 10
    // high for a real 25 gives 2.5.
    return model_height <= 0.001 ? 1.0 : real_height / model_height;
}

engine::render::Aabb Landmarks::model_aabb(const ModelData& model) {
    engine::render::Aabb box;
    std::vector<glm::mat4> to_root(model.nodes.size(), glm::mat4(1.0F));
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const engine::assets::ModelNode& n = model.nodes[i];
        const glm::mat4 local = n.transform.to_mat4();
        // A parent's matrix is ready only if the parent comes earlier in the list; a node whose
        // parent comes later is treated as a root.
        to_root[i] = n.parent >= 0 && static_cast<size_t>(n.parent) < i ? to_root[static_cast<size_t>(n.parent)] * local : local;
        // Skipped nodes have their matrix stored already, so their children are still placed
        // through them.
        if (n.mesh < 0 || static_cast<size_t>(n.mesh) >= model.meshes.size() || n.to_skeleton) continue;
        box.merge(mesh_box(model.meshes[static_cast<size_t>(n.mesh)], to_root[i]));
    }
    return box;
}

double Landmarks::visibility_range(glm::vec3 size) {
    const double longest = std::max({size.x, size.y, size.z});
    // The quality scale comes after the clamp, so the result can lie outside VISIBILITY_MIN and
    // VISIBILITY_RANGE.
    return std::clamp(VISIBILITY_PER_M * longest, VISIBILITY_MIN, VISIBILITY_RANGE) * FurnitureQuality::range_scale();
}

LandmarkBox Landmarks::base_collision(const engine::render::Aabb& box) {
    if (box.is_empty()) return {};
    const glm::vec3 size = box.max - box.min;
    // The box covers the lower third of the height, on a square with the shorter horizontal side.
    // A model of 12 by 30 by 20 standing at y = 0 gives a box of 12 by 10 by 12 centred at y = 5.
    const float side = std::min(size.x, size.z);
    const glm::vec3 centre = box.center();
    return LandmarkBox{{centre.x, box.min.y + size.y / 6.0F, centre.z}, {side, size.y / 3.0F, side}};
}

std::string Landmarks::osm_id_of_plan(const Json& plan) {
    if (!plan.is_object()) return "";
    // The first of these keys holding a whole number wins, in this order: {"way": 123} gives
    // "way/123".
    for (const char* kind : {"way", "relation", "node"}) {
        const auto it = plan.find(kind);
        if (it != plan.end() && it->is_number_integer()) return std::string(kind) + "/" + std::to_string(it->get<int64_t>());
    }
    const auto ways = plan.find("ways");
    if (ways == plan.end() || !ways->is_array() || ways->empty()) return "";
    // Only the first way counts, either a plain number or an object with an "id": [{"id": 42},
    // {"id": 7}] gives "way/42".
    const Json& first = (*ways)[0];
    int64_t n = 0;
    if (first.is_number_integer()) {
        n = first.get<int64_t>();
    } else if (first.is_object() && first.contains("id") && first["id"].is_number_integer()) {
        n = first["id"].get<int64_t>();
    }
    return "way/" + std::to_string(n);
}

std::string Landmarks::osm_id(const LandmarkRow& row) {
    // An id written in the row wins, and the plan file is read only without one.
    if (const std::string osm = LandmarkRegistry::text(row, "osm"); !osm.empty()) return osm;
    const std::string plan = LandmarkRegistry::text(row, "plan");
    if (plan.empty()) return "";
    const auto path = engine::os::Folders::data_path(plan);
    if (!path) return "";
    const std::optional<Json> doc = engine::io::read_json(*path, NODE_NAME, false);
    return doc ? osm_id_of_plan(*doc) : "";
}

// --- LandmarkParts

void LandmarkParts::each_mesh(engine::Node& node, const std::function<void(engine::MeshInstance3D&)>& f) {
    // Visits the node itself before its children, so a model that is a mesh instance is included,
    // unlike in collect.
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(&node)) f(*mi);
    for (const auto& child : node.get_children()) each_mesh(*child, f);
}

bool LandmarkParts::data_file_exists(const std::string& relative) {
    if (relative.empty()) return false;
    const auto path = engine::os::Folders::data_path(relative);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec);
}

std::vector<LandmarkPart> LandmarkParts::of(engine::Node3D& model, const ModelData& data) {
    // The parts keep pointers into data.meshes, so the data must outlive the list. When several
    // file nodes share a name, emplace keeps the first.
    std::unordered_map<std::string, const ModelMesh*> meshes;
    for (const auto& n : data.nodes) {
        if (n.mesh >= 0 && static_cast<size_t>(n.mesh) < data.meshes.size()) meshes.emplace(n.name, &data.meshes[static_cast<size_t>(n.mesh)]);
    }
    std::vector<LandmarkPart> out;
    collect(model, glm::mat4(1.0F), meshes, out);
    return out;
}

engine::render::VisibilityRange LandmarkParts::visibility(std::string_view name, double lod, double reach) {
    engine::render::VisibilityRange r;
    r.end = static_cast<float>(reach);
    // With a lod of 400 and a reach of 3000, a near mesh ends at 400, a far mesh runs from 400 to
    // 3000 and any other mesh from 0 to 3000.
    if (name.ends_with(Landmarks::NEAR_SUFFIX)) {
        r.end = static_cast<float>(lod);
        r.end_margin = static_cast<float>(Landmarks::LOD_MARGIN);
    } else if (name.ends_with(Landmarks::FAR_SUFFIX)) {
        r.begin = static_cast<float>(lod);
        r.begin_margin = static_cast<float>(Landmarks::LOD_MARGIN);
    }
    return r;
}

void LandmarkParts::drape_to_terrain(std::vector<LandmarkPart>& parts, glm::dvec3 origin, double below) {
    for (LandmarkPart& p : parts) {
        // Materials and names are carried over by surface index, so the shown mesh and the file
        // mesh must have the same number of surfaces; other parts stay undraped.
        if (!p.mesh || !p.node->mesh() || p.node->mesh()->surface_count() != static_cast<int>(p.mesh->surfaces.size())) continue;
        const std::shared_ptr<engine::Mesh>& old = p.node->mesh();
        auto mesh = std::make_shared<engine::Mesh>();
        for (size_t s = 0; s < p.mesh->surfaces.size(); ++s) {
            // Works on a copy of the file's arrays, so draping again starts from the flat shape
            // instead of adding a second shift.
            engine::render::SurfaceArrays arrays = p.mesh->surfaces[s].arrays;
            for (glm::vec3& v : arrays.positions) {
                const glm::vec3 m = glm::vec3(p.to_model * glm::vec4(v, 1.0F));
                // Vertices at or above this height in the model's frame stay put, so only the foot
                // follows the ground.
                if (m.y >= below) continue;
                const glm::dvec3 w = origin + glm::dvec3(m);
                double h = LandmarkExclusions::graded_floor_at({w.x, w.z});
                // NaN means that no graded floor covers the point; the terrain height is used
                // instead.
                if (std::isnan(h)) h = TerrainManager::get_height_at(w);
                // The vertex keeps its own height and gains the ground's height over the origin:
                // 0.5 on ground 2 above the origin becomes 2.5. The shift takes the mesh's y axis
                // as the world's, at the same scale.
                v.y += static_cast<float>(h - origin.y);
            }
            // The digest must be taken before the arrays are moved into the mesh.
            const engine::SurfaceDigest digest = engine::digest_of(arrays);
            mesh->add_kept_surface(std::make_shared<const engine::render::SurfaceArrays>(std::move(arrays)),
                                   old->surface_material(static_cast<int>(s)), digest);
            mesh->set_surface_name(static_cast<int>(s), old->surface_name(static_cast<int>(s)));
        }
        p.node->set_mesh(std::move(mesh));
    }
}

LandmarkBox LandmarkParts::children_box(const engine::Node3D& model, const ModelData& data) {
    std::unordered_map<std::string, const ModelMesh*> meshes;
    for (const auto& n : data.nodes) {
        if (n.mesh >= 0 && static_cast<size_t>(n.mesh) < data.meshes.size()) meshes.emplace(n.name, &data.meshes[static_cast<size_t>(n.mesh)]);
    }
    engine::render::Aabb box;
    for (const auto& child : model.get_children()) {
        if (!dynamic_cast<const engine::MeshInstance3D*>(child.get())) continue;
        const auto it = meshes.find(child->name());
        if (it != meshes.end()) box.merge(mesh_box(*it->second, glm::mat4(1.0F)));
    }
    // With no child mesh to measure, a box of 10 by 20 by 10 standing on y = 0 is used.
    if (box.is_empty()) return LandmarkBox{{0.0F, 10.0F, 0.0F}, {10.0F, 20.0F, 10.0F}};
    return LandmarkBox{box.center(), box.max - box.min};
}

void LandmarkParts::add_box(engine::StaticBody3D& body, const LandmarkBox& box, float scale) {
    // A box that is flat or empty along one axis gets no shape.
    if (box.size.x <= 0.0F || box.size.y <= 0.0F || box.size.z <= 0.0F) return;
    // The shape gets half the scaled size: a side of 10 at scale 2 is passed as 10.
    auto* shape = body.emplace_child<engine::CollisionShape3D>("Collision", engine::physics::Shape::box(box.size * (0.5F * scale)));
    shape->set_position(box.center * scale);
}

void LandmarkParts::add_mesh_collisions(engine::StaticBody3D& body, std::vector<LandmarkPart>& parts, float scale) {
    // A single collision-marked mesh is enough for the marked ones alone to collide; without one,
    // every part that has a file mesh does.
    const bool marked = std::any_of(parts.begin(), parts.end(),
                                    [](const LandmarkPart& p) { return p.node->name().ends_with(Landmarks::COLLISION_SUFFIX); });
    int n = 0;
    for (LandmarkPart& p : parts) {
        const bool collision = p.node->name().ends_with(Landmarks::COLLISION_SUFFIX);
        if (!p.mesh || (marked && !collision)) continue;
        auto tri = std::make_shared<engine::physics::TriangleMesh>();
        // The scale is applied after the part's transform, so its offset from the model's origin
        // is scaled too.
        const glm::mat4 t = glm::scale(glm::mat4(1.0F), glm::vec3(scale)) * p.to_model;
        // The shown mesh's own arrays when it keeps them (the draped ones), else the file's.
        const auto add = [&](const glm::vec3& v) { tri->vertices.push_back(glm::vec3(t * glm::vec4(v, 1.0F))); };
        const engine::Mesh* shown = p.node->mesh().get();
        // One surface without kept arrays sends the whole part back to the file's data, as a mix
        // would leave holes in the collision.
        const bool kept = shown && shown->surface_count() > 0 && [shown] {
            for (int i = 0; i < shown->surface_count(); ++i) {
                if (!shown->kept_arrays(i)) return false;
            }
            return true;
        }();
        if (kept) {
            for (int i = 0; i < shown->surface_count(); ++i) each_triangle_vertex(*shown->kept_arrays(i), add);
        } else {
            for (const auto& surface : p.mesh->surfaces) each_triangle_vertex(surface.arrays, add);
        }
        if (tri->vertices.empty()) continue;
        tri->indices.resize(tri->vertices.size());
        // The vertices were written triangle by triangle, so each index is its own position and no
        // vertex is shared.
        for (size_t i = 0; i < tri->indices.size(); ++i) tri->indices[i] = static_cast<uint32_t>(i);
        body.emplace_child<engine::CollisionShape3D>("Collision" + std::to_string(n++), engine::physics::Shape::triangle_mesh(std::move(tri)));
    }
    // A separate pass, because the loop above still reads these nodes' names and meshes. Hiding
    // them covers the time until the queued deletion happens, and removed tells later users of the
    // list that the node is going away.
    for (LandmarkPart& p : parts) {
        if (!p.node->name().ends_with(Landmarks::COLLISION_SUFFIX)) continue;
        p.node->set_visible(false);
        p.node->queue_free();
        p.removed = true;
    }
}

}  // namespace game
