// Placing a tile's far meshes and handing its layers over to them, then cutting each layer
// into cells that the renderer culls and ranges one by one. Main thread.
#include <chrono>

#include "engine/core/format.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/far_ring_mesh.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/tile_detail.h"

namespace game {

namespace {

using engine::MeshInstance3D;
using engine::render::ShadowCasting;

constexpr std::string_view MERGED[] = {"Buildings", "Roads", "Ground", "GrassAreas", "Pedestrians",
                                       "Streets", "Cycleways", "CyclewaysGvv", "CycleCurbs"};
// These layers are also in MERGED. They are drawn at short distance only, and their chunks cast
// shadows through separate nodes.
constexpr std::string_view DETAIL[] = {"Streets", "Cycleways", "CyclewaysGvv", "CycleCurbs"};
// Merged into the far mesh when far_water is set; otherwise each one serves as its own far
// version, as "Water" does.
constexpr std::string_view WATER_LAYERS[] = {"Bed", "QuayWalls"};

template <size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
    for (std::string_view n : names) {
        if (n == name) return true;
    }
    return false;
}

int64_t usec_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

struct Layers {
    std::vector<MeshInstance3D*> merged;
    std::vector<MeshInstance3D*> self;
};

// Walks the whole subtree, parents before children. A node without a mesh is left out, but its
// children are still visited. The pointers are borrowed from the tree.
void classify(engine::Node& node, const TileRanges& r, Layers& out) {
    for (size_t i = 0; i < node.child_count(); ++i) {
        engine::Node* child = node.child(i);
        if (auto* m = dynamic_cast<MeshInstance3D*>(child); m && m->mesh()) {
            const std::string& name = m->name();
            const bool water = listed(WATER_LAYERS, name);
            if (listed(MERGED, name) || (water && r.far_water)) {
                out.merged.push_back(m);
            } else if (water || name == "Water") {
                out.self.push_back(m);
            }
        }
        classify(*child, r, out);
    }
}

// The node's transform relative to the tile: its local transforms up to the tile.
glm::mat4 relative_to(const engine::Node3D& node, const engine::Node& tile) {
    // Parents multiply on the left and the tile's own transform is left out. A node at x = 2 under
    // a parent at x = 10 gives x = 12 wherever the tile stands. Parents that are not Node3D add
    // nothing.
    glm::mat4 m = node.transform().to_mat4();
    for (const engine::Node* p = node.parent(); p && p != &tile; p = p->parent()) {
        if (const auto* p3 = dynamic_cast<const engine::Node3D*>(p)) m = p3->transform().to_mat4() * m;
    }
    return m;
}

FarItem item_of(const MeshInstance3D& m, const engine::Node& tile) { return {m.mesh(), relative_to(m, tile), m.name()}; }

// A far mesh is never cut nor merged again: the renderer's copy is its only one.
std::shared_ptr<engine::Mesh> mesh_of(const std::shared_ptr<engine::render::SurfaceArrays>& arrays,
                                      const engine::SurfaceDigest& digest, bool coloured) {
    auto mesh = std::make_shared<engine::Mesh>();
    const engine::render::MaterialId material = coloured ? TileChunks::far_material()->id() : engine::render::MaterialId{};
    // Null arrays give a mesh without surfaces rather than a null pointer.
    if (arrays) mesh->add_surface(*arrays, material, digest);
    return mesh;
}

MeshInstance3D* add_far_node(engine::Node& tile, const char* name, std::shared_ptr<engine::Mesh> mesh, ShadowCasting shadows,
                             float begin, float end) {
    auto* node = tile.emplace_child<MeshInstance3D>(name, std::move(mesh));
    node->set_cast_shadows(shadows);
    engine::render::VisibilityRange range;
    range.begin = begin;
    range.end = end;
    node->set_visibility_range(range);
    return node;
}

void add_shadow_proxies(engine::Node& tile, const PreparedMeshes& m, const TileRanges& r) {
    if (!m.casters) return;
    if (r.shadow_cells <= 1) {
        add_far_node(tile, TileChunks::SHADOW_NAME, mesh_of(m.casters, m.casters_digest, false), ShadowCasting::shadows_only, 0.0f, r.far);
        return;
    }
    // The empty material list gives each piece the default material; these nodes are never seen,
    // only their shadows.
    for (auto& [c, mesh] : TileChunks::meshes_from_arrays(m.shadow_cells, {})) {
        const std::string name = engine::format("%s_%d_%d", TileChunks::SHADOW_NAME, c.x, c.y);
        add_far_node(tile, name.c_str(), mesh, ShadowCasting::shadows_only, 0.0f, r.far);
    }
}

void copy_settings(const MeshInstance3D& from, MeshInstance3D& to) {
    if (from.material_override()) to.set_material_override(from.material_override());
    to.set_cast_shadows(from.cast_shadows());
    to.set_visibility_range(from.visibility_range());
    to.set_visible(from.is_visible());
}

// Replaces a layer by one child node per cell. `materials` is indexed by the surface number in
// each piece, so it must list the surfaces of the mesh that was cut. The layer's node itself stays
// in the tree, either emptied or kept as the far version.
void cut_mesh_layer(const TileWorkItem& item, MeshInstance3D& node, const CellArrays& cells,
                    const std::vector<engine::render::MaterialId>& materials) {
    const TileRanges& r = TileChunks::ranges();
    engine::render::VisibilityRange range = node.visibility_range();
    // Reset before copy_settings runs, so that the chunks are visible from distance zero even if
    // the layer was not.
    range.begin = 0.0f;
    node.set_visibility_range(range);
    int64_t triangles = 0;
    for (const auto& [c, pieces] : cells) {
        for (const CellPiece& piece : pieces) triangles += piece.arrays.triangle_count();
    }
    TileChunks::add_stat(node.name(), triangles, 0);
    // No cells means the arrays could not be had or hold no triangle: the layer stays whole.
    if (cells.empty()) return;

    auto* holder = node.parent()->emplace_child<engine::Node3D>("Chunks" + node.name());
    // The holder repeats the node's transform under the same parent, so the chunks can keep the
    // layer's local vertices without any shift.
    holder->set_transform(node.transform());
    MeshInstance3D* partner = item.far_partner.get();
    for (auto& [c, mesh] : TileChunks::meshes_from_arrays(cells, materials)) {
        const std::string name = engine::format("%s_%d_%d", node.name().c_str(), c.x, c.y);
        auto* chunk = holder->emplace_child<MeshInstance3D>(name, mesh);
        copy_settings(node, *chunk);
        chunk->set_visibility_parent(partner);
        // Other layers keep the range and shadows just copied from the node.
        if (!item.detail) continue;
        engine::render::VisibilityRange detail = chunk->visibility_range();
        // The layer's own end was widened by half a tile in prepare; a chunk is small enough to
        // use the plain distance.
        detail.end = r.detail;
        detail.end_margin = 0.0f;
        chunk->set_visibility_range(detail);
        // The layer cast no shadow, so its chunks need no shadow node either.
        if (chunk->cast_shadows() == ShadowCasting::off) continue;
        // The visible chunk stops casting and a second node takes over, so that shadows can end at
        // small_shadow while the chunk is drawn up to r.detail. At zero or below, these chunks
        // have no shadow at all.
        chunk->set_cast_shadows(ShadowCasting::off);
        if (r.small_shadow <= 0.0f) continue;
        // Shares the chunk's mesh, so the geometry is not held twice.
        auto* shadow = holder->emplace_child<MeshInstance3D>(name + "_ombre", mesh);
        shadow->set_cast_shadows(ShadowCasting::shadows_only);
        engine::render::VisibilityRange sr;
        sr.end = r.small_shadow;
        shadow->set_visibility_range(sr);
        shadow->set_visibility_parent(partner);
    }
    if (partner == &node) {
        // The whole mesh stays as the far version of its own chunks.
        range.begin = r.near;
        node.set_visibility_range(range);
        return;
    }
    // The chunks now draw the layer, and keeping the mesh would draw it twice. The node's
    // materials can't be read from it after this, so they must be collected beforehand.
    node.set_mesh(nullptr);
    node.set_visibility_parent(nullptr);
}

}  // namespace

