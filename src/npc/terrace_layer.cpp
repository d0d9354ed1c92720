/*
 * Turns a JSON list of terrace tables into world positions and keeps those around the camera
 * standing and drawn, with customers in their seats. `tables` builds the list once per world
 * reference; `update` runs on a countdown, calls `place` when the camera or the loaded sidewalks
 * have changed enough, then sorts the placed tables into two instanced children and goes on to the
 * customers. `place` also hands the crowd avoidance a set of fixed obstacles, which is withdrawn
 * when the layer is disabled or leaves the tree.
 */
#include "src/npc/terrace_layer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_network.h"
#include "src/npc/terrace_instances.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

using engine::io::Json;

// World positions depend on the terrain's reference position, so the list is valid only for the
// reference it was built with. References into `tables` go stale when that changes or on `clear`.
struct TableCache {
    bool built = false;
    glm::dvec2 reference{0.0};
    std::vector<TerraceTable> tables;
};

TableCache& cache() {
    static TableCache c;
    return c;
}

// The terrace file as JSON, or nullopt when it is missing, damaged or not a list.
std::optional<Json> read_file() {
    const auto path = engine::os::Folders::data_path(TerraceLayer::DATA_PATH);
    std::error_code ec;
    std::optional<std::string> text;
    // A missing file leaves `text` empty and ends in the same warning as a damaged one. The error
    // code keeps the file test from throwing.
    if (path && std::filesystem::is_regular_file(*path, ec)) text = engine::io::read_file(*path);
    engine::io::JsonParse parsed;
    if (text) parsed = engine::io::try_parse_json(*text);
    if (!parsed.value || !parsed.value->is_array()) {
        const std::string shown = path ? path->string() : std::string(TerraceLayer::DATA_PATH);
        engine::log::warning(TerraceLayer::CLASS, engine::format("%s illisible", shown.c_str()));
        return std::nullopt;
    }
    return std::move(parsed.value);
}

// A table entry as (lon, lat, heading), or nullopt when it is not three finite numbers.
std::optional<glm::dvec3> table_entry(const Json& t) {
    if (!t.is_array() || t.size() != 3) return std::nullopt;
    glm::dvec3 v;
    for (int i = 0; i < 3; ++i) {
        const Json& n = t[static_cast<size_t>(i)];
        if (!n.is_number()) return std::nullopt;
        v[i] = n.get<double>();
        if (!std::isfinite(v[i])) return std::nullopt;
    }
    return v;
}

std::vector<TerraceTable> build_tables() {
    std::vector<TerraceTable> out;
    const std::optional<Json> file = read_file();
    if (!file) return out;
    int index = 0;
    int element = 0;
    for (const Json& e : *file) {
        const Json* list = e.is_object() && e.contains("tables") ? &e["tables"] : nullptr;
        if (!list || !list->is_array()) {
            engine::log::warning(TerraceLayer::CLASS, engine::format("élément %d sans liste « tables », ignoré", element));
            ++element;
            continue;
        }
        for (const Json& t : *list) {
            const std::optional<glm::dvec3> v = table_entry(t);
            if (!v) {
                engine::log::warning(TerraceLayer::CLASS,
                                     engine::format("table ignorée dans l'élément %d : pas trois nombres", element));
                continue;
            }
            TerraceTable rec;
            rec.p = TerrainManager::gps_to_world(v->x, v->y);
            rec.basis = TerraceLayer::table_basis(v->z);
            // Ids count accepted tables only, across all elements, while `element` also counts the
            // skipped ones so that a warning gives the place in the file, from 0. Since the chair
            // draws come from the id, dropping an entry changes those of the tables after it.
            rec.id = index++;
            rec.draw = {TerraceLayer::chair_draw(rec.id, 0), TerraceLayer::chair_draw(rec.id, 1)};
            out.push_back(rec);
        }
        ++element;
    }
    return out;
}

double flat_distance(glm::dvec2 a, glm::vec3 b) {
    // A table's 2D position holds world x and z, so its y goes with the point's z; height is left
    // out.
    return std::hypot(a.x - static_cast<double>(b.x), a.y - static_cast<double>(b.z));
}

}  // namespace

TerraceLayer::TerraceLayer() : engine::Node3D(NODE_NAME) {}

TerraceLayer::~TerraceLayer() = default;

// --- class level

