// Building a tram's sections from its model, its signs, its lit interior and its shadows.

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/furniture_quality.h"
#include "src/tram/destination_sign.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

// Source name passed with this unit's log warnings.
constexpr std::string_view CLASS = "TramVehicle";

// Emission factors of the interior materials at full night; "light" glows at least at 1 by day.
struct NightFactor {
    std::string_view key;
    float factor;
};
// Keys are in lower case because light_interior compares them with lowered surface names; a key in
// capitals would match nothing. Each factor is multiplied by the night level, so at level 0.5 the
// ceiling glows at 1.6 * 0.5 = 0.8.
constexpr std::array<NightFactor, 6> NIGHT_INTERIOR = {{{"light", TramVehicle::NIGHT_LIGHT_ENERGY},
                                                        {"ceiling", 1.6f},
                                                        {"floor", 0.9f},
                                                        {"seat", 1.2f},
                                                        {"pole", 0.8f},
                                                        {"door", 0.25f}}};
constexpr glm::vec3 LAMP_EMISSION{1.0f, 0.97f, 0.9f};
// Also a key of NIGHT_INTERIOR, so a door surface gets a lit copy as well as being tracked for
// opening.
constexpr std::string_view DOOR_SURFACE = "door";

// One lit interior material, with its settings kept beside it: each night update changes only the
// emission energy and then hands the whole set back to the material.
struct LitMaterial {
    std::shared_ptr<engine::Material> material;
    engine::render::StandardMaterial settings;
    float factor = 0.0f;
    bool lamp = false;
};

// State common to all vehicles. Meshes with the same surface key share one lit material, so a
// single night update reaches every vehicle. Shaders are held weakly, so registering one does not
// keep it alive.
struct Shared {
    std::map<std::string, LitMaterial, std::less<>> lit;
    std::vector<std::weak_ptr<engine::Material>> shaders;
    std::map<std::string, std::shared_ptr<engine::assets::ModelScene>, std::less<>> models;  // null: unreadable
};

Shared& shared() {
    static Shared s;
    return s;
}

// Loads each path once. A failed load is stored too, as null, so the warning is logged once and
// the file is not tried again until clear_shared empties the map.
std::shared_ptr<engine::assets::ModelScene> model(const std::string& relative) {
    Shared& s = shared();
    if (const auto it = s.models.find(relative); it != s.models.end()) return it->second;
    std::string error;
    auto scene = engine::assets::ModelLoader::load_now(relative, &error);
    if (!scene) engine::log::warning(CLASS, engine::format("modèle %s illisible (%s)", relative.c_str(), error.c_str()));
    s.models.emplace(relative, scene);
    return scene;
}

// The drawable copy of a model node and everything below it, sharing its meshes.
std::unique_ptr<engine::Node3D> copy_visuals(const engine::Node3D& src) {
    std::unique_ptr<engine::Node3D> out;
    // The mesh itself is shared, but the overrides belong to the copy; lighting or opening the
    // doors of one section therefore leaves the source node as it was.
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&src)) {
        auto copy = std::make_unique<engine::MeshInstance3D>(src.name(), m->mesh());
        for (int i = 0; i < m->surface_count(); ++i) {
            if (auto mat = m->surface_override_material(i)) copy->set_surface_override_material(i, mat);
        }
        if (m->material_override()) copy->set_material_override(m->material_override());
        copy->set_cast_shadows(m->cast_shadows());
        out = std::move(copy);
    } else {
        out = std::make_unique<engine::Node3D>(src.name());
    }
    out->set_transform(src.transform());
    for (const auto& child : src.get_children()) {
        // A child that is not a Node3D is dropped together with everything below it.
        if (const auto* c = dynamic_cast<const engine::Node3D*>(child.get())) out->add(copy_visuals(*c));
    }
    return out;
}

template <class F>
void for_each_mesh(engine::Node& n, F&& fn) {
    if (auto* m = dynamic_cast<engine::MeshInstance3D*>(&n)) fn(*m);
    for (const auto& c : n.get_children()) for_each_mesh(*c, fn);
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The sign's place on its cab: 2.867 m up, 3.671 m toward the front, its face forward and
// tilted about 28° from the vertical.
engine::Transform3D sign_transform() {
    engine::Transform3D t;
    // The columns are the sign's axes in the cab: a half turn about the vertical plus the tilt
    // (cos 28° ≈ 0.8824, sin 28° ≈ 0.4705). The negated x axis keeps this a rotation; with a
    // positive one the sign would be mirrored.
    t.basis = glm::mat3(glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.8824f, 0.4705f),
                        glm::vec3(0.0f, 0.4705f, -0.8824f));
    t.origin = {0.0f, 2.867f, -3.671f};
    return t;
}

}  // namespace

double& TramVehicle::applied_night() {
    static double level = -1.0;
    return level;
}

