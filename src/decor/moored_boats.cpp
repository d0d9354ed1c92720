/*
 * Places the moored boats and their quay dressing from the boat data, then keeps each hull at the
 * right level of detail. _process waits for the world reference and the terrain, calls build once,
 * and from then on passes the camera to update_detail at every tick. build sorts the boats into
 * sets by model and variant, gives each boat a static body and merges the dressing of each dock
 * group into one mesh. centres_ and near_ are indexed like MooredBoatsData::boats(), and the sets
 * hold those same indices, so the order of that list must not change after build.
 */
#include "src/decor/moored_boats.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/html_colour.h"
#include "src/decor/instanced_mesh_set.h"
#include "src/decor/moored_boat_shader.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/moored_boats_data.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_json.h"

namespace game {

using engine::io::Json;

namespace {

// Null when the current world has no render server, so callers test it before use.
engine::render::RenderServer* server() { return engine::World3D::current().render; }

// A missing key and a value that is not a string both give an empty string.
std::string text_of(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The y of the 2D point is the world z.
double ground_at(glm::dvec2 xz) { return TerrainManager::get_height_at({xz.x, 0.0, xz.y}); }

// "#rrggbb" as r × 65536 + g × 256 + b; 0 when it does not read.
float packed_colour(const std::string& hex) { return static_cast<float>(html_rgb(hex).value_or(0U)); }

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0F, v.z}; }

// Appends `piece`'s kept surfaces through `t` to `out`.
void append_piece(engine::render::SurfaceArrays& out, const engine::Mesh& piece, const engine::Transform3D& t) {
    // Pieces are stretched along z only, so normals need the inverse transpose: with the plain
    // basis, the slanted normals of a rope stretched to 3 m would lean towards its axis.
    const glm::mat3 normal_basis = glm::transpose(glm::inverse(t.basis));
    for (int s = 0; s < piece.surface_count(); ++s) {
        const std::shared_ptr<const engine::render::SurfaceArrays>& a = piece.kept_arrays(s);
        // A surface whose arrays were not kept adds nothing, which is why load_meshes asks for
        // them.
        if (!a || a->positions.empty()) continue;
        // Indices count from the start of their own surface. With 24 vertices already in `out`,
        // index 0 of the next surface becomes 24, so the base is taken before anything is
        // appended.
        const auto base = static_cast<uint32_t>(out.positions.size());
        // Normals and colours are used only when there is one per vertex. Otherwise each vertex
        // gets an upward normal or opaque white, which keeps the three output arrays equally long.
        const bool normals = a->normals.size() == a->positions.size();
        const bool colours = a->colors.size() == a->positions.size();
        for (size_t i = 0; i < a->positions.size(); ++i) {
            out.positions.push_back(t.xform(a->positions[i]));
            out.normals.push_back(normals ? glm::normalize(normal_basis * a->normals[i]) : glm::vec3(0.0F, 1.0F, 0.0F));
            out.colors.push_back(colours ? a->colors[i] : glm::vec4(1.0F));
        }
        // The merged mesh is indexed throughout, so a surface without indices gets consecutive
        // ones.
        if (a->indices.empty()) {
            for (uint32_t i = 0; i < a->positions.size(); ++i) out.indices.push_back(base + i);
        } else {
            for (const uint32_t i : a->indices) out.indices.push_back(base + i);
        }
    }
}

}  // namespace

MooredBoats::MooredBoats() : Node3D(NAME) {}

MooredBoats::~MooredBoats() {
    engine::render::RenderServer* rs = server();
    if (!rs) return;
    // The materials are freed before the shader they were created from.
    if (boat_material_.is_valid()) rs->free(boat_material_);
    if (dock_material_.is_valid()) rs->free(dock_material_);
    if (shader_.is_valid()) rs->free(shader_);
}

void MooredBoats::_enter_tree() {
    Node3D::_enter_tree();
    set_name(NAME);
    // With no boats in the data the node never ticks, and so never builds by itself.
    set_process(!MooredBoatsData::boats().empty());
}

void MooredBoats::_process(double delta) {
    if (!built_) {
        const glm::dvec2 ref = TerrainManager::reference_position();
        // A reference of exactly (0, 0) counts as not set yet. Building any earlier would take
        // gangway and bollard heights from terrain that is not there.
        if ((ref.x == 0.0 && ref.y == 0.0) || !TerrainManager::is_loaded()) return;
        build();
        return;
    }
    // tick_ starts at 0, so the first update comes on the frame after the build; until then every
    // boat is in the far set.
    tick_ -= delta;
    if (tick_ > 0.0) return;
    tick_ = TICK_S;
    if (const engine::Camera3D* camera = engine::Camera3D::current()) update_detail(camera->global_position());
}