// Collects from the node tree what prepare_meshes needs, as mesh pointers and transforms, so that
// the merging itself works from `in` and not from the nodes.
FarInputs TileChunks::prepare_inputs(engine::map::TileNode& tile) {
    FarInputs in;
    in.r = ranges();
    const TileRanges& r = in.r;
    Layers layers;
    classify(tile, r, layers);
    for (const MeshInstance3D* m : layers.merged) {
        const std::string& name = m->name();
        // Roads and Pedestrians go to the separate ground mesh below. The detail layers go to
        // neither, and so have no geometry in the far meshes.
        if (name == "Buildings" || name == "Ground" || name == "GrassAreas" || listed(WATER_LAYERS, name)) {
            in.far.push_back(item_of(*m, tile));
        }
        if (r.far_ground > 0.0f && (name == "Roads" || name == "Pedestrians")) in.ground.push_back(item_of(*m, tile));
        // This reads the shadow setting before prepare turns it off for "Buildings". Inputs
        // gathered after that would hold no casters.
        if (r.shadow_proxy && name == "Buildings" && m->cast_shadows() != ShadowCasting::off) {
            in.casters.push_back(item_of(*m, tile));
        }
    }
    FarRingMesh::add_inputs(tile, in);
    in.source = layer_source(tile);
    return in;
}