// Goes front to back through the layout, giving each section a body, a copied look and, except for
// bellows, a collision box. Signs come last because they hang on the first and last sections.
void TramVehicle::_build_parts() {
    if (!parts_.empty()) return;
    const std::shared_ptr<engine::assets::ModelScene> scene = model(body_.model);
    // Only a source to copy from, freed on return. When the model is unreadable it is null, and
    // the sections are still built with their boxes but without visuals.
    const std::unique_ptr<engine::Node3D> instance = scene ? scene->instantiate() : nullptr;
    const float range = body_.visible_range * static_cast<float>(FurnitureQuality::range_scale());
    for (size_t i = 0; i < body_.layout.size(); ++i) {
        const TramSection& s = body_.layout[i];
        engine::StaticBodySettings settings;
        settings.kinematic = true;
        // Names carry the index, as in Cab_0 and Cab_8, since models repeat in the layout. The
        // explicit length is needed because a string_view need not end in a null character.
        auto* part = emplace_child<engine::StaticBody3D>(engine::format("%.*s_%zu", static_cast<int>(s.model.size()),
                                                                        s.model.data(), i),
                                                         settings);
        if (const auto* node = instance ? dynamic_cast<const engine::Node3D*>(instance->find_child(s.model, true)) : nullptr) {
            std::unique_ptr<engine::Node3D> look = copy_visuals(*node);
            // Drops the node's placement inside the model, which would otherwise shift the section
            // away from its body's origin. Nodes below it keep their own transforms.
            look->set_transform({});
            for_each_mesh(*look, [&](engine::MeshInstance3D& m) {
                m.set_visibility_range({0.0f, range, 0.0f, 0.0f});
                // Must run before the door surfaces are recorded below: the override saved there
                // as the closed look has to be the lit one, or closing the doors would put back an
                // unlit material.
                light_interior(m);
                // Only meshes that cast shadows in the model are remembered, so _update_shadows
                // never switches on one that was meant to cast none.
                if (m.cast_shadows() == engine::render::ShadowCasting::on) shadow_meshes_.push_back(&m);
                if (const std::shared_ptr<engine::Mesh>& source = m.mesh()) {
                    for (int k = 0; k < source->surface_count(); ++k) {
                        if (lower(source->surface_name(k)) == DOOR_SURFACE) door_surfaces_.push_back({&m, k, m.surface_override_material(k)});
                    }
                }
            });
            part->add(std::move(look));
        }
        if (s.model != "Bellows") {
            // The box runs from BODY_LIFT up to the body height. For a 9 m cab, h = 3.3 - 0.3 =
            // 3.0, giving half extents 1.2, 1.5 and 4.5 and a centre at 0.3 + 1.5 = 1.8, so it
            // spans 0.3 to 3.3 m.
            const float h = body_.body_height - BODY_LIFT;
            auto* box = part->emplace_child<engine::CollisionShape3D>(
                "Caisse", engine::physics::Shape::box({body_.width / 2, h / 2, s.length / 2}));
            box->set_position({0.0f, BODY_LIFT + h / 2, 0.0f});
        }
        part->rebuild();
        parts_.push_back(part);
    }
    // Matches the meshes just recorded, which all cast shadows; a stale false would make
    // _update_shadows skip the change it has to make.
    shadows_on_ = true;
    if (body_.destination_signs && !parts_.empty()) {
        signs_[0] = parts_.front()->emplace_child<DestinationSign>("Girouette_avant", DestinationSign::Settings{});
        DestinationSign::Settings rear;
        rear.front = false;
        signs_[1] = parts_.back()->emplace_child<DestinationSign>("Girouette_arriere", rear);
        for (DestinationSign* sign : signs_) sign->set_transform(sign_transform());
        // A line set before the signs existed has already filled the headsign, so its text is
        // shown now.
        if (line_) {
            for (DestinationSign* sign : signs_) {
                sign->show_route(headsign_.number, headsign_.colour, headsign_.destination);
            }
        }
    }
    // The boxes are new, so a vehicle parked before it was built has to have them switched off
    // here.
    if (parked_) set_collision(false);
}

void TramVehicle::_update_shadows() {
    const bool wanted = !camera_farther_than(SHADOW_DISTANCE);
    // The meshes are touched only when the camera crosses the distance, not at each call.
    if (wanted == shadows_on_) return;
    shadows_on_ = wanted;
    const auto mode = wanted ? engine::render::ShadowCasting::on : engine::render::ShadowCasting::off;
    for (engine::MeshInstance3D* m : shadow_meshes_) m->set_cast_shadows(mode);
}