// Between the two limits a boat keeps its state: at 105 m a near boat stays near and a far one
// stays far. With a single limit, a camera moving about that distance would have the set refilled
// again and again.
bool MooredBoats::stays_near(bool was_near, double d) { return was_near ? d < NEAR_OUT_M : d < NEAR_M; }

// v must be neither zero nor vertical, as the cross product with up would then have no direction
// to normalise. Only the z column carries the stretch, so a piece keeps its width and thickness
// whatever its length.
glm::mat3 MooredBoats::frame_of(glm::vec3 v, float stretch) {
    const glm::vec3 z = glm::normalize(v);
    const glm::vec3 x = glm::normalize(glm::cross(glm::vec3(0.0F, 1.0F, 0.0F), z));
    const glm::vec3 y = glm::cross(z, x);
    return {x, y, z * stretch};
}

glm::vec4 MooredBoats::custom_of(const Json& boat) {
    // A packed colour stays below 2^24, which a float holds exactly. The slots are those the
    // shader reads: x hull, y cabin, z seed.
    return {packed_colour(text_of(boat, "coque")), packed_colour(text_of(boat, "rouf")),
            static_cast<float>(number_or(boat, "graine", 0.0)), 0.0F};
}

// With the deck end at height 2 over flat ground at 0, e = (0, 0) and q = (2, 0), the gangway
// starts at x = -0.3 and first runs 2.3 m, which allows a rise of only 1.035. Five steps bring the
// run to 4.8 m, which allows 2.16, and the quay end stops at x = 4.5. After 3 m of steps the last
// point is taken even if the slope is still too steep.
BoatGangway MooredBoats::gangway_between(glm::dvec2 e, glm::dvec2 q, double y0, const std::function<double(glm::dvec2)>& ground) {
    const glm::dvec2 d = q - e;
    // When both points coincide the gangway heads along +z, which avoids a division by zero.
    const glm::dvec2 u = glm::length(d) > 1e-9 ? d / glm::length(d) : glm::dvec2(0.0, 1.0);
    const glm::dvec2 from = e - u * static_cast<double>(GANGWAY_INBOARD);
    glm::dvec2 to = q;
    double to_y = ground(q);
    double extra = 0.0;
    while (extra < GANGWAY_EXTRA_M - 1e-9 && std::abs(to_y - y0) > GANGWAY_SLOPE * glm::length(to - from)) {
        extra += GANGWAY_STEP_M;
        to = q + u * extra;
        to_y = ground(to);
    }
    return {glm::vec3(static_cast<float>(from.x), static_cast<float>(y0), static_cast<float>(from.y)),
            glm::vec3(static_cast<float>(to.x), static_cast<float>(to_y), static_cast<float>(to.y))};
}

std::optional<BoatGangway> MooredBoats::gangway(const Json& boat) {
    const auto it = boat.find("passerelle");
    if (it == boat.end() || !it->is_object()) return std::nullopt;
    // Both ends must read as world points, or the boat has no gangway at all.
    const std::optional<glm::dvec2> e = world_point(it->value("bord", Json()));
    const std::optional<glm::dvec2> q = world_point(it->value("quai", Json()));
    if (!e || !q) return std::nullopt;
    const Json m = MooredBoatsData::model(text_of(boat, "modele"), text_of(boat, "variante"));
    if (m.empty()) return std::nullopt;
    // The deck height is scaled with the boat, the level and the clearance are not: level 25, deck
    // 1.2 and scale 1.5 give 25 + 1.8 + 0.1 = 26.9.
    const double y0 = number_or(boat, "niveau", 0.0) + number_or(m, "pont", 0.0) * MooredBoatsData::scale_of(boat).y +
                      static_cast<double>(GANGWAY_ABOVE_DECK);
    return gangway_between(*e, *q, y0, ground_at);
}

