/*
 * Puts public artworks into the 3D world as solid bodies, each a mesh scaled to its height with a
 * cylinder-shaped collision hull. Records come from a JSON file, or from a caller that sets them
 * beforehand. A periodic check then builds those within range of the camera, once the terrain is
 * loaded, because both position and ground height depend on it. Ids of handled records are
 * remembered so that none is built twice, while meshes and materials are cached and shared between
 * bodies.
 */
#include "src/decor/artworks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/decor/html_colour.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"

namespace game {

using engine::io::Json;

namespace {

constexpr const char* CLASS = "Artworks";

// Turns one JSON row into a record, or nothing when a field is missing, mistyped or out of range.
// Index 4, the colour, is the only string, so it is checked apart from the numbers. Elements past
// the sixth are ignored.
std::optional<ArtworkRecord> record_of(const Json& row) {
    if (!row.is_array() || row.size() < 6) return std::nullopt;
    for (size_t i : {0U, 1U, 2U, 3U, 5U}) {
        if (!row[i].is_number()) return std::nullopt;
    }
    if (!row[4].is_string()) return std::nullopt;
    ArtworkRecord r;
    r.gps = {row[0].get<double>(), row[1].get<double>()};
    r.form = row[2].get<int>();
    r.height = row[3].get<double>();
    r.colour = row[4].get<std::string>();
    r.id = row[5].get<int64_t>();
    // The form later indexes the mesh table directly, so it must be in range here. Writing the
    // height test as a negation also rejects NaN.
    if (r.form < 0 || r.form >= static_cast<int>(Artworks::FORMS.size()) || !(r.height > 0.0)) return std::nullopt;
    return r;
}

}  // namespace

Artworks::Artworks() : Node3D(NAME) {}

Artworks::~Artworks() = default;

// A missing or unreadable file gives a warning and an empty list; a malformed row is dropped alone
// and the others are kept.
std::vector<ArtworkRecord> Artworks::load_records(std::string_view path) {
    std::vector<ArtworkRecord> out;
    const std::optional<std::filesystem::path> file = engine::os::Folders::data_path(path);
    std::optional<Json> doc = file ? engine::io::read_json(*file, CLASS, false) : std::nullopt;
    if (!doc || !doc->is_object()) {
        engine::log::warning(CLASS, engine::format("%.*s introuvable", static_cast<int>(path.size()), path.data()));
        return out;
    }
    const auto list = doc->find("artworks");
    if (list == doc->end() || !list->is_array()) return out;
    for (const Json& row : *list) {
        if (std::optional<ArtworkRecord> r = record_of(row)) out.push_back(std::move(*r));
    }
    return out;
}

// The fractional part of id times the factor becomes a share of a full turn, so an artwork faces
// the same way on every run. Id 2 gives 1.236068, hence 0.236068 of a turn, about 85 degrees.
double Artworks::heading_of(int64_t id) {
    const double turn = static_cast<double>(id) * 0.618034;
    return (turn - std::floor(turn)) * 2.0 * std::numbers::pi;
}

// The radius is a proportion of the height, chosen by form. Points go in pairs, at y = 0 and at
// the top, so the body's origin lies at its foot.
engine::physics::Shape Artworks::cylinder(int form, double height) {
    const auto r = static_cast<float>(RADIUS[static_cast<size_t>(std::clamp(form, 0, 2))] * height);
    const auto h = static_cast<float>(height);
    std::vector<glm::vec3> points;
    points.reserve(2 * CYLINDER_SIDES);
    for (int i = 0; i < CYLINDER_SIDES; ++i) {
        const double a = 2.0 * std::numbers::pi * i / CYLINDER_SIDES;
        const float x = r * static_cast<float>(std::cos(a)), z = r * static_cast<float>(std::sin(a));
        points.emplace_back(x, 0.0F, z);
        points.emplace_back(x, h, z);
    }
    return engine::physics::Shape::convex_hull(std::move(points));
}

void Artworks::set_records(std::vector<ArtworkRecord> records) {
    records_ = std::move(records);
    placed_.clear();
    set_process(!records_.empty());
}

void Artworks::_enter_tree() {
    Node3D::_enter_tree();
    set_name(NAME);
    // Records set before the node enters the tree are kept; the file is read only when there are
    // none.
    if (records_.empty()) set_records(load_records());
    set_process(!records_.empty());
}

void Artworks::_process(double delta) {
    timer_ -= delta;
    if (timer_ > 0.0) return;
    const glm::dvec2 ref = TerrainManager::reference_position();
    // The timer is not rearmed here, so the test repeats each frame until the terrain is ready. A
    // reference at exactly (0, 0) counts as not set.
    if ((ref.x == 0.0 && ref.y == 0.0) || !TerrainManager::is_loaded()) return;
    timer_ = CHECK_EVERY;
    if (const engine::Camera3D* camera = engine::Camera3D::current()) check(camera->global_position());
}

void Artworks::check(glm::vec3 camera) {
    for (const ArtworkRecord& r : records_) {
        if (placed_.contains(r.id)) continue;
        const glm::dvec2 p = TerrainManager::gps_to_world(r.gps.x, r.gps.y);
        // Distance is horizontal only: world z pairs with p.y, and the camera's height plays no
        // part.
        if (std::hypot(p.x - static_cast<double>(camera.x), p.y - static_cast<double>(camera.z)) < PLACE_RANGE) place(r);
    }
}

engine::StaticBody3D* Artworks::place(const ArtworkRecord& record) {
    // Marked before the exclusion test, so an artwork inside an excluded area is not tried again
    // at each check.
    placed_.insert(record.id);
    const glm::dvec2 p = TerrainManager::gps_to_world(record.gps.x, record.gps.y);
    if (LandmarkExclusions::contains(p)) return nullptr;
    return static_cast<engine::StaticBody3D*>(add_child(make_node(record, SurfaceHeight::at(p))));
}

std::unique_ptr<engine::StaticBody3D> Artworks::make_node(const ArtworkRecord& record, double ground) {
    const glm::dvec2 p = TerrainManager::gps_to_world(record.gps.x, record.gps.y);
    auto body = std::make_unique<engine::StaticBody3D>(engine::format("artwork_%lld", static_cast<long long>(record.id)));
    body->set_transform({engine::Transform3D::yaw_basis(static_cast<float>(heading_of(record.id))),
                         glm::vec3(static_cast<float>(p.x), static_cast<float>(ground), static_cast<float>(p.y))});
    take_meshes();
    const auto h = static_cast<float>(record.height);
    auto* mesh = body->emplace_child<engine::MeshInstance3D>("mesh", meshes_[static_cast<size_t>(record.form)]);
    // The mesh is scaled uniformly by the height, whereas the collision hull is built at full
    // size, so the two agree only if the model is one unit high.
    mesh->set_transform({glm::mat3(h), glm::vec3(0.0F)});
    mesh->set_visibility_range({0.0F, static_cast<float>(VISIBILITY), 0.0F, 0.0F});
    if (meshes_[static_cast<size_t>(record.form)]) mesh->set_surface_override_material(0, material_of(record.colour));
    body->emplace_child<engine::CollisionShape3D>("collision", cylinder(record.form, record.height));
    return body;
}

void Artworks::take_meshes() {
    if (meshes_taken_) return;
    // Set before loading, so a failed load warns once and is not retried for each artwork; bodies
    // then get a null mesh and no material override, but keep their collision.
    meshes_taken_ = true;
    const std::shared_ptr<engine::assets::ModelScene> scene = engine::assets::ModelLoader::load_now(MODELS);
    if (!scene) {
        engine::log::warning(CLASS, engine::format("%s introuvable", MODELS));
        return;
    }
    std::unique_ptr<engine::Node3D> instance = scene->instantiate();
    std::vector<engine::Node*> todo{instance.get()};
    while (!todo.empty()) {
        engine::Node* n = todo.back();
        todo.pop_back();
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(n); mi && mi->mesh()) {
            for (size_t f = 0; f < FORMS.size(); ++f) {
                // The first mesh found under a form's name wins. The instance is dropped on
                // return; only the meshes are kept.
                if (mi->name() == FORMS[f] && !meshes_[f]) meshes_[f] = mi->mesh();
            }
        }
        for (const std::unique_ptr<engine::Node>& c : n->get_children()) todo.push_back(c.get());
    }
}

std::shared_ptr<engine::Material> Artworks::material_of(const std::string& colour) {
    const uint32_t rgb = html_rgb(colour).value_or(0xFFFFFFU);
    // The key is built from the parsed value, so different spellings of one colour share a
    // material. An unreadable colour falls back to white.
    const std::string key = engine::format("#%06x", rgb);
    if (const auto it = materials_.find(key); it != materials_.end()) return it->second;
    engine::render::StandardMaterial s;
    s.albedo_color = {static_cast<float>((rgb >> 16) & 0xFF) / 255.0F, static_cast<float>((rgb >> 8) & 0xFF) / 255.0F,
                      static_cast<float>(rgb & 0xFF) / 255.0F, 1.0F};
    s.roughness = 0.5F;
    s.metallic = 0.3F;
    auto m = std::make_shared<engine::Material>(s);
    materials_.emplace(key, m);
    return m;
}

}  // namespace game
