// The geometry of tile finishing: cutting a mesh's triangles into cells, and merging layers
// into one vertex-coloured far surface. Touches only meshes and arrays: safe on any thread.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>


#include "engine/io/json_file.h"
#include "engine/map/tile_results_codec.h"
#include "engine/os/folders.h"
#include "engine/scene3d/mesh.h"
#include "src/systems/far_ring_mesh.h"
#include "src/systems/square_groups.h"
#include "src/systems/tile_chunks.h"

namespace game {

namespace {

using engine::render::SurfaceArrays;

// Appends vertex `v` of `src` to `dst`, each channel only when `src` has it for every vertex.
void copy_vertex(const SurfaceArrays& src, uint32_t v, SurfaceArrays& dst) {
    // A channel counts only if it is as long as the positions. An incomplete one is dropped for
    // all vertices, so each channel in `dst` ends up either empty or full.
    const size_t n = src.positions.size();
    dst.positions.push_back(src.positions[v]);
    if (src.normals.size() == n) dst.normals.push_back(src.normals[v]);
    if (src.colors.size() == n) dst.colors.push_back(src.colors[v]);
    if (src.uvs.size() == n) dst.uvs.push_back(src.uvs[v]);
    if (src.uv2s.size() == n) dst.uv2s.push_back(src.uv2s[v]);
    if (src.custom.size() == n) dst.custom.push_back(src.custom[v]);
    // Bones and weights are copied together or not at all, since one means nothing without the
    // other.
    if (src.bones.size() == n && src.weights.size() == n) {
        dst.bones.push_back(src.bones[v]);
        dst.weights.push_back(src.weights[v]);
    }
}

}  // namespace

glm::ivec2 TileChunks::cell_of(double x, double z, double cell, int grid) {
    // Floor, not a plain cast: with cells of 10, x = -5 belongs to cell -1, where truncation would
    // put it in 0 beside x = 5.
    glm::ivec2 c(static_cast<int>(std::floor(x / cell)), static_cast<int>(std::floor(z / cell)));
    // Points outside the grid join its border cells: with a grid of 4, cell -1 becomes 0 and cell
    // 4 becomes 3. A grid of 0 means no bounds.
    if (grid > 0) c = glm::clamp(c, glm::ivec2(0), glm::ivec2(grid - 1));
    return c;
}

// A triangle goes whole to the cell of its first vertex: nothing is clipped. Plain triangle
// lists keep their vertices in order; indexed surfaces (the tile layers are indexed) keep
// their index lists, each cell holding the vertices its triangles use.
CellArrays TileChunks::split_arrays(const engine::Mesh& mesh, double cell, glm::dvec2 origin, int grid) {
    std::vector<const SurfaceArrays*> surfaces;
    for (int s = 0; s < mesh.surface_count(); ++s) {
        if (!mesh.kept_arrays(s)) return {};  // arrays gone: the mesh stays whole
        // Borrowed pointers: the mesh must keep its arrays until split_surfaces returns.
        surfaces.push_back(mesh.kept_arrays(s).get());
    }
    return split_surfaces(surfaces, cell, origin, grid);
}

// Returns one entry per cell that has triangles, each with at most one piece per source surface.
// The entries of `surfaces` must not be null. A cell size of zero or less gives no cells.
CellArrays TileChunks::split_surfaces(const std::vector<const SurfaceArrays*>& surfaces, double cell, glm::dvec2 origin, int grid) {
    CellArrays out;
    if (cell <= 0.0) return out;
    std::vector<glm::vec3> firsts;
    std::unordered_map<uint32_t, uint32_t> remap;
    for (int s = 0; s < static_cast<int>(surfaces.size()); ++s) {
        const SurfaceArrays& a = *surfaces[static_cast<size_t>(s)];
        const bool indexed = !a.indices.empty();
        const size_t corners = indexed ? a.indices.size() : a.positions.size();
        if (corners < 3) continue;
        // Each triangle goes to the square of its first vertex.
        firsts.clear();
        // Entry k is the first vertex of triangle k, whose corners start at 3k; the loop below
        // relies on this to find them again. With 8 corners there are entries for 0 and 3, and the
        // last two corners are ignored.
        for (size_t t = 0; t + 2 < corners; t += 3) firsts.push_back(a.positions[indexed ? a.indices[t] : static_cast<uint32_t>(t)]);
        for (const auto& [c, triangles] : SquareGroups::of(firsts, cell, origin, grid)) {
            // Keeps the number of the source surface, through which the material is found later.
            CellPiece piece{s, {}, {}};
            // New vertex numbers hold for one piece only. A vertex used by triangles in two cells
            // is copied into both.
            remap.clear();
            for (const int tri : triangles) {
                const size_t t = static_cast<size_t>(tri) * 3;
                for (size_t k = 0; k < 3; ++k) {
                    const uint32_t v = indexed ? a.indices[t + k] : static_cast<uint32_t>(t + k);
                    if (!indexed) {
                        copy_vertex(a, v, piece.arrays);
                        continue;
                    }
                    // The next free number is read before copy_vertex adds the vertex, so it is
                    // the place the vertex will take. Triangles (5, 6, 7) and (7, 6, 8) store four
                    // vertices and the indices 0, 1, 2, 2, 1, 3.
                    auto [slot, fresh] = remap.try_emplace(v, static_cast<uint32_t>(piece.arrays.positions.size()));
                    if (fresh) copy_vertex(a, v, piece.arrays);
                    piece.arrays.indices.push_back(slot->second);
                }
            }
            // An earlier surface may have opened this cell already: its entry is reused, so that
            // each cell yields one mesh.
            auto it = std::find_if(out.begin(), out.end(), [c = c](const auto& e) { return e.first == c; });
            if (it == out.end()) {
                out.push_back({c, {}});
                it = out.end() - 1;
            }
            // Taken once the piece is complete, as later changes to the arrays would not show in
            // it.
            piece.digest = engine::digest_of(piece.arrays);
            it->second.push_back(std::move(piece));
        }
    }
    return out;
}

// Writes for each cell its coordinates under "c" and its pieces under "p", each with surface
// number "s" and arrays "a". Digests are not stored; cells_of_value computes them anew from the
// decoded arrays.
engine::io::Json TileChunks::cells_value(const CellArrays& cells) {
    engine::io::Json out = engine::io::Json::array();
    for (const auto& [c, pieces] : cells) {
        engine::io::Json list = engine::io::Json::array();
        for (const CellPiece& p : pieces) list.push_back({{"s", p.surface}, {"a", engine::map::encode_surface_arrays(p.arrays)}});
        out.push_back({{"c", {c.x, c.y}}, {"p", std::move(list)}});
    }
    return out;
}

// One malformed entry rejects the whole value, so a caller never gets part of a layer. An empty
// array is valid and gives no cells.
std::optional<CellArrays> TileChunks::cells_of_value(const engine::io::Json& value) {
    if (!value.is_array()) return std::nullopt;
    CellArrays out;
    for (const engine::io::Json& cell : value) {
        if (!cell.is_object() || !cell.contains("c") || !cell.contains("p") || !cell["p"].is_array()) return std::nullopt;
        const engine::io::Json& c = cell["c"];
        if (!c.is_array() || c.size() != 2 || !c[0].is_number_integer() || !c[1].is_number_integer()) return std::nullopt;
        std::vector<CellPiece> pieces;
        for (const engine::io::Json& p : cell["p"]) {
            if (!p.is_object() || !p.contains("s") || !p["s"].is_number_integer() || !p.contains("a")) return std::nullopt;
            CellPiece piece{p["s"].get<int>(), {}, {}};
            // The surface number is used as an unsigned index later, so a negative one is refused
            // here.
            if (piece.surface < 0 || !engine::map::decode_surface_arrays(p["a"], piece.arrays)) return std::nullopt;
            piece.digest = engine::digest_of(piece.arrays);
            pieces.push_back(std::move(piece));
        }
        out.push_back({glm::ivec2(c[0].get<int>(), c[1].get<int>()), std::move(pieces)});
    }
    return out;
}

CellMeshes TileChunks::meshes_from_arrays(const CellArrays& parts, const std::vector<engine::render::MaterialId>& materials) {
    CellMeshes out;
    out.reserve(parts.size());
    for (const auto& [c, pieces] : parts) {
        auto mesh = std::make_shared<engine::Mesh>();
        for (const CellPiece& p : pieces) {
            const auto s = static_cast<size_t>(p.surface);
            // A surface number beyond the list gets the default material instead of reading past
            // its end.
            mesh->add_surface(p.arrays, s < materials.size() ? materials[s] : engine::render::MaterialId{}, p.digest);
        }
        out.push_back({c, std::move(mesh)});
    }
    return out;
}

// One entry per surface in order, even when several share a material, because pieces look theirs
// up by surface number.
std::vector<engine::render::MaterialId> TileChunks::materials_of(const engine::Mesh& mesh) {
    std::vector<engine::render::MaterialId> out;
    for (int s = 0; s < mesh.surface_count(); ++s) out.push_back(mesh.surface_material(s));
    return out;
}

// Alpha tells the two outcomes apart: listed layers have 1, and an unknown name returns 0 in all
// four components.
glm::vec4 TileChunks::layer_colour(std::string_view layer) {
    struct Entry {
        const char* name;
        glm::vec4 colour;
    };
    static constexpr Entry TABLE[] = {
        {"Roads", {0.25f, 0.25f, 0.28f, 1.0f}},  {"Ground", {0.47f, 0.46f, 0.43f, 1.0f}},
        {"GrassAreas", {0.35f, 0.45f, 0.25f, 1.0f}}, {"Bed", {0.33f, 0.29f, 0.23f, 1.0f}},
        {"QuayWalls", {0.52f, 0.51f, 0.48f, 1.0f}},
    };
    for (const Entry& e : TABLE) {
        if (layer == e.name) return e.colour;
    }
    return glm::vec4(0.0f);
}

// The table is filled by the first call and only read afterwards, so later lookups need no lock.
// If the file can't be read the table stays empty and isn't tried again. Alpha 0 means the path is
// not listed.
glm::vec4 TileChunks::texture_colour(std::string_view texture_path) {
    static std::once_flag once;
    static std::unordered_map<std::string, glm::vec4> table;
    std::call_once(once, [] {
        const auto json = engine::io::read_json(engine::os::Folders::data_dir() / TEXTURE_COLOURS, "TileChunks", false);
        if (!json || !json->is_object()) return;
        for (const auto& [path, value] : json->items()) {
            // A bad entry is skipped and the rest still load. Components past the third are
            // ignored: [0.1, 0.2, 0.3, 0.5] gives an alpha of 1.
            if (!value.is_array() || value.size() < 3) continue;
            if (!value[0].is_number() || !value[1].is_number() || !value[2].is_number()) continue;
            table[path] = glm::vec4(value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), 1.0f);
        }
    });
    const auto it = table.find(std::string(texture_path));
    return it == table.end() ? glm::vec4(0.0f) : it->second;
}

// Merges the items into one surface of positions, normals and colours, without indices.
SurfaceArrays TileChunks::far_arrays(const std::vector<FarItem>& items) {
    MergedArrays merged = FarRingMesh::merged_arrays(items, true);
    SurfaceArrays out;
    out.positions = std::move(merged.vertices);
    out.normals = std::move(merged.normals);
    out.colors = std::move(merged.colours);
    // With nothing to merge, the result is a single triangle whose corners all lie at the origin.
    // It covers no area, yet the surface has vertices, so callers can add it to a mesh like any
    // other.
    if (out.positions.empty()) {
        out.positions.assign(3, glm::vec3(0.0f));
        out.normals.assign(3, glm::vec3(0, 1, 0));
        out.colors.assign(3, glm::vec4(0, 0, 0, 1));
    }
    return out;
}

}  // namespace game