void TileChunks::prepare_meshes(FarInputs& in, PreparedMeshes& out) {
    // Must come first: the steps below take the vertices through FarItem::arrays, which finds
    // nothing for a mesh that kept none until this has filled read_back.
    read_back(in);
    FarRingMesh::store(in);
    // With facades, the buildings' own surfaces go into the far mesh unchanged.
    std::vector<FarItem> merged;
    for (const FarItem& item : in.far) {
        if (!in.r.far_facades || item.layer != "Buildings" || !item.mesh) {
            merged.push_back(item);
            continue;
        }
        // One index serves for arrays, material and digest. A surface whose arrays are missing is
        // skipped without shifting the others.
        for (int s = 0; s < item.mesh->surface_count(); ++s) {
            if (const auto& arrays = item.arrays(s)) {
                out.facades.push_back({arrays, item.mesh->surface_material(s), item.mesh->digests().at(static_cast<size_t>(s))});
            }
        }
    }
    out.far = std::make_shared<engine::render::SurfaceArrays>(far_arrays(merged));
    out.far_digest = engine::digest_of(*out.far);
    if (in.r.far_ground > 0.0f) {
        out.ground = std::make_shared<engine::render::SurfaceArrays>(far_arrays(in.ground));
        out.ground_digest = engine::digest_of(*out.ground);
    }
    // `casters` stays null here, which tells add_shadow_proxies to add nothing.
    if (in.casters.empty()) return;
    out.casters = std::make_shared<engine::render::SurfaceArrays>(far_arrays(in.casters));
    // Shadows need no colour. Cleared before the digest is taken, so that the digest describes the
    // arrays really handed over.
    out.casters->colors.clear();
    out.casters_digest = engine::digest_of(*out.casters);
    if (in.r.shadow_cells <= 1) return;
    // Shadow cells span the tile: a side of 400 with 4 cells gives squares of 100, numbered 0 to 3
    // on each axis.
    out.shadow_cells = split_surfaces({out.casters.get()}, engine::map::MapStreamer::tile_size() / in.r.shadow_cells, {0, 0},
                                      in.r.shadow_cells);
}

// Adds the far nodes, links the near layers to them and returns the layers still to be cut by
// split_item. Meshes prepared earlier are used as given; with null they are built here, on the
// calling thread. The layers stay whole until their item is processed.
std::vector<TileWorkItem> TileChunks::prepare(engine::map::TileNode& tile, const PreparedMeshes* meshes) {
    const auto start = std::chrono::steady_clock::now();
    PreparedMeshes now;
    if (!meshes) {
        FarInputs inputs = prepare_inputs(tile);
        prepare_meshes(inputs, now);
        meshes = &now;
    }
    const TileRanges& r = ranges();
    Layers layers;
    classify(tile, r, layers);

    // The merged surface comes first, and the facades follow as further surfaces with their own
    // materials.
    std::shared_ptr<engine::Mesh> far_mesh = mesh_of(meshes->far, meshes->far_digest, true);
    // The far mesh keeps no arrays: the buildings' own, read back or shared with their layer,
    // go to the renderer only.
    for (const PreparedMeshes::Facade& f : meshes->facades) far_mesh->add_surface(*f.arrays, f.material, f.digest);
    MeshInstance3D* tile_far = add_far_node(tile, FAR_NAME, std::move(far_mesh), ShadowCasting::off, r.near, r.far);
    // Null when far_ground was zero or below as the meshes were prepared.
    if (meshes->ground) {
        add_far_node(tile, FAR_GROUND_NAME, mesh_of(meshes->ground, meshes->ground_digest, true), ShadowCasting::off, r.near, r.far_ground);
    }
    add_shadow_proxies(tile, *meshes, r);

    std::vector<TileWorkItem> work;
    for (MeshInstance3D* m : layers.merged) {
        // The shadow proxies cast in their place. Chunks cut later copy this setting, so they
        // don't cast a second time.
        if (m->name() == "Buildings" && r.shadow_proxy) m->set_cast_shadows(ShadowCasting::off);
        engine::render::VisibilityRange range = m->visibility_range();
        range.begin = 0.0f;
        const bool detail = listed(DETAIL, m->name());
        // While uncut, the layer is a single object as wide as the tile, hence the half tile
        // added. With a detail distance of 150 and a tile of 400 it ends at 350; its chunks will
        // end at 150.
        if (detail) range.end = r.detail + static_cast<float>(engine::map::MapStreamer::tile_size() / 2.0);
        m->set_visibility_range(range);
        m->set_visibility_parent(tile_far);
        // Whole layers get the range and parent above but are not queued for cutting.
        if (!r.is_whole(m->name())) work.push_back({engine::ObjectRef<MeshInstance3D>(m), engine::ObjectRef<MeshInstance3D>(tile_far), detail});
    }
    for (MeshInstance3D* m : layers.self) {
        // Target and partner are the same node: cut_mesh_layer recognises this and keeps the mesh
        // for the distance beyond r.near.
        if (!r.is_whole(m->name())) work.push_back({engine::ObjectRef<MeshInstance3D>(m), engine::ObjectRef<MeshInstance3D>(m), false});
    }
    add_stat("preparation_us", usec_since(start), 1);
    return work;
}

