// Building a bus's sections from its kind's model: the levels of detail with the shared body
// and glass materials, the shadow proxy, the end markers and the collision box; the distance
// ranges of the levels, shadows, and the shared materials' night.

#include <map>
#include <string>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_under.h"
#include "engine/scene3d/world3d.h"
#include "src/bus/bus_shaders.h"
#include "src/bus/bus_vehicle.h"
#include "src/systems/furniture_quality.h"

namespace game {
namespace {

constexpr std::string_view CLASS = "BusVehicle";
constexpr std::array<std::string_view, 3> LEVEL_NAMES = {"lod0", "lod1", "lod2"};

// One set serves the whole program, reached through shared(). std::less<> lets both maps be
// searched with a string_view without building a string. A null model or material is a real entry:
// it records that the attempt gave nothing.
struct Shared {
    std::map<std::string, std::shared_ptr<engine::assets::ModelScene>, std::less<>> models;  // null: unreadable
    std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> materials;
    const engine::render::RenderServer* server = nullptr;  // the renderer the materials belong to
    bool interiors_on = true;
    double night = 0.0;
};

Shared& shared() {
    static Shared s;
    return s;
}

// Loads a model at its first request and hands out the cached scene after that. A failure is
// cached as null too, so an unreadable path warns once and is not read again until clear_shared().
std::shared_ptr<engine::assets::ModelScene> model(std::string_view relative) {
    Shared& s = shared();
    if (const auto it = s.models.find(relative); it != s.models.end()) return it->second;
    std::string error;
    auto scene = engine::assets::ModelLoader::load_now(relative, &error);
    if (!scene) {
        engine::log::warning(CLASS, engine::format("modèle %.*s illisible (%s)", static_cast<int>(relative.size()),
                                                   relative.data(), error.c_str()));
    }
    s.models.emplace(std::string(relative), scene);
    return scene;
}

// A mesh node for the section showing `source`'s mesh with the shared materials.
engine::MeshInstance3D* add_level(engine::Node3D& part, std::string_view name, const engine::MeshInstance3D& source) {
    auto* mi = part.emplace_child<engine::MeshInstance3D>(std::string(name), source.mesh());
    const std::shared_ptr<engine::Mesh>& mesh = source.mesh();
    for (int i = 0; mesh && i < mesh->surface_count(); ++i) {
        // A surface named bus_glass gets the glass material and any other name the body one,
        // whatever materials the model came with.
        const bool glass = mesh->surface_name(i) == "bus_glass";
        mi->set_surface_override_material(i, BusVehicle::shared_material(glass ? "bus_glass" : "bus_body"));
    }
    // Levels start without shadows; set_shadows() then switches on level 1 and the proxy, so
    // levels 0 and 2 cast none.
    mi->set_cast_shadows(engine::render::ShadowCasting::off);
    return mi;
}

engine::render::VisibilityRange range(float begin, float end) {
    return {begin, end, begin > 0.0f ? BusVehicle::FADE_MARGIN : 0.0f, BusVehicle::FADE_MARGIN};
}

// An empty range hides the node instead of being passed on. With interiors off, level 0 gets 0 to
// 0 and disappears while level 1 begins at 0.
void show_range(engine::MeshInstance3D* mi, float begin, float end) {
    if (!mi) return;
    mi->set_visible(end > begin);
    if (end > begin) mi->set_visibility_range(range(begin, end));
}

}  // namespace

std::shared_ptr<engine::Material> BusVehicle::shared_material(std::string_view key) {
    Shared& s = shared();
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // Materials belong to one renderer, so a change of renderer empties the cache first. This also
    // drops the nulls stored while there was none.
    if (s.server != rs) {
        s.materials.clear();
        s.server = rs;
    }
    if (const auto it = s.materials.find(key); it != s.materials.end()) return it->second;
    std::shared_ptr<engine::Material> m;
    if (rs) {
        m = std::make_shared<engine::Material>(rs->shader_create(key == "bus_glass" ? BusShaders::glass() : BusShaders::body()));
        // A body material made late takes up the stored night, so a set_night() call made before a
        // renderer existed still counts.
        if (key != "bus_glass") m->set_param("night", static_cast<float>(s.night));
    }
    s.materials.emplace(std::string(key), m);
    return m;
}

void BusVehicle::set_night(double night) {
    shared().night = std::clamp(night, 0.0, 1.0);
    if (const auto m = shared_material("bus_body")) m->set_param("night", static_cast<float>(shared().night));
}

bool BusVehicle::interiors_on() { return shared().interiors_on; }

void BusVehicle::set_interiors(engine::SceneTree& tree, bool on) {
    shared().interiors_on = on;
    tree.for_each_in_group<BusVehicle>(GROUP, [](BusVehicle& bus) { bus.apply_ranges(); });
}

// Besides emptying the caches, this puts night back to 0 and interiors back to on.
void BusVehicle::clear_shared() { shared() = Shared{}; }

void BusVehicle::build_parts() {
    if (!parts_.empty()) return;
    const std::shared_ptr<engine::assets::ModelScene> scene = model(kind_->model);
    // The copy serves as a place to read meshes from and is destroyed on return; the section nodes
    // share the meshes by pointer. Without a model it is null, and the sections still get their
    // body, markers and box.
    const std::unique_ptr<engine::Node3D> copy = scene ? scene->instantiate() : nullptr;
    for (size_t i = 0; i < kind_->sections.size(); ++i) {
        const BusSection& s = kind_->sections[i];
        engine::StaticBodySettings settings;
        settings.kinematic = true;
        auto* part = emplace_child<engine::StaticBody3D>(
            engine::format("%.*s_%zu", static_cast<int>(s.name.size()), s.name.data(), i), settings);
        part->add_to_group(BODY_GROUP);
        Levels levels;
        for (int level = 0; level < 3; ++level) {
            const std::string mesh_name = engine::format("%.*s_lod%d", static_cast<int>(s.name.size()), s.name.data(), level);
            const engine::MeshInstance3D* source = copy ? engine::mesh_under(copy->find_child(mesh_name, true)) : nullptr;
            if (!source || !source->mesh()) continue;  // a missing level just lacks it
            levels.lod[static_cast<size_t>(level)] = add_level(*part, LEVEL_NAMES[static_cast<size_t>(level)], *source);
            // Level 1's mesh is added a second time, to cast the shadow while level 0 is the one
            // seen.
            if (level == 1) {
                levels.shadow = add_level(*part, "shadow", *source);
                levels.shadow->set_cast_shadows(engine::render::ShadowCasting::shadows_only);
            }
        }
        // The front is towards -z: a 12 m section gets Avant at z = -6 and Arriere at z = 6.
        for (const float end : {-s.length / 2.0f, s.length / 2.0f}) {
            auto* marker = part->emplace_child<engine::Node3D>(end < 0.0f ? "Avant" : "Arriere");
            marker->set_position({0.0f, 1.0f, end});
            marker->add_to_group(BODY_GROUP);
        }
        const float h = HEIGHT - BODY_LIFT;
        auto* box = part->emplace_child<engine::CollisionShape3D>(
            "Caisse", engine::physics::Shape::box({WIDTH / 2.0f, h / 2.0f, s.length / 2.0f}));
        // Raising the centre by BODY_LIFT plus half the box height puts the underside at BODY_LIFT
        // and the top at HEIGHT.
        box->set_position({0.0f, BODY_LIFT + h / 2.0f, 0.0f});
        part->rebuild();
        // Both lists grow together, so an index means the same section in each.
        parts_.push_back(part);
        levels_.push_back(levels);
    }
    // set_shadows() returns early when nothing changes; clearing the flag first makes it reach the
    // new nodes.
    shadows_on_ = false;
    set_shadows(true);
    apply_ranges();
    shown_door_ = -1.0;
    show_code();
    update_doors_param();
    if (parked_) set_collision(false);
}

void BusVehicle::apply_ranges() {
    const auto scale = static_cast<float>(FurnitureQuality::range_scale());
    float near = interiors_on() ? INTERIOR_RANGE * scale : 0.0f;
    // The ridden bus keeps its detailed level out to LOD_RANGES[1], even with interiors off.
    if (ridden_view_) near = LOD_RANGES[1] * scale;
    const float mid = LOD_RANGES[2] * scale, far = LOD_RANGES[3] * scale;
    for (const Levels& l : levels_) {
        // Each level ends where the next begins, and the proxy covers exactly level 0's range.
        // When near is 0 the proxy is hidden, and level 1 casts the shadow from the camera
        // outwards.
        show_range(l.lod[0], 0.0f, near);
        show_range(l.lod[1], near, mid);
        show_range(l.lod[2], mid, far);
        show_range(l.shadow, 0.0f, near);
    }
}

void BusVehicle::set_shadows(bool on) {
    if (on == shadows_on_) return;
    shadows_on_ = on;
    for (const Levels& l : levels_) {
        if (l.lod[1]) l.lod[1]->set_cast_shadows(on ? engine::render::ShadowCasting::on : engine::render::ShadowCasting::off);
        if (l.shadow) l.shadow->set_cast_shadows(on ? engine::render::ShadowCasting::shadows_only : engine::render::ShadowCasting::off);
    }
}

engine::MeshInstance3D* BusVehicle::level_node(int i, std::string_view level) const {
    if (i < 0 || i >= static_cast<int>(levels_.size())) return nullptr;
    const Levels& l = levels_[static_cast<size_t>(i)];
    if (level == "shadow") return l.shadow;
    for (size_t k = 0; k < LEVEL_NAMES.size(); ++k) {
        if (LEVEL_NAMES[k] == level) return l.lod[k];
    }
    return nullptr;
}

}  // namespace game