// A length of 4.6 m gives 5 pieces stretched to 0.92 each; 0.3 m would round to none, so it gets
// one piece stretched to 0.3. Below 1e-4 there is no direction to build a frame from, and the
// result is empty.
GangwayPieces MooredBoats::gangway_pieces(const BoatGangway& g) {
    GangwayPieces out;
    const glm::vec3 along = g.to - g.from;
    const float length = glm::length(along);
    if (length < 1e-4F) return out;
    out.count = std::max(1, static_cast<int>(std::lround(length)));
    const glm::mat3 basis = frame_of(along, length / static_cast<float>(out.count));
    for (int i = 0; i < out.count; ++i) {
        out.pieces.push_back({basis, g.from + along * (static_cast<float>(i) / static_cast<float>(out.count))});
    }
    return out;
}

std::map<std::string, std::shared_ptr<engine::Mesh>> MooredBoats::load_meshes(const std::string& path) {
    std::map<std::string, std::shared_ptr<engine::Mesh>> out;
    const std::shared_ptr<engine::assets::ModelScene> scene = path.empty() ? nullptr : engine::assets::ModelLoader::load_now(path);
    if (!scene) {
        engine::log::warning(CLASS, engine::format("modèles introuvables (%s)", path.c_str()));
        return out;
    }
    // The dock pieces are merged into one mesh per group: their arrays are kept.
    scene->set_keep_arrays(true);
    std::unique_ptr<engine::Node3D> instance = scene->instantiate();
    // Walks the tree with a stack of its own. When two nodes share a name, emplace keeps the first
    // one met. The instance is destroyed on return, and the shared pointers in the map keep the
    // meshes alive.
    std::vector<engine::Node*> todo{instance.get()};
    while (!todo.empty()) {
        engine::Node* n = todo.back();
        todo.pop_back();
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(n); mi && mi->mesh()) out.emplace(mi->name(), mi->mesh());
        for (const std::unique_ptr<engine::Node>& c : n->get_children()) todo.push_back(c.get());
    }
    return out;
}

// Both materials share one shader and differ only in their movement. A valid shader_ marks them as
// made, so a second call changes nothing.
void MooredBoats::make_materials() {
    engine::render::RenderServer* rs = server();
    if (!rs || shader_.is_valid()) return;
    shader_ = rs->shader_create(MooredBoatShader::code());
    boat_material_ = rs->material_create_custom(shader_);
    rs->material_set_param(boat_material_, "roll_deg", MooredBoatShader::ROLL_DEG);
    rs->material_set_param(boat_material_, "heave_m", MooredBoatShader::HEAVE_M);
    dock_material_ = rs->material_create_custom(shader_);
    rs->material_set_param(dock_material_, "roll_deg", 0.0F);
    rs->material_set_param(dock_material_, "heave_m", 0.0F);
}

void MooredBoats::build() {
    if (built_) return;
    // Set before the work starts, so a models file that fails to load is not tried again every
    // frame.
    built_ = true;
    const std::map<std::string, std::shared_ptr<engine::Mesh>> meshes = load_meshes(MooredBoatsData::models_file());
    make_materials();
    const std::vector<Json>& boats = MooredBoatsData::boats();
    // Both lists are sized before the loops: fill reads near_, and add_dock averages centres_.
    centres_.assign(boats.size(), glm::vec3(0.0F));
    near_.assign(boats.size(), 0);
    std::map<int, std::vector<size_t>> groups;
    for (size_t i = 0; i < boats.size(); ++i) {
        const Json& b = boats[i];
        const engine::Transform3D t = MooredBoatsData::transform_of(b);
        centres_[i] = t.origin;
        const std::string key = text_of(b, "modele") + "_" + text_of(b, "variante");
        Set& set = sets_[key];
        // boats, transforms and custom grow together, so position k means the same boat in all
        // three.
        set.boats.push_back(i);
        set.transforms.push_back(t.to_mat4());
        set.custom.push_back(custom_of(b));
        add_body(b);
        // Boats without a "groupe" share group 0.
        groups[static_cast<int>(number_or(b, "groupe", 0.0))].push_back(i);
    }
    for (auto& [key, set] : sets_) {
        for (int lod = 0; lod < 2; ++lod) {
            const std::string name = key + "_lod" + std::to_string(lod);
            const auto it = meshes.find(name);
            // Each level has room for the whole set, since all its boats may be near or far at
            // once.
            set.xforms[lod].reserve(set.boats.size());
            set.datas[lod].reserve(set.boats.size());
            // Without a mesh for this level the pointer stays null and fill passes over it; the
            // boats keep their bodies.
            if (it == meshes.end()) continue;
            set.lod[lod] = emplace_child<InstancedMeshSet>(name, it->second, boat_material_, static_cast<int>(set.boats.size()), lod == 0);
        }
        fill(set);
    }
    for (const auto& [group, members] : groups) add_dock(group, members, meshes);
}

