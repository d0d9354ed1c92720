/*
 * Builds flat-shaded triangle geometry, gathers it into an assimp scene and turns that into a
 * binary glTF file that can be loaded again as a check. Lofts, tyres and boxes all end as faces
 * appended to a MeshBuild, whose vertices are not shared between faces; Part keeps its colour list
 * in step with them. SceneBuild::mesh copies such a list into an aiMesh and returns an index that
 * nodes and the coordinate setters refer to, so meshes come first and finish comes last, since it
 * hands everything over to the scene. export_glb works on the exported bytes in memory before
 * anything reaches the disk.
 */
#include "tools/citygen/model_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <assimp/Exporter.hpp>

#include "engine/assets/model_reader.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "engine/io/json_file.h"

namespace citygen {

namespace {

constexpr const char* LOG = "CityGen";

// Reads four bytes as a little-endian number, from the highest byte down, whatever the host's byte
// order: 10 02 00 00 in hex gives 528. The caller makes sure that at + 4 stays within the string.
std::uint32_t read_u32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8U) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
    return v;
}

// The exporter leaves the part of its binary buffer that no view covers as it found it in
// memory (a joint buffer sized for 32-bit indices and filled with 16-bit ones): those bytes are
// cleared so that the same scene gives the same file.
bool clear_unused_bytes(std::string& glb) {
    // 20 bytes are the 12-byte file header plus the 8-byte header of the JSON chunk, whose length
    // sits at offset 12.
    if (glb.size() < 20 || glb.compare(0, 4, "glTF") != 0) return false;
    const std::uint32_t json_length = read_u32(glb, 12);
    const std::size_t bin_header = 20 + static_cast<std::size_t>(json_length);
    // The binary chunk's own 8-byte header follows the JSON: with 1000 bytes of JSON it starts at
    // 1020 and its data at 1028. Without such a chunk there is nothing to clear, which counts as
    // success.
    if (bin_header + 8 > glb.size()) return true;  // no binary chunk
    const std::size_t bin = bin_header + 8;
    // The stated length is cut to what the string really holds, so the clearing loop cannot write
    // past its end.
    const std::size_t bin_length = std::min<std::size_t>(read_u32(glb, bin_header), glb.size() - bin);
    const std::optional<engine::io::Json> doc = engine::io::try_parse_json(std::string_view(glb).substr(20, json_length)).value;
    if (!doc || !doc->is_object()) return false;
    std::vector<bool> used(bin_length, false);
    for (const engine::io::Json& view : doc->value("bufferViews", engine::io::Json::array())) {
        const std::size_t from = view.value("byteOffset", std::size_t{0});
        // The end is clamped to the chunk, and a view starting beyond it marks nothing. Views may
        // overlap or come in any order, as they only set flags.
        const std::size_t to = std::min(bin_length, from + view.value("byteLength", std::size_t{0}));
        for (std::size_t i = from; i < to; ++i) used[i] = true;
    }
    for (std::size_t i = 0; i < bin_length; ++i) {
        if (!used[i]) glb[bin + i] = '\0';
    }
    return true;
}

}  // namespace

// Colours and texture coordinates are left unset for SceneBuild to add. There must be at least as
// many normals as positions, and indices beyond the last full triple are dropped: 7 indices give 2
// faces.
aiMesh* triangle_mesh(const std::string& name, std::span<const glm::vec3> positions, std::span<const glm::vec3> normals,
                      std::span<const unsigned> indices, unsigned material) {
    auto* m = new aiMesh();
    m->mName = name;
    m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    m->mMaterialIndex = material;
    m->mNumVertices = static_cast<unsigned>(positions.size());
    m->mVertices = new aiVector3D[m->mNumVertices];
    m->mNormals = new aiVector3D[m->mNumVertices];
    for (unsigned v = 0; v < m->mNumVertices; ++v) {
        m->mVertices[v] = {positions[v].x, positions[v].y, positions[v].z};
        m->mNormals[v] = {normals[v].x, normals[v].y, normals[v].z};
    }
    m->mNumFaces = static_cast<unsigned>(indices.size() / 3);
    m->mFaces = new aiFace[m->mNumFaces];
    for (unsigned f = 0; f < m->mNumFaces; ++f) {
        m->mFaces[f].mNumIndices = 3;
        m->mFaces[f].mIndices = new unsigned[3]{indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]};
    }
    return m;
}