// Cuts one queued layer. `parts` brings cells cut beforehand; without it the cutting happens here,
// from the mesh or the tile's stored results.
void TileChunks::split_item(const TileWorkItem& item, const CellArrays* parts,
                            const std::vector<engine::render::MaterialId>* materials) {
    MeshInstance3D* node = item.target.get();
    // The node may be gone by the time its item comes up. One without a mesh can still be cut, but
    // only if both cells and materials are supplied.
    if (!node || !node->parent() || (!node->mesh() && !(parts && materials))) return;
    // A copy, because cut_mesh_layer may take the mesh off the node.
    const std::vector<engine::render::MaterialId> own = node->mesh() ? materials_of(*node->mesh())
                                                                     : std::vector<engine::render::MaterialId>{};
    const std::vector<engine::render::MaterialId>& use = materials ? *materials : own;
    if (parts) {
        cut_mesh_layer(item, *node, *parts, use);
        return;
    }
    // Stays without a key if no TileNode is found above; layer_arrays then has only the arrays
    // kept by the mesh.
    LayerSource source;
    for (const engine::Node* p = node->parent(); p; p = p->parent()) {
        if (const auto* tile = dynamic_cast<const engine::map::TileNode*>(p)) {
            source = layer_source(*tile);
            break;
        }
    }
    cut_mesh_layer(item, *node, cut_of(*node->mesh(), node->position(), node->name(), source), use);
}

// Cuts a mesh outside the far system: no partner, no shadow nodes, and only from arrays the mesh
// still keeps. Grid 0 leaves the cells unbounded, so their numbers may be negative.
void TileChunks::split_in_place(MeshInstance3D& node, double cell, float range_end) {
    if (!node.mesh() || !node.parent()) return;
    const CellArrays cells = split_arrays(*node.mesh(), cell, {0, 0}, 0);
    if (cells.empty()) return;
    auto* holder = node.parent()->emplace_child<engine::Node3D>("Chunks" + node.name());
    holder->set_transform(node.transform());
    for (auto& [c, mesh] : meshes_from_arrays(cells, materials_of(*node.mesh()))) {
        auto* chunk = holder->emplace_child<MeshInstance3D>(engine::format("%s_%d_%d", node.name().c_str(), c.x, c.y), mesh);
        copy_settings(node, *chunk);
        engine::render::VisibilityRange range = chunk->visibility_range();
        // Only the end changes; the start of the range comes from the node.
        range.end = range_end;
        chunk->set_visibility_range(range);
    }
    node.set_mesh(nullptr);
}

// Does all the tile's cutting in one call, running steps until none is left. A tile without a
// TileDetail child is left as it is.
void TileChunks::split_now(engine::map::TileNode& tile) {
    auto* detail = dynamic_cast<TileDetail*>(tile.find_child(DETAIL_NAME));
    if (!detail) return;
    detail->prepare();
    while (detail->step()) {
    }
}

}  // namespace game