// Builds what the player collides with: the boat's boxes, placed in the body's own space, and one
// box under the gangway line.
void MooredBoats::add_body(const Json& boat) {
    const std::string id = text_of(boat, "id");
    engine::Transform3D t = MooredBoatsData::transform_of(boat);
    // The body is turned but not scaled: the boxes carry the scale.
    t.basis = glm::mat3(glm::rotate(glm::mat4(1.0F), glm::radians(-static_cast<float>(number_or(boat, "cap", 0.0))), {0.0F, 1.0F, 0.0F}));
    auto* body = emplace_child<engine::StaticBody3D>("Bateau_" + id);
    body->set_transform(t);
    body->add_to_group(GROUP);
    body->set_meta("bateau", id);
    int n = 0;
    for (const BoatBox& b : MooredBoatsData::boxes(boat)) {
        auto* shape = body->emplace_child<engine::CollisionShape3D>("Boite" + std::to_string(n++), engine::physics::Shape::box(b.size * 0.5F));
        shape->set_position(b.centre);
    }
    // An unknown model has no gangway either.
    const std::optional<BoatGangway> g = n > 0 ? gangway(boat) : std::nullopt;
    // The same shortest length as in gangway_pieces, so a gangway that is not drawn has no box
    // either.
    if (g && glm::length(g->to - g->from) >= 1e-4F) {
        const glm::vec3 along = g->to - g->from;
        const float length = glm::length(along);
        const glm::mat3 basis = frame_of(along);
        // The box is centred on the middle of the line, then lowered by half its thickness along
        // its own up axis, so that its top face runs through both ends.
        engine::Transform3D world{basis, (g->from + g->to) * 0.5F - basis[1] * (GANGWAY_THICKNESS * 0.5F)};
        auto* shape = body->emplace_child<engine::CollisionShape3D>(
            "Passerelle", engine::physics::Shape::box(glm::vec3(GANGWAY_WIDTH, GANGWAY_THICKNESS, length) * 0.5F));
        // The gangway is computed in world space and the shape hangs under the body, hence the
        // inverse.
        shape->set_transform(t.inverse() * world);
    }
    // The body joined the scene before its shapes: it is made again with them.
    body->rebuild();
}