// Corners go round the outline in either direction; the point inside decides which way the face
// turns.
void Part::quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside, glm::vec4 colour) {
    glm::vec3 n = glm::cross(b - a, c - a);
    // If a, b and c coincide or lie on one line, their cross product is near zero, so the other
    // half, a, c, d, supplies the normal. This lets a quad with two merged corners still be drawn.
    if (glm::dot(n, n) < 1e-14f) n = glm::cross(c - a, d - a);
    // A face with no area in either half is left out before normalize would divide by zero.
    // Nothing was added, so the colours still match the vertices.
    if (glm::dot(n, n) < 1e-14f) return;
    n = glm::normalize(n);
    if (glm::dot(n, (a + b + c + d) * 0.25f - inside) < 0.0f) {
        // Swapping b and d reverses the order round the face while a and c keep the diagonal, so
        // winding and normal turn together.
        std::swap(b, d);
        n = -n;
    }
    mesh.quad(a, b, c, d, n);
    // paint fills only the vertices just added, so it has to follow every face; otherwise the next
    // colour would also cover the earlier ones.
    paint(colour);
}

void Part::tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside, glm::vec4 colour) {
    glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-14f) return;
    n = glm::normalize(n);
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) {
        std::swap(b, c);
        n = -n;
    }
    // Taken before the push, so the three indices point at this triangle's own vertices.
    const auto base = static_cast<unsigned>(mesh.positions.size());
    for (const glm::vec3& p : {a, b, c}) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(n);
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
    paint(colour);
}

// No inside point is needed, as the box's faces have a fixed winding; lo must be below hi on every
// axis for them to face outward.
void Part::box(glm::vec3 lo, glm::vec3 hi, glm::vec4 colour) {
    mesh.box(lo, hi);
    paint(colour);
}

// Each section needs as many points as the one before it, since points are joined by position in
// the list. A ring needs at least one section, as both ends are taken from it.
void loft(Part& part, const std::vector<Section>& sections, bool ring, glm::vec4 colour) {
    for (size_t i = 0; i + 1 < sections.size(); ++i) {
        const Section& a = sections[i];
        const Section& b = sections[i + 1];
        glm::vec2 centre(0.0f);
        for (const glm::vec2& p : a.points) centre += p / static_cast<float>(a.points.size());
        // A closed skin turns away from its middle. An open one turns away from a point 1 below
        // the mean of its points, so a roof-like strip faces up.
        const glm::vec3 inside(centre.x, centre.y - (ring ? 0.0f : 1.0f), (a.z + b.z) * 0.5f);
        const size_t n = a.points.size();
        // An open outline of 4 points gives 3 faces per pair of sections, a ring gives 4, the last
        // one wrapping to point 0.
        for (size_t k = 0; k < (ring ? n : n - 1); ++k) {
            const size_t l = (k + 1) % n;
            part.quad({a.points[k], a.z}, {b.points[k], b.z}, {b.points[l], b.z}, {a.points[l], a.z}, inside, colour);
        }
    }
    if (!ring) return;
    for (const Section* end : {&sections.front(), &sections.back()}) {
        glm::vec2 centre(0.0f);
        for (const glm::vec2& p : end->points) centre += p / static_cast<float>(end->points.size());
        const float in = end == &sections.front() ? 1.0f : -1.0f;
        // The inside point lies 1 along z toward the other end, whichever way the sections run:
        // from z 0 to 5 the caps use 1 and 4, and from 5 to 0 they use 4 and 1.
        const float toward = sections.back().z >= sections.front().z ? in : -in;
        const glm::vec3 inside(centre, end->z + toward);
        for (size_t k = 0; k < end->points.size(); ++k) {
            const glm::vec2 p = end->points[k], q = end->points[(k + 1) % end->points.size()];
            // The cap is a fan from the mean of the points, which suits outlines whose edges can
            // all be seen from there.
            part.tri({centre, end->z}, {p, end->z}, {q, end->z}, inside, colour);
        }
    }
}

// Each facet is one tread quad plus, on either face, an outer band and a hub triangle. With 12
// sides a facet spans 30 degrees.
void tyre(Part& part, glm::vec3 at, float radius, float half_width, float outward, int sides, glm::vec4 rubber, glm::vec4 hub) {
    const glm::vec3 x(half_width, 0, 0);
    for (int i = 0; i < sides; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(sides);
        const glm::vec3 p0 = at + glm::vec3(0, std::sin(a0) * radius, std::cos(a0) * radius);
        const glm::vec3 p1 = at + glm::vec3(0, std::sin(a1) * radius, std::cos(a1) * radius);
        part.quad(p0 + x, p1 + x, p1 - x, p0 - x, at, rubber);
        for (const float side : {1.0f, -1.0f}) {
            const glm::vec3 face = at + side * x;
            // The hub: an inner disc of the face.
            const glm::vec3 h0 = face + (p0 - at) * 0.6f, h1 = face + (p1 - at) * 0.6f;
            part.quad(h0, p0 + side * x, p1 + side * x, h1, at, rubber);
            // This is an exact comparison, so outward has to be 1 or -1; with another value both
            // discs take the rubber colour.
            part.tri(face, h0, h1, at, side == outward ? hub : rubber);
        }
    }
}

