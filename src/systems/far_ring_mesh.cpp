/*
 * Flattens a tile into plain triangle lists for the distant view, keeps them in the tile cache,
 * and turns a cached entry back into a mesh. On the way in, add_inputs() gathers the layer meshes
 * and the key on the main thread, then store() merges and writes them on a worker. On the way out,
 * arrays_of() only fills arrays and can run on a worker, while mesh_of() adds the materials.
 * data() and arrays_of() must agree on the entry's fields, and key() carries the VERSION that
 * keeps differing formats apart.
 */
#include "src/systems/far_ring_mesh.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include <glm/mat3x3.hpp>

#include "engine/core/format.h"
#include "engine/map/packed_values.h"
#include "engine/map/tile_node.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/tile_cache.h"

namespace game {

namespace {

// The lock guards off alone; stored is atomic, as store() raises it without taking the lock.
struct State {
    std::mutex lock;
    std::optional<bool> off;
    std::atomic<int> stored{0};
};

State& state() {
    static State s;
    return s;
}

bool solid_layer(std::string_view name) {
    return std::find(FarRingMesh::LAYERS.begin(), FarRingMesh::LAYERS.end(), name) != FarRingMesh::LAYERS.end();
}

// Multiplies the parents' transforms in, up to but not including the tile: a mesh moved by 1 under
// a node moved by 10 comes out at 11. Parents that are not Node3D add nothing.
glm::mat4 relative_to(const engine::Node3D& node, const engine::Node& tile) {
    glm::mat4 m = node.transform().to_mat4();
    for (const engine::Node* p = node.parent(); p && p != &tile; p = p->parent()) {
        if (const auto* p3 = dynamic_cast<const engine::Node3D*>(p)) m = p3->transform().to_mat4() * m;
    }
    return m;
}

// The tile's layer meshes merged into the ring: its solid layers and its water, at any depth.
void gather(engine::Node& node, const engine::Node& tile, std::vector<FarItem>& out) {
    for (size_t i = 0; i < node.child_count(); ++i) {
        engine::Node* child = node.child(i);
        if (auto* m = dynamic_cast<engine::MeshInstance3D*>(child); m && m->mesh()) {
            if (solid_layer(m->name()) || m->name() == FarRingMesh::WATER) out.push_back({m->mesh(), relative_to(*m, tile), m->name()});
        }
        // Goes down whether or not the child matched, so layers nested in other nodes or in
        // another layer are found.
        gather(*child, tile, out);
    }
}

bool is_identity(const glm::mat3& m) { return m == glm::mat3(1.0f); }

}  // namespace

bool FarRingMesh::off() {
    State& s = state();
    const std::lock_guard hold(s.lock);
    if (!s.off) s.off = engine::os::UserArgs::current().has_flag(ARG_OFF);
    return *s.off;
}

int FarRingMesh::stored() { return state().stored.load(); }

// An empty results key gives an empty key, which add_inputs() and store() both read as nothing to
// store. Otherwise VERSION leads the text, so entries made under another version no longer match.
std::string FarRingMesh::key(std::string_view results_key) {
    if (results_key.empty()) return {};
    return engine::format("lointain v%d|", VERSION) + std::string(results_key);
}

void FarRingMesh::add_inputs(engine::map::TileNode& tile, FarInputs& inputs) {
    if (off()) return;
    const std::string k = key(tile.results_key());
    if (k.empty() || TileCache::disabled()) return;
    // Whether the cache already holds the entry is asked by store(), on the worker: reading an
    // entry back costs a file read, which the main thread does not wait for.
    inputs.ring.clear();
    gather(tile, tile, inputs.ring);
    inputs.ring_key = k;
    inputs.ring_cell = {tile.tile_x(), tile.tile_y()};
}

void FarRingMesh::store(const FarInputs& inputs) {
    if (inputs.ring_key.empty() || TileCache::disabled()) return;
    // Asked before data(), so a tile already cached costs no merge.
    if (TileCache::has_entry(CACHE, inputs.ring_cell.x, inputs.ring_cell.y, inputs.ring_key)) return;
    TileCache::store(CACHE, inputs.ring_cell.x, inputs.ring_cell.y, inputs.ring_key, data(inputs.ring));
    state().stored += 1;
}

engine::io::Json FarRingMesh::data(const std::vector<FarItem>& items) {
    std::vector<FarItem> solid;
    std::vector<FarItem> water;
    for (const FarItem& item : items) {
        if (solid_layer(item.layer)) solid.push_back(item);
        else if (item.layer == WATER) water.push_back(item);
    }
    const MergedArrays s = merged_arrays(solid, true);
    // Only the positions of the water are stored; arrays_of() gives it upward normals and
    // mesh_of() its material.
    const MergedArrays w = merged_arrays(water, false);
    engine::io::Json out = engine::io::Json::object();
    out["v"] = engine::map::pack(s.vertices);
    out["n"] = engine::map::pack(s.normals);
    out["c"] = engine::map::pack(s.colours);
    out["w"] = engine::map::pack(w.vertices);
    return out;
}

// Writes every triangle as three corners of its own, without indices: a quad of 4 positions and 6
// indices gives 6 vertices. normals stays as long as vertices, and so does colours when asked for.
MergedArrays FarRingMesh::merged_arrays(const std::vector<FarItem>& items, bool with_colours) {
    MergedArrays out;
    // Room for every corner at once: a tile's far mesh is a few hundred thousand of them.
    size_t room = 0;
    for (const FarItem& item : items) {
        if (!item.mesh) continue;
        for (int si = 0; si < item.mesh->surface_count(); ++si) {
            if (const auto& kept = item.arrays(si)) room += kept->indices.empty() ? kept->positions.size() : kept->indices.size();
        }
    }
    out.vertices.reserve(room);
    out.normals.reserve(room);
    if (with_colours) out.colours.reserve(room);
    for (const FarItem& item : items) {
        if (!item.mesh) continue;
        // An alpha of 0 counts as no colour for the layer; its corners without colours of their
        // own become GREY.
        const glm::vec4 flat = TileChunks::layer_colour(item.layer);
        const glm::mat3 turn(item.transform);
        // A transform that only moves the mesh leaves its normals as they are.
        const bool turned = !is_identity(turn);
        for (int si = 0; si < item.mesh->surface_count(); ++si) {
            const auto& kept = item.arrays(si);
            if (!kept) continue;
            const engine::render::SurfaceArrays& a = *kept;
            const size_t n = a.positions.size();
            // The tile layers are indexed: their triangles are laid out one by one.
            size_t corners = a.indices.empty() ? n : a.indices.size();
            // Cuts an unfinished last triangle: 8 corners become 6.
            corners -= corners % 3;
            for (size_t i = 0; i < corners; i += 3) {
                uint32_t tri[3];
                for (size_t k = 0; k < 3; ++k) tri[k] = a.indices.empty() ? static_cast<uint32_t>(i + k) : a.indices[i + k];
                // One index out of range drops the whole triangle, which keeps the output a
                // multiple of three.
                if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
                for (const uint32_t v : tri) {
                    out.vertices.push_back(glm::vec3(item.transform * glm::vec4(a.positions[v], 1.0f)));
                    glm::vec3 nrm = a.normals.size() == n ? a.normals[v] : glm::vec3(0, 1, 0);
                    if (turned && a.normals.size() == n) nrm = glm::normalize(turn * nrm);
                    out.normals.push_back(nrm);
                    if (!with_colours) continue;
                    // The near layer's own colours, so that the hand-over shows no seam.
                    if (a.colors.size() == n) out.colours.push_back(a.colors[v]);
                    else out.colours.push_back(flat.a > 0.0f ? flat : GREY);
                }
            }
        }
    }
    return out;
}

// Fails when the entry is not an object or its positions are missing or unreadable; the other
// fields are optional. With 10 positions stored, 9 are kept: 8 normals are then too few and all 9
// become upward ones, while 10 are cut to 9. Colours follow the same rule with GREY.
bool FarRingMesh::arrays_of(const engine::io::Json& entry, engine::render::SurfaceArrays& solid,
                            engine::render::SurfaceArrays& water) {
    if (!entry.is_object() || !entry.contains("v")) return false;
    if (!engine::map::unpack(entry["v"], solid.positions)) return false;
    const size_t n = solid.positions.size() - solid.positions.size() % 3;
    solid.positions.resize(n);
    if (!entry.contains("n") || !engine::map::unpack(entry["n"], solid.normals) || solid.normals.size() < n) {
        solid.normals.assign(n, glm::vec3(0, 1, 0));
    }
    solid.normals.resize(n);
    if (!entry.contains("c") || !engine::map::unpack_colours(entry["c"], solid.colors) || solid.colors.size() < n) {
        solid.colors.assign(n, GREY);
    }
    solid.colors.resize(n);
    if (n == 0) {
        // One degenerate triangle, so that the mesh always has its surface.
        solid.positions.assign(3, glm::vec3(0.0f));
        solid.normals.assign(3, glm::vec3(0, 1, 0));
        solid.colors.assign(3, glm::vec4(0, 0, 0, 1));
    }
    if (entry.contains("w") && engine::map::unpack(entry["w"], water.positions)) {
        water.positions.resize(water.positions.size() - water.positions.size() % 3);
        water.normals.assign(water.positions.size(), glm::vec3(0, 1, 0));
    }
    return true;
}

std::shared_ptr<engine::Mesh> FarRingMesh::mesh_of(engine::render::SurfaceArrays solid, engine::render::SurfaceArrays water,
                                                   engine::render::MaterialId water_material) {
    auto mesh = std::make_shared<engine::Mesh>();
    // The solid surface comes first even for a tile of water alone, since arrays_of() gives it a
    // triangle of no area.
    mesh->add_surface(solid, TileChunks::far_material()->id());
    if (!water.positions.empty()) mesh->add_surface(water, water_material);
    return mesh;
}

// Both steps in one call; null when arrays_of() refuses the entry.
std::shared_ptr<engine::Mesh> FarRingMesh::build(const engine::io::Json& entry, engine::render::MaterialId water_material) {
    engine::render::SurfaceArrays solid;
    engine::render::SurfaceArrays water;
    if (!arrays_of(entry, solid, water)) return nullptr;
    return mesh_of(std::move(solid), std::move(water), water_material);
}

// Forgets the kept flag as well as the count, so that the next off() reads the arguments again.
void FarRingMesh::clear() {
    State& s = state();
    const std::lock_guard hold(s.lock);
    s.off.reset();
    s.stored = 0;
}

}  // namespace game
