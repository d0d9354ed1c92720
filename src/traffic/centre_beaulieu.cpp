/*
 * Fits out the shopping centre's interior from two JSON files the first time the node enters the
 * tree, then steers it by the camera's position. Set-up fills the lists the camera check reads:
 * gallery lights, car-park light points, the footprint and the car records. The check brings the
 * camera into the node frame, switches the cars by distance to the footprint, fades the gallery
 * and moves a fixed pool of lights among the car-park points. Lights, meshes and escalators are
 * held as plain pointers to nodes of the scene tree, so they must stay there as long as this node
 * uses them.
 */
#include "src/traffic/centre_beaulieu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/geom/polygon2d.h"
#include "engine/os/folders.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/decor/escalator.h"
#include "src/decor/landmark_parts.h"
#include "src/systems/furniture_quality.h"

namespace game {
namespace {

using engine::io::Json;

constexpr const char* CLASS = "CentreBeaulieu";
constexpr double DEG = 3.14159265358979323846 / 180.0;
constexpr glm::vec3 UP{0.0F, 1.0F, 0.0F};

bool is_number(const Json& v) { return v.is_number(); }

// [x, y, z] plan points of `key` in the node frame, each `drop` m lower; malformed ones skipped.
std::vector<glm::vec3> frame_points(const Json& data, const char* key, double drop = 0.0) {
    std::vector<glm::vec3> out;
    const auto it = data.find(key);
    if (it == data.end() || !it->is_array()) return out;
    for (const Json& p : *it) {
        // A skipped entry leaves no gap, so an index into the result counts accepted points, not
        // entries of the file.
        if (!p.is_array() || p.size() < 3 || !is_number(p[0]) || !is_number(p[1]) || !is_number(p[2])) continue;
        // The drop comes off the height before the change of frame: [10, 20, 3] with a drop of 0.2
        // becomes (10, 2.8, −20).
        out.push_back(Escalator::local_point({p[0].get<float>(), p[1].get<float>()}, p[2].get<double>() - drop));
    }
    return out;
}

engine::render::LightSettings omni(glm::vec3 colour, double energy, double range, bool visible) {
    engine::render::LightSettings s;
    s.color = colour;
    s.energy = static_cast<float>(energy);
    s.range = static_cast<float>(range);
    s.shadows = false;
    s.visible = visible;
    return s;
}

}  // namespace

CentreBeaulieu::CentreBeaulieu(std::string data_path, std::string plan_path)
    : engine::Node3D(NODE_NAME), data_path_(std::move(data_path)), plan_path_(std::move(plan_path)) {}

CentreBeaulieu::~CentreBeaulieu() = default;

std::unique_ptr<engine::Node3D> CentreBeaulieu::behaviour_for(std::string_view script) {
    if (script != NODE_NAME) return nullptr;
    return std::make_unique<CentreBeaulieu>();
}

Json CentreBeaulieu::load_data(std::string_view path) {
    const std::optional<Json> data = engine::io::read_json(engine::os::Folders::data_dir() / path, CLASS, false);
    if (!data || !data->is_object()) {
        engine::log::warning(CLASS, engine::format("%s introuvable", std::string(path).c_str()));
        // An empty object lets set-up go on: each lookup then finds no key and that part is simply
        // not built.
        return Json::object();
    }
    return *data;
}

std::vector<glm::vec3> CentreBeaulieu::light_positions(std::string_view path) { return frame_points(load_data(path), "lights"); }

// A scale of 0.5 is raised to 0.7 and gives 112 m; anything above 1 stays at 160 m.
double CentreBeaulieu::parking_range(double range_scale) { return PARKING_RANGE * std::clamp(range_scale, 0.7, 1.0); }

// Full up to 45 m, then linear: at 55 m half is left (0.7), and from 65 m on it is 0, which the
// camera check takes as hidden.
double CentreBeaulieu::gallery_energy(double distance) {
    return ENERGY * std::clamp(1.0 - (distance - FADE_BEGIN) / FADE_LENGTH, 0.0, 1.0);
}

bool CentreBeaulieu::in_parking(glm::vec3 local) const {
    // In float, as the points come: 4.6F lies just under the double 4.6 and is on the slab.
    return local.y < static_cast<float>(SLAB_BOTTOM) && footprint_.size() > 2 && engine::geom::point_in_polygon(footprint_, {local.x, local.z});
}

double CentreBeaulieu::footprint_distance(glm::vec3 local) const {
    // With no usable footprint the distance counts as 0, so the camera check finds the cars near
    // wherever the camera is.
    if (footprint_.size() < 3) return 0.0;
    return engine::geom::ring_distance(footprint_, {local.x, local.z});
}

std::vector<ParkedCar> CentreBeaulieu::parked_cars(const Json& data) const {
    std::vector<ParkedCar> out;
    const auto it = data.find("stalls");
    // The records are in world space, so they need the global transform of a node inside the tree.
    if (!is_inside_tree() || it == data.end() || !it->is_array()) return out;
    const engine::Transform3D& world = global_transform();
    for (const Json& s : *it) {
        if (!s.is_array() || s.size() < 5) continue;
        if (!std::all_of(s.begin(), s.begin() + 5, is_number)) continue;
        if (s[4].get<double>() == 0.0) continue;
        // The heading is in degrees, turning from plan +y towards plan +x: 0 gives the local
        // direction (0, 0, −1), 90 gives (1, 0, 0).
        const double c = s[3].get<double>() * DEG;
        const glm::vec3 forward_local(static_cast<float>(std::sin(c)), 0.0F, static_cast<float>(-std::cos(c)));
        const glm::vec3 forward = glm::normalize(world.basis * forward_local);
        // Up × forward makes a right-handed frame with the car's front on +z: forward (0, 0, −1)
        // gives x = (−1, 0, 0). Up is the world's, so the car stands upright only if the node
        // itself does.
        const glm::vec3 x = glm::normalize(glm::cross(UP, forward));
        const glm::vec3 origin = world.xform(Escalator::local_point({s[0].get<float>(), s[1].get<float>()}, s[2].get<double>()));
        const ParkedLook look = ParkedCars::pick({origin.x, origin.z});
        ParkedCar car;
        car.xform = glm::mat4(glm::vec4(x, 0.0F), glm::vec4(UP, 0.0F), glm::vec4(forward, 0.0F), glm::vec4(origin, 1.0F));
        car.model = look.model;
        car.color = look.color;
        out.push_back(car);
    }
    return out;
}

void CentreBeaulieu::set_cars(bool on) {
    cars_on_ = on;
    if (on) {
        if (!tree()) return;
        ParkedCars::get_instance(*tree()).set_tile(CARS_OWNER, cars_);  // a copy: the layer numbers its own
    } else if (ParkedCars* layer = ParkedCars::current()) {
        layer->remove_tile(CARS_OWNER);
    }
}

void CentreBeaulieu::set_parking_enabled(bool on) {
    parking_enabled_ = on;
    for (engine::Node3D* mesh : parking_meshes_) mesh->set_visible(on);
    if (visual_) visual_->set_visible(on);
    for (engine::Light3D* light : park_lights_) {
        engine::render::LightSettings s = light->settings();
        // Switching on lights nothing here: the pool stays dark until the next check decides which
        // lights are needed.
        s.visible = s.visible && on;
        light->set_settings(s);
    }
    set_process(on);
    // With the countdown at zero the next processed frame checks the camera at once, and takes the
    // cars placed below away again if it is beyond CARS_FAR.
    countdown_ = 0.0;
    set_cars(on);
}

void CentreBeaulieu::_enter_tree() {
    engine::Node3D::_enter_tree();
    // Set-up runs once: entering the tree again keeps the children and records already made
    // instead of doubling them.
    if (!set_up_) set_up();
}

void CentreBeaulieu::_exit_tree() {
    if (ParkedCars* layer = ParkedCars::current(); layer && cars_on_) layer->remove_tile(CARS_OWNER);
    // Cleared so that, after a return to the tree, the next check near the building places the
    // cars again.
    cars_on_ = false;
    engine::Node3D::_exit_tree();
}

void CentreBeaulieu::set_up() {
    set_up_ = true;
    set_name(NODE_NAME);
    const Json data = load_data(data_path_);
    for (size_t k = 0; const glm::vec3& p : frame_points(data, "lights")) {
        auto* light = emplace_child<engine::Light3D>(engine::format("Galerie%zu", k++), engine::render::LightType::omni,
                                                     omni(COLOR, ENERGY, RANGE, true));
        light->set_position(p);
        gallery_.push_back(light);
    }
    prepare_parking_meshes();
    build_escalators(data);
    prepare_park_lights(data);
    cars_ = parked_cars(data);
    set_process(true);
    engine::log::info(engine::format("CentreBeaulieu : %zu lumières de galerie, %zu maillages de parking, %zu escalators, %zu voitures garées",
                                     gallery_.size(), parking_meshes_.size(), escalators.size(), cars_.size()));
}

void CentreBeaulieu::prepare_parking_meshes() {
    auto* body = dynamic_cast<engine::Node3D*>(parent());
    if (!body) return;
    const float end = static_cast<float>(parking_range(FurnitureQuality::range_scale()));
    LandmarkParts::each_mesh(*body, [&](engine::MeshInstance3D& mi) {
        if (!mi.name().starts_with(PARKING_PREFIX) || mi.name().ends_with("_ombre")) return;
        for (const auto& child : mi.get_children()) {
            if (child->name().ends_with("_ombre")) child->queue_free();
        }
        mi.set_cast_shadows(engine::render::ShadowCasting::off);
        // Only the far end changes; the mesh keeps the rest of its own range settings.
        engine::render::VisibilityRange range = mi.visibility_range();
        range.end = end;
        mi.set_visibility_range(range);
        parking_meshes_.push_back(&mi);
    });
}

void CentreBeaulieu::build_escalators(const Json& data) {
    const auto it = data.find("escalators");
    if (it == data.end() || !it->is_array()) return;
    for (const Json& entry : *it) {
        if (!entry.is_object()) continue;
        auto* e = add(std::make_unique<Escalator>());
        e->setup(entry);
        escalators.push_back(e);
    }
    if (escalators.empty()) return;
    std::vector<const Escalator*> items(escalators.begin(), escalators.end());
    // One node carries the looks of all the escalators; it stays null when there are none, hence
    // the test in set_parking_enabled.
    if (std::unique_ptr<engine::Node3D> visual = Escalator::build_visual(items)) visual_ = add(std::move(visual));
}

void CentreBeaulieu::prepare_park_lights(const Json& data) {
    candidates_ = frame_points(data, "parking_lights", PARK_LIGHT_DROP);
    // Room for every candidate now means the check can clear and refill the list without
    // allocating.
    order_.reserve(candidates_.size());
    const Json plan = load_data(plan_path_);
    const auto outline = plan.find("outline");
    if (outline != plan.end() && outline->is_array()) {
        for (const Json& p : *outline) {
            // Plan y is negated to become local z, so the footprint can be tested directly against
            // a local point's (x, z).
            if (p.is_array() && p.size() >= 2 && is_number(p[0]) && is_number(p[1])) footprint_.emplace_back(p[0].get<double>(), -p[1].get<double>());
        }
    }
    for (int k = 0; k < PARK_LIGHTS; ++k) {
        park_lights_.push_back(emplace_child<engine::Light3D>(engine::format("Parking%d", k), engine::render::LightType::omni,
                                                              omni(PARK_LIGHT_COLOR, PARK_LIGHT_ENERGY, PARK_LIGHT_RANGE, false)));
    }
}

void CentreBeaulieu::_process(double delta) {
    countdown_ -= delta;
    if (countdown_ > 0.0) return;
    // Set afresh rather than added to, so one long frame causes a single check and not a burst of
    // them.
    countdown_ = PARK_CHECK;
    if (const engine::Camera3D* camera = engine::Camera3D::current()) check_camera(camera->global_position());
}

void CentreBeaulieu::check_camera(glm::vec3 camera_world) {
    const glm::vec3 local = global_transform().inverse().xform(camera_world);
    const double d = footprint_distance(local);
    // The gap between the two limits stops the cars flickering at a border: at 60 m they stay as
    // they were, present or absent.
    if (!cars_on_ && d < CARS_NEAR) set_cars(true);
    else if (cars_on_ && d > CARS_FAR) set_cars(false);

    for (engine::Light3D* light : gallery_) {
        const double energy = gallery_energy(glm::distance(light->position(), local));
        engine::render::LightSettings s = light->settings();
        // Compared as float, the way the energy is stored; against the double, an unchanged value
        // could look different and be written at every check.
        if (s.energy == static_cast<float>(energy) && s.visible == (energy > 0.0)) continue;
        s.energy = static_cast<float>(energy);
        s.visible = energy > 0.0;
        light->set_settings(s);
    }

    const bool inside = in_parking(local);
    if (inside) {
        order_.clear();
        for (int i = 0; i < static_cast<int>(candidates_.size()); ++i) {
            const glm::vec3 v = candidates_[static_cast<size_t>(i)] - local;
            // Squared distances sort in the same order without a root; the index comes second and
            // settles ties in favour of the lower one.
            order_.emplace_back(glm::dot(v, v), i);
        }
        // With fewer points than lights, say 3 for 8, only 3 are sorted and the other 5 lights
        // stay hidden.
        const size_t shown = std::min(order_.size(), static_cast<size_t>(PARK_LIGHTS));
        std::partial_sort(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(shown), order_.end());
    }
    for (size_t k = 0; k < park_lights_.size(); ++k) {
        engine::Light3D* light = park_lights_[k];
        // Outside the car park the list still holds the last sort, so `inside` must be tested as
        // well as its size.
        const bool show = inside && k < order_.size();
        // A light already on is moved too, since its place in the sort may now belong to another
        // point; the settings are written only when visibility changes.
        if (show) light->set_position(candidates_[static_cast<size_t>(order_[k].second)]);
        if (light->settings().visible == show) continue;
        engine::render::LightSettings s = light->settings();
        s.visible = show;
        light->set_settings(s);
    }
}

}  // namespace game
