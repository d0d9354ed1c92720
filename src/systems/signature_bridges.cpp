/*
 * Builds the static body of a bridge that has its own model, and gives the positions of that
 * bridge's piers. row_for decides whether a deck has such a structure; its row then goes to build,
 * which combines the plan, the model's meshes and the deck record. Plan positions run along the
 * model's x, so length_scale, world_point and build must apply the same stretch for piers, drawn
 * meshes and collision faces to line up. The plan cache, the off switch and the model reader sit
 * in one shared State without a lock.
 */
#include "src/systems/signature_bridges.h"

#include <cmath>
#include <map>

#include <glm/geometric.hpp>

#include "engine/assets/model_loader.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/systems/bridges_geometry.h"

namespace game {

namespace {

// The last value is the row's own switch distance, 260 m here in place of the 300 m default. The
// vector is a function-local static, so the span returned by table() stays valid for the whole
// run.
const std::vector<SignatureBridgeRow>& rows() {
    static const std::vector<SignatureBridgeRow> table = {
        {"way/499631842", "Pont ferroviaire de Pirmil",
         "assets/models/landmarks/pont_ferroviaire_pirmil/pont_ferroviaire_pirmil.glb",
         "landmarks/pont_ferroviaire_pirmil.json", 260.0},
    };
    return table;
}

// An empty `disabled` means that the command line has not been asked yet. Plans sit in a std::map
// because its elements do not move when others are added, which keeps the references returned by
// plan_of usable.
struct State {
    std::optional<bool> disabled;
    ModelReader reader;
    std::map<std::string, BridgePlan, std::less<>> plans;
};

State& state() {
    static State s;
    return s;
}

// The size test comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A deck whose ends coincide has no direction, so it gets +x instead of a division by zero.
glm::dvec2 unit_axis(const DeckRecord& deck) {
    const glm::dvec2 d = deck.b - deck.a;
    const double len = glm::length(d);
    return len > 1e-9 ? d / len : glm::dvec2(1.0, 0.0);
}

// A plan that cannot be read stands in as the deck's own length, without piers.
BridgePlan read_plan(const std::filesystem::path& path) {
    BridgePlan plan;
    const std::optional<engine::io::Json> doc = engine::io::read_json(path, "SignatureBridges");
    if (!doc || !doc->is_object()) return plan;
    const engine::io::Json& length = (*doc)["length"];
    if (length.is_number()) plan.length = length.get<double>();
    if (const auto it = doc->find("piers"); it != doc->end() && it->is_array()) {
        for (const auto& x : *it) {
            // Non-numeric entries are dropped one by one: [10, "x", 30] gives piers at 10 and 30.
            if (x.is_number()) plan.piers.push_back(x.get<double>());
        }
    }
    if (const auto it = doc->find("girders"); it != doc->end() && it->is_object()) {
        const auto centre = it->find("centre");
        if (centre != it->end() && centre->is_number()) plan.girders_centre = centre->get<double>();
    }
    return plan;
}

// The importer's view of a model: every node showing a mesh, with its place relative to the
// model's root, the mesh the instance draws and its faces.
std::optional<std::vector<ModelMeshPart>> import_model(std::string_view relative) {
    const std::shared_ptr<engine::assets::ModelScene> scene = engine::assets::ModelLoader::load_now(relative);
    if (!scene) return std::nullopt;
    const engine::assets::ModelData& d = scene->data();
    const std::unique_ptr<engine::Node3D> instance = scene->instantiate();
    // One pass is enough only if a parent stands before its children in the node list, because a
    // child multiplies by its parent's finished matrix.
    std::vector<glm::mat4> to_root(d.nodes.size(), glm::mat4(1.0f));
    std::vector<ModelMeshPart> parts;
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        const engine::assets::ModelNode& n = d.nodes[i];
        const glm::mat4 local = n.transform.to_mat4();
        to_root[i] = n.parent >= 0 ? to_root[static_cast<size_t>(n.parent)] * local : local;
        // Nodes without a mesh are skipped only after their matrix is stored, since their children
        // still need it.
        if (n.mesh < 0 || n.mesh >= static_cast<int>(d.meshes.size())) continue;
        ModelMeshPart part;
        part.name = n.name;
        part.transform = to_root[i];
        // The drawn mesh is looked up by node name in the instance. If nothing is found, part.mesh
        // stays null while the triangles are still collected.
        if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(instance->find_child(n.name, true))) {
            part.mesh = mi->mesh();
        }
        for (const engine::assets::ModelSurface& surface : d.meshes[static_cast<size_t>(n.mesh)].surfaces) {
            const std::vector<glm::vec3>& pos = surface.arrays.positions;
            // Without indices the positions are already in drawing order, three to a face.
            if (surface.arrays.indices.empty()) {
                part.triangles.insert(part.triangles.end(), pos.begin(), pos.end());
                continue;
            }
            for (const uint32_t k : surface.arrays.indices) {
                if (k < pos.size()) part.triangles.push_back(pos[k]);
            }
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// glm stores columns, so m[3] is the translation, and the upper 3x3 keeps rotation together with
// any scale.
engine::Transform3D from_mat4(const glm::mat4& m) {
    engine::Transform3D t;
    t.basis = glm::mat3(m);
    t.origin = glm::vec3(m[3]);
    return t;
}

// The part's transform is relative to the model's root, and the stretch comes from the parent
// node, so it must not be applied here again.
void show_part(engine::Node3D& model, const ModelMeshPart& part, double lod, double range_end) {
    auto* mi = model.emplace_child<engine::MeshInstance3D>(part.name, part.mesh);
    mi->set_transform(from_mat4(part.transform));
    const PartVisibility v = SignatureBridges::part_visibility(part.name, lod, range_end);
    mi->set_visibility_range(v.range);
    if (!v.shadows) mi->set_cast_shadows(engine::render::ShadowCasting::off);
}

}  // namespace

std::span<const SignatureBridgeRow> SignatureBridges::table() { return rows(); }

// With lod 260 and range_end 2000, "x_lod0" ends at 260, "x_lod1" runs from 260 to 2000 without
// shadows, and "x" ends at 2000. Both versions get the 10 m margin on their side of the switch.
PartVisibility SignatureBridges::part_visibility(std::string_view name, double lod, double range_end) {
    PartVisibility v;
    v.range.end = static_cast<float>(range_end);
    if (ends_with(name, NEAR_SUFFIX)) {
        v.range.end = static_cast<float>(lod);
        v.range.end_margin = static_cast<float>(LOD_MARGIN);
    } else if (ends_with(name, FAR_SUFFIX)) {
        v.range.begin = static_cast<float>(lod);
        v.range.begin_margin = static_cast<float>(LOD_MARGIN);
        v.shadows = false;
    }
    return v;
}

bool SignatureBridges::disabled() {
    State& s = state();
    // The flag is looked up once. A value from set_disabled before that takes its place, and
    // clear() makes the next call look again.
    if (!s.disabled) s.disabled = engine::os::UserArgs::current().has_flag(FLAG);
    return *s.disabled;
}

void SignatureBridges::set_disabled(bool d) { state().disabled = d; }

void SignatureBridges::set_model_reader(ModelReader reader) { state().reader = std::move(reader); }

namespace {

// An empty std::function tests false, which is how an unset reader falls back to the importer.
const ModelReader& reader() {
    static const ModelReader importer = import_model;
    return state().reader ? state().reader : importer;
}

}  // namespace

// This destroys the cached plans, so no reference from plan_of may be used afterwards.
void SignatureBridges::clear() { state() = State{}; }

std::optional<SignatureBridgeRow> SignatureBridges::row_for(const DeckRecord& deck) {
    if (disabled()) return std::nullopt;
    for (const SignatureBridgeRow& row : rows()) {
        if (row.id != deck.id) continue;
        std::error_code ec;
        // The error_code overload does not throw on a file system error; the file then counts as
        // absent.
        if (!std::filesystem::is_regular_file(engine::os::Folders::data_dir() / row.model, ec)) return std::nullopt;
        return row;
    }
    return std::nullopt;
}

// A plan that failed to read is cached as well, so its file is not tried again before clear().
const BridgePlan& SignatureBridges::plan_of(const SignatureBridgeRow& row) {
    auto& plans = state().plans;
    auto it = plans.find(row.plan);
    if (it == plans.end()) it = plans.emplace(row.plan, read_plan(engine::os::Folders::data_dir() / row.plan)).first;
    return it->second;
}

// The third column is x cross y, which keeps the basis right-handed. For a deck running toward
// world +z, d is (0, 1): local x becomes world +z and local z becomes world -x.
engine::Transform3D SignatureBridges::placement(const DeckRecord& deck) {
    const glm::dvec2 d = unit_axis(deck);
    engine::Transform3D t;
    t.basis = glm::mat3(glm::vec3(static_cast<float>(d.x), 0.0F, static_cast<float>(d.y)), glm::vec3(0.0F, 1.0F, 0.0F),
                        glm::vec3(static_cast<float>(-d.y), 0.0F, static_cast<float>(d.x)));
    t.origin = glm::vec3(static_cast<float>(deck.a.x), static_cast<float>(BridgeDecks::height_on(deck, deck.a)),
                         static_cast<float>(deck.a.y));
    return t;
}

double SignatureBridges::length_scale(const DeckRecord& deck, const BridgePlan& plan) {
    // A plan without a length is the deck's own.
    const double length = plan.length > 0.0 ? plan.length : deck.length;
    // A 130 m deck with a 100 m plan gives 1.3. The 0.01 floor keeps a tiny length from blowing up
    // the ratio.
    return deck.length / std::max(length, 0.01);
}

// Left is the opposite of local z in placement(). With a at (100, 50), axis (1, 0) and scale 1.3,
// x 10 and left 2 give (113, 48).
glm::dvec2 SignatureBridges::world_point(const DeckRecord& deck, const BridgePlan& plan, double x, double left) {
    const glm::dvec2 d = unit_axis(deck);
    return deck.a + d * (x * length_scale(deck, plan)) + glm::dvec2(d.y, -d.x) * left;
}

std::vector<SignaturePier> SignatureBridges::piers(const DeckRecord& deck) {
    std::vector<SignaturePier> out;
    for (const SignatureBridgeRow& row : rows()) {
        if (row.id != deck.id) continue;
        const BridgePlan& plan = plan_of(row);
        for (const double x : plan.piers) {
            // The pier's place follows the stretch, but its extents stay constant, as does the
            // sideways offset of the girders.
            out.push_back({world_point(deck, plan, x, plan.girders_centre), unit_axis(deck), PIER_ALONG, PIER_ACROSS});
        }
    }
    return out;
}

std::unique_ptr<engine::StaticBody3D> SignatureBridges::build(const DeckRecord& deck, const SignatureBridgeRow& row,
                                                            double range_end) {
    const BridgePlan& plan = plan_of(row);
    const std::optional<std::vector<ModelMeshPart>> parts = reader()(row.model);
    if (!parts) {
        engine::log::warning("SignatureBridges", engine::format("modèle illisible (%s)", row.model.c_str()));
        return nullptr;
    }
    auto body = std::make_unique<engine::StaticBody3D>(BridgeGeometry::body_name(deck.id));
    body->set_transform(placement(deck));
    body->add_to_group("bridges");
    body->add_to_group("signature_bridges");
    body->set_meta("deck", BridgeGeometry::deck_meta(deck));
    body->set_meta("ouvrage", deck.id);

    // The stretch sits on a child node and not on the body, so the body's own transform stays free
    // of scale.
    const float scale = static_cast<float>(length_scale(deck, plan));
    auto* model = body->emplace_child<engine::Node3D>("Ouvrage");
    engine::Transform3D stretch;
    stretch.basis[0][0] = scale;
    model->set_transform(stretch);

    const double lod = row.lod_distance > 0.0 ? row.lod_distance : LOD_DISTANCE;
    auto faces = std::make_shared<engine::physics::TriangleMesh>();
    for (const ModelMeshPart& part : *parts) {
        if (!ends_with(part.name, COLLISION_SUFFIX)) {
            show_part(*model, part, lod, range_end);
            continue;
        }
        // Points beyond the last full triangle are left out: 8 points give 6.
        const size_t whole = part.triangles.size() - part.triangles.size() % 3;
        for (size_t k = 0; k < whole; ++k) {
            // The part's transform comes first and the stretch second, the same order as for drawn
            // meshes. The collision shape hangs on the body, outside the stretched node, so x has
            // to be scaled by hand.
            glm::vec3 q = glm::vec3(part.transform * glm::vec4(part.triangles[k], 1.0F));
            q.x *= scale;
            // The index is taken before the vertex is added, so it names the vertex about to be
            // pushed.
            faces->indices.push_back(static_cast<uint32_t>(faces->vertices.size()));
            faces->vertices.push_back(q);
        }
    }
    // A model without collision faces gives a body without a shape.
    if (!faces->indices.empty()) {
        body->emplace_child<engine::CollisionShape3D>("Collision", engine::physics::Shape::triangle_mesh(std::move(faces)));
    }
    return body;
}

}  // namespace game