std::vector<glm::vec2> rounded(float half, float bottom, float top, float r, int steps) {
    std::vector<glm::vec2> out;
    // The radius is limited so that a straight stretch remains on every side: half 1, height 1 and
    // r 0.6 give 0.45.
    r = std::min({r, half * 0.5f, (top - bottom) * 0.45f});
    const std::array<glm::vec2, 4> centres = {glm::vec2(half - r, bottom + r), glm::vec2(half - r, top - r),
                                              glm::vec2(-half + r, top - r), glm::vec2(-half + r, bottom + r)};
    const int n = std::max(steps, 1);
    for (int c = 0; c < 4; ++c) {
        // Each corner's quarter turn begins where the previous one ended, starting at -90 degrees
        // for the bottom right. The result has 4 * (n + 1) points, 8 when steps is 1 or less.
        const float from = -1.5707963f + 1.5707963f * static_cast<float>(c);
        for (int k = 0; k <= n; ++k) {
            const float a = from + 1.5707963f * static_cast<float>(k) / static_cast<float>(n);
            out.push_back(centres[static_cast<size_t>(c)] + r * glm::vec2(std::cos(a), std::sin(a)));
        }
    }
    return out;
}

// steps must be at least 1, as it divides the angle, and r is used as given, so it should fit
// within half and top - eaves. The outline has 2 * (steps + 2) points: 12 for 4 steps.
std::vector<glm::vec2> roof_section(float half, float eaves, float top, float r, int steps) {
    std::vector<glm::vec2> out = {{half, eaves}};
    for (int k = 0; k <= steps; ++k) {
        const float a = 1.5707963f * static_cast<float>(k) / static_cast<float>(steps);
        out.push_back({half - r + r * std::cos(a), top - r + r * std::sin(a)});
    }
    const size_t n = out.size();
    // The right half is mirrored in reverse so the outline runs on across the top and down the
    // left. n is fixed beforehand because the list grows during the loop.
    for (size_t k = n; k-- > 0;) out.push_back({-out[k].x, out[k].y});
    return out;
}

// The normal is stored unchecked, so the corners must already run counter-clockwise as seen from
// its side. The quad splits along a-c: with 4 vertices present, the new indices are 4, 5, 6, 4, 6,
// 7.
void MeshBuild::quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
    const auto base = static_cast<unsigned>(positions.size());
    for (const glm::vec3& p : {a, b, c, d}) {
        positions.push_back(p);
        normals.push_back(n);
    }
    for (const unsigned i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

// Corner order matches each normal: on the +x face, a to b runs along y and b to c along z, and y
// cross z is +x. Keep that when editing a row.
void MeshBuild::box(glm::vec3 lo, glm::vec3 hi) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
    quad({x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {-1, 0, 0});
    quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0});
    quad({x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {0, -1, 0});
    quad({x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {0, 0, 1});
    quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1});
}

// mesh_ids are indices returned by mesh. The position is relative to the parent, which must belong
// to this same scene.
aiNode* SceneBuild::node(const std::string& name, glm::vec3 at, const std::vector<unsigned>& mesh_ids, aiNode* parent) {
    auto* n = new aiNode(name);
    aiMatrix4x4::Translation(aiVector3D(at.x, at.y, at.z), n->mTransformation);
    if (!mesh_ids.empty()) {
        n->mNumMeshes = static_cast<unsigned>(mesh_ids.size());
        n->mMeshes = new unsigned[mesh_ids.size()];
        for (size_t i = 0; i < mesh_ids.size(); ++i) n->mMeshes[i] = mesh_ids[i];
    }
    // addChildren links both ways; a node without a parent waits in nodes_ until finish puts it
    // under the root.
    if (parent != nullptr) parent->addChildren(1, &n);
    else nodes_.push_back(n);
    return n;
}

unsigned SceneBuild::mesh(const MeshBuild& b, const std::string& name, unsigned material, std::span<const glm::vec4> colors) {
    aiMesh* m = triangle_mesh(name, b.positions, b.normals, b.indices, material);
    // A colour list of another length is dropped without a warning, and the mesh then has no
    // vertex colours.
    if (!colors.empty() && colors.size() == b.positions.size()) {
        m->mColors[0] = new aiColor4D[m->mNumVertices];
        for (unsigned v = 0; v < m->mNumVertices; ++v) m->mColors[0][v] = {colors[v].r, colors[v].g, colors[v].b, colors[v].a};
    }
    meshes_.push_back(m);
    return static_cast<unsigned>(meshes_.size() - 1);
}

void SceneBuild::set_part_numbers(unsigned mesh, std::span<const float> numbers) {
    std::vector<glm::vec2> uvs;
    uvs.reserve(numbers.size());
    for (const float n : numbers) uvs.emplace_back(n, 0.0f);
    set_uvs(mesh, uvs);
}