// Overrides surfaces on this mesh instance only. The first surface met with a given key sets the
// look of the shared copy: a later "seat" of another colour is drawn with the first one's
// material.
void TramVehicle::light_interior(engine::MeshInstance3D& mesh) {
    const std::shared_ptr<engine::Mesh>& source = mesh.mesh();
    if (!source) return;
    engine::render::RenderServer* rs = engine::World3D::current().render;
    Shared& s = shared();
    for (int i = 0; i < source->surface_count(); ++i) {
        const std::string key = lower(source->surface_name(i));
        const auto night = std::find_if(NIGHT_INTERIOR.begin(), NIGHT_INTERIOR.end(),
                                        [&](const NightFactor& f) { return f.key == key; });
        if (night == NIGHT_INTERIOR.end()) continue;
        const engine::render::StandardMaterial* own = rs ? rs->material_get_standard(source->surface_material(i)) : nullptr;
        // Without a render server the work goes on with default settings, so the lit copies exist
        // there too.
        if (rs && !own) continue;  // a shader material is not an interior surface
        auto it = s.lit.find(key);
        if (it == s.lit.end()) {
            LitMaterial lit;
            lit.settings = own ? *own : engine::render::StandardMaterial{};
            lit.lamp = key == "light";
            lit.factor = night->factor;
            // Lamps glow in a fixed warm white, other surfaces in their own colour.
            lit.settings.emission = lit.lamp ? LAMP_EMISSION : glm::vec3(lit.settings.albedo_color);
            lit.settings.emission_energy = 0.0f;
            lit.material = std::make_shared<engine::Material>(lit.settings);
            it = s.lit.emplace(key, std::move(lit)).first;
            // The new material starts with no glow. Resetting the level makes the next update
            // apply even if the night level has not changed since.
            applied_night() = -1.0;
        }
        mesh.set_surface_override_material(i, it->second.material);
    }
}

// The leaves of open doors are drawn as nothing: they stand aside, out of the doorway.
static const std::shared_ptr<engine::Material>& open_door_material() {
    static const std::shared_ptr<engine::Material> material = [] {
        engine::render::StandardMaterial settings;
        settings.albedo_color = glm::vec4(0.0f);
        // Blending is what makes the zero alpha count; doors_drawn_open tests for both.
        settings.transparency = engine::render::Transparency::alpha_blend;
        return std::make_shared<engine::Material>(settings);
    }();
    return material;
}

// Switches the door surfaces of all sections together. The flag starts false, in line with the
// closed look the sections are built with.
void TramVehicle::show_doors(bool open) {
    if (open == doors_shown_open_) return;
    doors_shown_open_ = open;
    for (const DoorSurface& d : door_surfaces_) d.mesh->set_surface_override_material(d.surface, open ? open_door_material() : d.closed);
}

bool TramVehicle::doors_drawn_open(int part) const {
    if (part < 0 || static_cast<size_t>(part) >= parts_.size() || !parts_[static_cast<size_t>(part)]) return false;
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    // One door surface still visible makes the section count as closed, and so does the lack of a
    // render server, since no settings can then be read.
    bool any = false, open = true;
    for (const DoorSurface& d : door_surfaces_) {
        if (!parts_[static_cast<size_t>(part)]->is_ancestor_of(d.mesh)) continue;
        any = true;
        const std::shared_ptr<engine::Material> drawn = d.mesh->surface_override_material(d.surface);
        const engine::render::StandardMaterial* settings = rs && drawn ? rs->material_get_standard(drawn->id()) : nullptr;
        open = open && settings && settings->transparency != engine::render::Transparency::opaque && settings->albedo_color.a <= 0.0f;
    }
    return any && open;
}

void TramVehicle::register_night_shader(const std::shared_ptr<engine::Material>& material) {
    if (!material) return;
    auto& list = shared().shaders;
    const bool known = std::any_of(list.begin(), list.end(), [&](const std::weak_ptr<engine::Material>& w) {
        return w.lock() == material;
    });
    if (!known) list.push_back(material);
    // Done for a known material too, so the next update sends it the current level.
    applied_night() = -1.0;
}

void TramVehicle::apply_night_materials(double level) {
    Shared& s = shared();
    for (const std::weak_ptr<engine::Material>& w : s.shaders) {
        if (auto m = w.lock()) m->set_param("night", static_cast<float>(level));
    }
    for (auto& [key, lit] : s.lit) {
        const float energy = lit.factor * static_cast<float>(level);
        // The floor of 1 keeps lamps lit by day: at level 0.1 a lamp's 5 * 0.1 = 0.5 becomes 1,
        // while at 0.5 it gets 2.5. Other surfaces go down to 0.
        lit.settings.emission_energy = lit.lamp ? std::max(energy, 1.0f) : energy;
        lit.material->set(lit.settings);
    }
}

std::shared_ptr<engine::Material> TramVehicle::lit_material(std::string_view key) {
    const auto it = shared().lit.find(lower(key));
    return it == shared().lit.end() ? nullptr : it->second.material;
}

// Vehicles built earlier no longer follow the night level through their interior materials,
// because those leave the map that apply_night_materials walks.
void TramVehicle::clear_shared() {
    shared() = Shared{};
    applied_night() = -1.0;
}

}  // namespace game
