/*
 * Reads the store records, turns each into an instance transform with custom data, and draws them
 * grouped by cell. Entering the tree loads the file unless records were already given, then each
 * frame checks whether the world reference and the terrain are ready, and build() runs once when
 * they are. All cells share one mesh and one material, made at the first build that has a store
 * and kept through later rebuilds. The render handles belong to the node, which frees them when
 * destroyed.
 */
#include "src/decor/superettes.h"

#include <cmath>
#include <filesystem>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/image.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/instanced_mesh_set.h"
#include "src/decor/superette_shader.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"

namespace game {

using engine::io::Json;

namespace {

constexpr const char* CLASS = "Superettes";
constexpr float GLASS = 0.0F, SIGN = 0.5F, FRAME = 1.0F;

// Can be null, so the destructor and make_material() test it before use.
engine::render::RenderServer* server() { return engine::World3D::current().render; }

// Checks the presence and type of each key before reading any value, so one malformed store is
// dropped without losing the rest of the file.
std::optional<StoreRecord> record_of(const Json& s) {
    if (!s.is_object()) return std::nullopt;
    for (const char* key : {"lon", "lat", "nx", "ny", "w", "sign", "colour"}) {
        if (!s.contains(key) || !s[key].is_number()) return std::nullopt;
    }
    for (const char* key : {"id", "k"}) {
        if (!s.contains(key) || !s[key].is_string()) return std::nullopt;
    }
    const glm::dvec2 n(s["nx"].get<double>(), s["ny"].get<double>());
    const double len = glm::length(n);
    // The negated comparison also rejects a NaN length, which "len <= 1e-9" would let through to
    // the division below.
    if (!(len > 1e-9)) return std::nullopt;
    StoreRecord r;
    r.id = s["id"].get<std::string>();
    r.gps = {s["lon"].get<double>(), s["lat"].get<double>()};
    r.normal = n / len;
    r.width = s["w"].get<double>();
    r.sign = s["sign"].get<int>();
    r.colour = s["colour"].get<int>();
    r.kind = s["k"].get<std::string>();
    return r;
}

// A quad a, b, c, d wound counter-clockwise seen from outside, of one part, with flat normals.
void quad(engine::render::SurfaceArrays& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, float part) {
    // The normal comes from the first three corners, so the winding decides which way the face
    // points: swapping two corners turns both the face and its lighting around.
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (const glm::vec3 p : {a, b, c, d}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.colors.emplace_back(part, part, part, 1.0F);
        // Across the front u runs from 0 to 1, while v stays in metres because the shader compares
        // it with heights such as glass_top.
        m.uvs.emplace_back(p.x + 0.5F, p.y);
    }
    for (const uint32_t i : {0U, 1U, 2U, 0U, 2U, 3U}) m.indices.push_back(base + i);
}

}  // namespace

Superettes::Superettes() : Node3D(NAME) {}

Superettes::~Superettes() {
    engine::render::RenderServer* rs = server();
    if (!rs) return;
    // The material goes first, as it was created from the shader and refers to the atlas.
    if (material_.is_valid()) rs->free(material_);
    if (shader_.is_valid()) rs->free(shader_);
    if (atlas_.is_valid()) rs->free(atlas_);
}

std::vector<StoreRecord> Superettes::load_records(std::string_view path) {
    std::vector<StoreRecord> out;
    const std::optional<std::filesystem::path> file = engine::os::Folders::data_path(path);
    std::optional<Json> doc = file ? engine::io::read_json(*file, CLASS, false) : std::nullopt;
    if (!doc || !doc->is_object()) {
        engine::log::warning(CLASS, engine::format("%.*s introuvable", static_cast<int>(path.size()), path.data()));
        return out;
    }
    const auto shops = doc->find("shops");
    // A readable document without a "shops" array gives no stores and no warning.
    if (shops == doc->end() || !shops->is_array()) return out;
    for (const Json& s : *shops) {
        if (std::optional<StoreRecord> r = record_of(s)) out.push_back(std::move(*r));
    }
    return out;
}

glm::ivec2 Superettes::cell_of(glm::dvec2 xz) {
    // Floor, not a bare cast, keeps cells equal in size across zero: x = -10 gives -0.025 and cell
    // -1, where a cast would give 0 and merge it with the cell on the other side.
    return {static_cast<int>(std::floor(xz.x / CHUNK)), static_cast<int>(std::floor(xz.y / CHUNK))};
}

std::vector<StorePlacement> Superettes::placements(const std::vector<StoreRecord>& records) {
    std::vector<StorePlacement> out;
    out.reserve(records.size());
    for (const StoreRecord& r : records) {
        const glm::dvec2 p = TerrainManager::gps_to_world(r.gps.x, r.gps.y);
        // World z grows southward, so the north component changes sign: a front facing north (0,
        // 1) gets n = (0, 0, -1).
        const glm::dvec3 n(r.normal.x, 0.0, -r.normal.y);
        const double ground = TerrainMesher::height_at({p.x + n.x * GROUND_PROBE, p.y + n.z * GROUND_PROBE});
        // Up × n completes a right-handed basis: n = (0, 0, 1) gives x = (1, 0, 0). The opposite
        // order would mirror the front, turning its winding inside out and reversing the
        // lettering.
        const glm::dvec3 x = glm::normalize(glm::cross(glm::dvec3(0.0, 1.0, 0.0), n));
        // The fractional part of this product is a seed in [0, 1) that depends on the position
        // alone, so a store keeps its shade from one build to the next.
        const double wave = std::sin(12.9898 * p.x + 78.233 * p.y) * 43758.5453;
        StorePlacement s;
        s.id = r.id;
        // Only the x column carries the width, so heights and depths stay in metres: a width of 8
        // stretches x from ±0.5 to ±4.
        s.transform = glm::mat4(glm::vec4(glm::vec3(x * r.width), 0.0F), glm::vec4(0.0F, 1.0F, 0.0F, 0.0F), glm::vec4(glm::vec3(n), 0.0F),
                                glm::vec4(static_cast<float>(p.x), static_cast<float>(ground), static_cast<float>(p.y), 1.0F));
        // The colour is divided by SIGN_ROWS too, not by COLOURS, because the shader multiplies
        // both values by a literal 8. Changing SIGN_ROWS means changing that literal as well.
        s.custom = {static_cast<float>(r.sign) / SIGN_ROWS, static_cast<float>(r.colour) / SIGN_ROWS,
                    static_cast<float>(wave - std::floor(wave)), static_cast<float>(r.width / 16.0)};
        s.chunk = cell_of(p);
        out.push_back(std::move(s));
    }
    return out;
}

engine::render::SurfaceArrays Superettes::build_mesh() {
    engine::render::SurfaceArrays m;
    // The fascia's face stands at 0.06 + 0.24 = 0.30 m from the facade line.
    const float l = -0.5F, r = 0.5F, front = OUT + FASCIA_DEPTH;
    // Toward the street (+z).
    quad(m, {l, 0.0F, OUT}, {r, 0.0F, OUT}, {r, GLASS_TOP, OUT}, {l, GLASS_TOP, OUT}, GLASS);
    // A frame strip fills the 0.1 m between the top of the glazing and the bottom of the fascia.
    quad(m, {l, GLASS_TOP, OUT}, {r, GLASS_TOP, OUT}, {r, FASCIA_BOTTOM, OUT}, {l, FASCIA_BOTTOM, OUT}, FRAME);
    quad(m, {l, FASCIA_BOTTOM, front}, {r, FASCIA_BOTTOM, front}, {r, FASCIA_TOP, front}, {l, FASCIA_TOP, front}, SIGN);
    // Down, up, and to each side.
    quad(m, {l, FASCIA_BOTTOM, OUT}, {r, FASCIA_BOTTOM, OUT}, {r, FASCIA_BOTTOM, front}, {l, FASCIA_BOTTOM, front}, FRAME);
    quad(m, {l, FASCIA_TOP, front}, {r, FASCIA_TOP, front}, {r, FASCIA_TOP, OUT}, {l, FASCIA_TOP, OUT}, FRAME);
    quad(m, {l, FASCIA_BOTTOM, OUT}, {l, FASCIA_BOTTOM, front}, {l, FASCIA_TOP, front}, {l, FASCIA_TOP, OUT}, FRAME);
    quad(m, {r, FASCIA_BOTTOM, front}, {r, FASCIA_BOTTOM, OUT}, {r, FASCIA_TOP, OUT}, {r, FASCIA_TOP, front}, FRAME);
    return m;
}

void Superettes::set_records(std::vector<StoreRecord> records) {
    records_ = std::move(records);
    // Once the front has been built, new records do not restart the processing; the caller has to
    // call build() to show them.
    set_process(!records_.empty() && !built_);
}

void Superettes::_enter_tree() {
    Node3D::_enter_tree();
    set_name(NAME);
    if (records_.empty()) records_ = load_records();
    set_process(!records_.empty() && !built_);
}

void Superettes::_process(double /*delta*/) {
    const glm::dvec2 ref = TerrainManager::reference_position();
    // A reference of exactly (0, 0) counts as not set yet, and the node tries again on the next
    // frame.
    if ((ref.x == 0.0 && ref.y == 0.0) || !TerrainManager::is_loaded()) return;
    built_ = true;
    set_process(false);
    build();
}

void Superettes::make_material() {
    engine::render::RenderServer* rs = server();
    // A valid shader means the material was already made, so a second call does nothing.
    if (!rs || shader_.is_valid()) return;
    shader_ = rs->shader_create(SuperetteShader::code());
    material_ = rs->material_create_custom(shader_);
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(ATLAS);
    std::error_code ec;
    if (path && std::filesystem::exists(*path, ec)) {
        std::optional<engine::io::Image> image = engine::io::read_png(*path, CLASS, 4);
        if (image && image->is_valid()) {
            engine::render::TextureData data;
            data.width = image->width;
            data.height = image->height;
            data.format = engine::render::TextureFormat::rgba8;
            data.pixels = std::move(image->bytes);
            atlas_ = rs->texture_create(data);
        }
    } else {
        engine::log::warning(CLASS, engine::format("atlas introuvable (%s)", ATLAS));
    }
    rs->material_set_param(material_, "signs", atlas_);
    rs->material_set_param(material_, "sign_rows", static_cast<float>(SIGN_ROWS));
    rs->material_set_param(material_, "glass_top", GLASS_TOP);
    // Without an atlas the factor is 0, and the fascia shows its plain colour.
    rs->material_set_param(material_, "has_signs", atlas_.is_valid() ? 1.0F : 0.0F);
}

void Superettes::build() {
    for (InstancedMeshSet* c : chunks_) c->queue_free();
    chunks_.clear();
    std::map<std::pair<int, int>, std::vector<const StorePlacement*>> cells;
    // The cells hold pointers into this vector, so it must outlive them and must not grow while
    // they are in use.
    const std::vector<StorePlacement> all = placements(records_);
    for (const StorePlacement& p : all) cells[{p.chunk.x, p.chunk.y}].push_back(&p);
    if (cells.empty()) return;
    if (!mesh_) {
        mesh_ = std::make_shared<engine::Mesh>();
        make_material();
        mesh_->add_surface(build_mesh(), material_);
    }
    // The range scale is read here only, so a later change of it reaches the fronts at the next
    // build().
    const auto reach = static_cast<float>(VISIBILITY * FurnitureQuality::range_scale());
    std::vector<glm::mat4> xforms;
    std::vector<glm::vec4> custom;
    for (const auto& [key, members] : cells) {
        xforms.clear();
        custom.clear();
        // Transforms and custom data are pushed in step: the same index in both must describe the
        // same store.
        for (const StorePlacement* p : members) {
            xforms.push_back(p->transform);
            custom.push_back(p->custom);
        }
        auto* set = emplace_child<InstancedMeshSet>(engine::format("Superettes_%d_%d", key.first, key.second), mesh_, material_,
                                                    static_cast<int>(members.size()), false);
        set->set_visibility_range({0.0F, reach, 0.0F, static_cast<float>(FADE_MARGIN)});
        set->write(xforms, custom);
        chunks_.push_back(set);
    }
}

}  // namespace game