namespace {

void set_coordinates(aiMesh& m, unsigned set, std::span<const glm::vec2> uvs) {
    if (uvs.size() != m.mNumVertices) return;
    // Frees any earlier set, so a later call replaces it. This is why set_part_numbers, set_uvs
    // and set_image_uvs overwrite one another: all three write set 0.
    delete[] m.mTextureCoords[set];
    m.mNumUVComponents[set] = 2;
    m.mTextureCoords[set] = new aiVector3D[m.mNumVertices];
    for (unsigned v = 0; v < m.mNumVertices; ++v) m.mTextureCoords[set][v] = {uvs[v].x, uvs[v].y, 0.0f};
}

}  // namespace

// at throws for an index that mesh did not return, and for any index once finish has emptied the
// list.
void SceneBuild::set_uvs(unsigned mesh, std::span<const glm::vec2> uvs) { set_coordinates(*meshes_.at(mesh), 0, uvs); }

// Call one of the setters of the first coordinates before this; otherwise the call has no effect.
void SceneBuild::set_uv2s(unsigned mesh, std::span<const glm::vec2> uvs) {
    aiMesh& m = *meshes_.at(mesh);
    // The second set only follows a first one.
    if (m.mTextureCoords[0] == nullptr) return;
    set_coordinates(m, 1, uvs);
}

void SceneBuild::set_image_uvs(unsigned mesh, std::span<const glm::vec2> uvs) {
    std::vector<glm::vec2> flipped(uvs.begin(), uvs.end());
    // Turns v over: 0.25 from the top row becomes 0.75 from the bottom.
    for (glm::vec2& t : flipped) t.y = 1.0f - t.y;
    set_uvs(mesh, flipped);
}

// Call this after the last node, mesh and coordinate call. Materials keep their order, so the
// index given to mesh still selects the right one.
std::unique_ptr<aiScene> SceneBuild::finish() {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("RootNode");
    scene->mRootNode->mNumChildren = static_cast<unsigned>(nodes_.size());
    scene->mRootNode->mChildren = new aiNode*[nodes_.size()];
    for (size_t i = 0; i < nodes_.size(); ++i) {
        nodes_[i]->mParent = scene->mRootNode;
        scene->mRootNode->mChildren[i] = nodes_[i];
    }
    scene->mNumMaterials = static_cast<unsigned>(materials_.size());
    scene->mMaterials = new aiMaterial*[materials_.size()];
    for (size_t i = 0; i < materials_.size(); ++i) {
        auto* m = new aiMaterial();
        const aiString name(materials_[i].name);
        m->AddProperty(&name, AI_MATKEY_NAME);
        m->AddProperty(&materials_[i].colour, 1, AI_MATKEY_COLOR_DIFFUSE);
        scene->mMaterials[i] = m;
    }
    scene->mNumMeshes = static_cast<unsigned>(meshes_.size());
    scene->mMeshes = new aiMesh*[meshes_.size()];
    for (size_t i = 0; i < meshes_.size(); ++i) scene->mMeshes[i] = meshes_[i];
    // The scene's destructor now frees these nodes and meshes, so the builder lets go of its
    // pointers.
    nodes_.clear();
    meshes_.clear();
    return scene;
}

bool export_glb(const aiScene& scene, const std::filesystem::path& dir, const std::string& relative) {
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, "glb2");
    if (!blob) {
        engine::log::warning(LOG, "export glTF impossible : " + std::string(exporter.GetErrorString()));
        return false;
    }
    const std::filesystem::path path = dir / relative;
    if (!engine::io::make_dirs(path.parent_path(), LOG)) return false;
    // The blob belongs to the exporter and is read-only here, so the bytes are copied before the
    // unused ones are cleared.
    std::string bytes(static_cast<const char*>(blob->data), blob->size);
    if (!clear_unused_bytes(bytes)) {
        engine::log::warning(LOG, "export glTF inattendu : " + relative);
        return false;
    }
    return engine::io::write_file_atomic(path, bytes, LOG);
}

// Stops at the first problem, logs it and returns false. With no names given, it only asks that
// the file loads and has a mesh.
bool model_reads_back(const std::filesystem::path& dir, const std::string& relative, std::span<const char* const> nodes) {
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, relative);
    if (!r) {
        engine::log::warning(LOG, relative + " relu incorrect : " + r.error);
        return false;
    }
    if (r.model->meshes.empty()) {
        engine::log::warning(LOG, relative + " relu incorrect : aucun maillage");
        return false;
    }
    for (const char* name : nodes) {
        if (r.model->find_node(name) < 0) {
            engine::log::warning(LOG, relative + " relu incorrect : nœud " + name + " absent");
            return false;
        }
    }
    return true;
}

}  // namespace citygen