const std::vector<TerraceTable>& TerraceLayer::tables() {
    TableCache& c = cache();
    const glm::dvec2 ref = TerrainManager::reference_position();
    // Kept even when empty: a missing file is read (and reported) once per world reference.
    if (c.built && c.reference == ref) return c.tables;
    c.built = true;
    c.reference = ref;
    c.tables = build_tables();
    return c.tables;
}

void TerraceLayer::clear() {
    cache() = TableCache{};
    TerraceInstances::clear();
}

// Each span takes its start and not its end: 11.5 gives 0.6 and 14.5 gives 0.4. From 23.5 to 8 the
// share is 0, and rain scales whatever the hour gives.
double TerraceLayer::occupancy(double hour, bool rain) {
    double share = 0.0;
    if (hour >= 8.0 && hour < 11.5)
        share = 0.25;
    else if (hour >= 11.5 && hour < 14.5)
        share = 0.6;
    else if (hour >= 14.5 && hour < 17.5)
        share = 0.4;
    else if (hour >= 17.5 && hour < 23.5)
        share = 0.5;
    return rain ? share * RAIN_FACTOR : share;
}

glm::mat3 TerraceLayer::table_basis(double heading_deg) {
    const double h = heading_deg * std::numbers::pi / 180.0;
    // North is −z and east +x: the heading's direction is (sin h, 0, −cos h).
    const glm::vec3 z(static_cast<float>(std::sin(h)), 0.0f, static_cast<float>(-std::cos(h)));
    const glm::vec3 y(0.0f, 1.0f, 0.0f);
    // y cross z gives the x that makes the basis a rotation and not a mirror. Heading 0 gives z =
    // (0, 0, -1) and x = (-1, 0, 0); heading 90 gives z = (1, 0, 0) and x = (0, 0, -1).
    return glm::mat3(glm::cross(y, z), y, z);
}

engine::Transform3D TerraceLayer::chair_transform(const glm::mat3& table_basis, glm::vec3 origin, int side) {
    engine::Transform3D t;
    t.basis = table_basis;
    if (side != 0) {
        // Half a turn about the vertical.
        t.basis[0] = -t.basis[0];
        t.basis[2] = -t.basis[2];
    }
    // The offset follows the chair's own z after the turn, so the two chairs stand on opposite
    // sides of the table.
    t.origin = origin + CHAIR_Z * glm::normalize(t.basis[2]);
    return t;
}

std::string TerraceLayer::chair_key(int table_id, int side) { return engine::format("%d:%d", table_id, side); }

double TerraceLayer::chair_draw(int table_id, int side) {
    char key[32];
    // The same text as `chair_key`. The draw depends on nothing else, so a chair keeps it for as
    // long as its table keeps its id.
    std::snprintf(key, sizeof key, "%d:%d", table_id, side);
    const uint64_t h64 = engine::stable_hash(key);
    // Both halves folded in, so that neighbouring keys spread over the thousand draws.
    const auto h = static_cast<uint32_t>(h64 ^ (h64 >> 32));
    // Gives 0.000 to 0.999 in steps of a thousandth, never 1: h = 1234567 gives 0.567.
    return static_cast<double>(h % 1000U) / 1000.0;
}

TerraceLayer* TerraceLayer::attach(NPCSpawner& spawner) {
    auto layer = std::make_unique<TerraceLayer>();
    layer->spawner = &spawner;
    TerraceLayer* added = spawner.add(std::move(layer));
    if (engine::os::UserArgs::current().has_flag(NO_TERRACES)) {
        if (engine::SceneTree* tree = spawner.tree()) {
            // The tree runs the call later, when the layer may be gone; the reference then gives
            // null, where the bare pointer would dangle.
            engine::ObjectRef<TerraceLayer> ref(added);
            tree->call_deferred(added, [ref] {
                if (TerraceLayer* l = ref.get()) l->set_enabled(false);
            });
        } else {
            added->set_enabled(false);
        }
    }
    return added;
}

// --- lifecycle

void TerraceLayer::_enter_tree() {
    Node3D::_enter_tree();
    // The children are made once and kept, so coming back into the tree does not add more. Only
    // the near tables cast shadows.
    if (!near_) near_ = emplace_child<TerraceInstances>("TablesProches", TerraceInstances::part(0), true);
    if (!far_) far_ = emplace_child<TerraceInstances>("TablesLointaines", TerraceInstances::part(1), false);
    near_->set_visible(enabled_);
    far_->set_visible(enabled_);
    set_process(true);
}