// Gathers the gangways, letterboxes, bollards and ropes of one dock group into a single surface,
// through append_piece.
void MooredBoats::add_dock(int group, const std::vector<size_t>& members, const std::map<std::string, std::shared_ptr<engine::Mesh>>& meshes) {
    const auto piece = [&meshes](const char* name) -> const engine::Mesh* {
        const auto it = meshes.find(name);
        return it == meshes.end() ? nullptr : it->second.get();
    };
    const engine::Mesh* plank = piece("passerelle");
    const engine::Mesh* letterbox = piece("boite_lettres");
    const engine::Mesh* bollard = piece("bollard");
    const engine::Mesh* rope = piece("amarre");
    // If any of the four models is missing, the whole group goes without dressing.
    if (!plank || !letterbox || !bollard || !rope || members.empty()) return;
    const std::vector<Json>& boats = MooredBoatsData::boats();
    glm::vec3 centre(0.0F);
    for (const size_t i : members) centre += centres_[i];
    centre /= static_cast<float>(members.size());
    engine::render::SurfaceArrays arrays;
    int dressed = 0;
    // Vertices are stored relative to the group's mean centre, and the node is placed at that same
    // point below; the two must stay equal.
    const auto at = [&centre](glm::vec3 p) { return p - centre; };
    for (const size_t i : members) {
        const Json& b = boats[i];
        // Same condition as in add_body: a boat without boxes gets no gangway to walk on, so none
        // is drawn.
        if (MooredBoatsData::boxes(b).empty()) continue;
        const std::optional<BoatGangway> g = gangway(b);
        if (!g) continue;
        const glm::vec3 along = g->to - g->from;
        for (const engine::Transform3D& p : gangway_pieces(*g).pieces) append_piece(arrays, *plank, {p.basis, at(p.origin)});
        // Only the horizontal direction is used, so the letterbox stands upright beside a sloping
        // gangway. A vertical one gives no direction and leaves the model unturned.
        const glm::vec3 level = flat(along);
        const glm::mat3 facing = glm::length(level) > 1e-4F ? frame_of(level) : glm::mat3(1.0F);
        if (const std::optional<glm::dvec2> box = world_point(b.value("boite_lettres", Json()))) {
            const glm::vec3 foot(static_cast<float>(box->x), static_cast<float>(ground_at(*box)), static_cast<float>(box->y));
            append_piece(arrays, *letterbox, {facing, at(foot)});
        }
        const Json m = MooredBoatsData::model(text_of(b, "modele"), text_of(b, "variante"));
        // Here the offset above the deck is scaled too: level 25, deck 1.2 and scale 1.5 give 25 +
        // 1.5 × 1.5 = 27.25.
        const double cleat = number_or(b, "niveau", 0.0) +
                             (number_or(m, "pont", 0.0) + static_cast<double>(CLEAT_ABOVE_DECK)) * MooredBoatsData::scale_of(b).y;
        const Json lines = b.value("amarres", Json::array());
        for (const Json& line : lines.is_array() ? lines : Json::array()) {
            const std::optional<glm::dvec2> q = world_point(line.value("quai", Json()));
            const std::optional<glm::dvec2> on = world_point(line.value("bateau", Json()));
            // A line with an unreadable end is left out by itself; the others are still drawn.
            if (!q || !on) continue;
            const glm::vec3 foot(static_cast<float>(q->x), static_cast<float>(ground_at(*q)), static_cast<float>(q->y));
            append_piece(arrays, *bollard, {glm::mat3(1.0F), at(foot)});
            const glm::vec3 from(static_cast<float>(on->x), static_cast<float>(cleat), static_cast<float>(on->y));
            // The rope runs from the cleat to a point 0.34 above the bollard's foot. Its stretch
            // is the full length, as the model is laid as a single piece rather than in metres.
            const glm::vec3 v = foot + glm::vec3(0.0F, ROPE_ABOVE_BOLLARD, 0.0F) - from;
            if (glm::length(v) > 1e-4F) append_piece(arrays, *rope, {frame_of(v, glm::length(v)), at(from)});
        }
        ++dressed;
    }
    if (dressed == 0 || arrays.positions.empty()) return;
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(arrays, dock_material_);
    dock_meshes_.push_back(mesh);
    auto* node = emplace_child<engine::MeshInstance3D>("Accostage_" + std::to_string(group), mesh);
    node->set_position(centre);
    // The quality's range scale is read once, at build: a scale of 0.5 hides the dressing beyond
    // 110 m.
    node->set_visibility_range({0.0F, static_cast<float>(DOCK_M * FurnitureQuality::range_scale()), 0.0F, 0.0F});
    node->set_meta("count", dressed);
}

// Splits the set's boats between the two levels by their near flag. Clearing keeps the reserved
// memory. Both levels are written, even an empty one, so that a boat which changed level is no
// longer drawn in its old one.
void MooredBoats::fill(Set& set) {
    for (int lod = 0; lod < 2; ++lod) {
        set.xforms[lod].clear();
        set.datas[lod].clear();
    }
    for (size_t k = 0; k < set.boats.size(); ++k) {
        const int lod = near_[set.boats[k]] ? 0 : 1;
        set.xforms[lod].push_back(set.transforms[k]);
        set.datas[lod].push_back(set.custom[k]);
    }
    for (int lod = 0; lod < 2; ++lod) {
        if (set.lod[lod]) set.lod[lod]->write(set.xforms[lod], set.datas[lod]);
    }
}

// Distance is horizontal, so the camera's height does not matter. A set is rewritten only if one
// of its boats changed level.
void MooredBoats::update_detail(glm::vec3 camera) {
    for (auto& [key, set] : sets_) {
        bool changed = false;
        for (const size_t i : set.boats) {
            const double d = std::hypot(static_cast<double>(centres_[i].x - camera.x), static_cast<double>(centres_[i].z - camera.z));
            const bool now = stays_near(near_[i] != 0, d);
            if (now != (near_[i] != 0)) {
                near_[i] = now ? 1 : 0;
                changed = true;
            }
        }
        if (changed) fill(set);
    }
}

// near_ holds only 0 and 1, so counting the ones is enough.
int MooredBoats::near_count() const { return static_cast<int>(std::count(near_.begin(), near_.end(), 1)); }

}  // namespace game