// Gone from the scene, the furniture no longer stands in the crowd's way.
void TerraceLayer::_exit_tree() {
    NpcAvoidance::set_fixed(AVOID_OWNER, {}, {});
    // Makes the next update of an enabled layer call `place` even if the camera has not moved,
    // which registers the obstacles again.
    placed_once_ = false;
    Node3D::_exit_tree();
}

void TerraceLayer::set_enabled(bool on) {
    enabled_ = on;
    if (near_) near_->set_visible(on);
    if (far_) far_->set_visible(on);
    if (on) return;
    NpcAvoidance::set_fixed(AVOID_OWNER, {}, {});
    free_customers();
    placed_once_ = false;
}

void TerraceLayer::free_customers() {
    for (Seat& s : seats_) {
        if (NPCBase* npc = s.npc.get(); npc && !npc->is_queued_for_deletion()) release(*npc);
    }
    seats_.clear();
}

std::vector<NPCBase*> TerraceLayer::seated() const {
    std::vector<NPCBase*> out;
    for (const Seat& s : seats_) {
        if (NPCBase* npc = s.npc.get(); npc && !npc->is_queued_for_deletion()) out.push_back(npc);
    }
    return out;
}

NPCBase* TerraceLayer::customer_at(int table_id, int side) const {
    for (const Seat& s : seats_) {
        // Null when the seat has no entry or its NPC is gone; unlike `seated`, this still returns
        // one queued for deletion.
        if (s.table_id == table_id && s.side == side) return s.npc.get();
    }
    return nullptr;
}

// --- the update

void TerraceLayer::update(double delta) {
    countdown_ -= delta;
    if (countdown_ > 0.0) return;
    countdown_ = UPDATE;
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return;
    if (!enabled_) {
        // While disabled, the clean-up is repeated and the update stops here, so obstacles and
        // customers are not put back.
        set_enabled(false);
        return;
    }
    const glm::vec3 c = camera->global_position();
    const int owners = SidewalkNetwork::owner_count();
    // The move is measured from the last placing, not from the last update, so slow steps add up.
    // A new owner count means that tiles came or went, which can bring the ground under tables
    // skipped before.
    if (!placed_once_ || glm::length(c - last_center_) > static_cast<float>(MOVE) || owners != owners_seen_) {
        placed_once_ = true;
        last_center_ = c;
        owners_seen_ = owners;
        place(c);
    }
    draw_tables(c);
    update_customers(c, camera);
}

void TerraceLayer::place(glm::vec3 c) {
    placed_.clear();
    obstacle_points_.clear();
    obstacle_radii_.clear();
    for (const TerraceTable& t : tables()) {
        const double d = flat_distance(t.p, c);
        // Without loaded ground there is no height to stand on, so the table waits for a later
        // `place`.
        if (d > RADIUS || !SurfaceHeight::is_loaded(t.p)) continue;
        const glm::vec3 origin(static_cast<float>(t.p.x), static_cast<float>(SurfaceHeight::at(t.p)), static_cast<float>(t.p.y));
        placed_.push_back({t, origin, d});
        const glm::vec2 centre(origin.x, origin.z);
        const glm::vec2 front(t.basis[2].x, t.basis[2].z);
        // Three discs per table: the middle and one chair on each side along the facing axis.
        // Points and radii are parallel lists, so two tables give 6 of each and both insertions
        // must keep the same order.
        obstacle_points_.insert(obstacle_points_.end(),
                                {centre, centre + CHAIR_OBSTACLE * front, centre - CHAIR_OBSTACLE * front});
        obstacle_radii_.insert(obstacle_radii_.end(), {TABLE_RADIUS, CHAIR_RADIUS, CHAIR_RADIUS});
    }
    NpcAvoidance::set_fixed(AVOID_OWNER, obstacle_points_, obstacle_radii_);
}

// Each placed table goes to the detailed mesh within NEAR of the camera now, to the simple one
// beyond: judged per table at every update, since the tables of one mesh spread over the whole
// RADIUS around the camera.
void TerraceLayer::draw_tables(glm::vec3 c) {
    near_xforms_.clear();
    far_xforms_.clear();
    for (const Placed& p : placed_) {
        engine::Transform3D t{p.table.basis, p.origin};
        const bool near = flat_distance(p.table.p, c) < NEAR;
        (near ? near_xforms_ : far_xforms_).push_back(t.to_mat4());
    }
    if (near_) near_->write(near_xforms_);
    if (far_) far_->write(far_xforms_);
}

}  // namespace game
