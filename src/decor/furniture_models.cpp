/*
 * Answers look-ups in the furniture tables and serves the model file's meshes from one
 * process-wide catalogue. A request for a mesh first calls load, which on the main thread reads
 * the file once and lets collect walk its nodes, storing each mesh under its node's name with its
 * surfaces bound to shared materials. One mutex guards the maps and the loaded flag, and the
 * helpers that take the catalogue expect it to be held already.
 */
#include "src/decor/furniture_models.h"

#include <map>
#include <mutex>
#include <string>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/core/log.h"
#include "engine/jobs/main_thread.h"
#include "engine/render/material_settings.h"
#include "engine/scene3d/mesh_instance3d.h"

namespace game {

namespace {

struct Catalogue {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> materials;
    std::map<std::string, std::shared_ptr<engine::Mesh>, std::less<>> meshes;
    // Says that a load was attempted, not that it succeeded.
    bool loaded = false;
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

engine::render::StandardMaterial settings_of(std::string_view name) {
    engine::render::StandardMaterial s;
    s.use_vertex_color = true;
    s.roughness = 0.8f;
    if (name == "fm_metal") {
        s.metallic = 0.4f;
        s.roughness = 0.45f;
    } else if (name == "fm_bag") {
        s.use_vertex_color = false;
        s.albedo_color = {1.0f, 1.0f, 1.0f, 0.55f};
        s.transparency = engine::render::Transparency::alpha_blend;
        s.cull = engine::render::CullMode::disabled;
        s.roughness = 0.3f;
    } else if (name == "fm_glow") {
        s.emission = {1.0f, 130.0f / 255.0f, 30.0f / 255.0f};
        s.emission_energy = 1.5f;
    }
    return s;
}

// Under the catalogue's lock.
std::shared_ptr<engine::Material> material_locked(Catalogue& c, std::string_view name) {
    // The mutex is not recursive, so code already under the lock, such as with_shared_materials,
    // must come here rather than through _material. Looking up and inserting under one lock is
    // what keeps a name to a single material.
    if (const auto it = c.materials.find(name); it != c.materials.end()) return it->second;
    auto made = std::make_shared<engine::Material>(settings_of(name));
    c.materials.emplace(std::string(name), made);
    return made;
}

// The file's mesh again, each surface drawn with the shared material of its material's name.
std::shared_ptr<engine::Mesh> with_shared_materials(Catalogue& c, const engine::Mesh& source) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (int i = 0; i < source.surface_count(); ++i) {
        const auto& arrays = source.kept_arrays(i);
        // One surface without kept arrays gives up the whole mesh; collect then stores nothing for
        // that node, and mesh() returns null for its name.
        if (!arrays) return nullptr;
        const std::string& name = source.surface_name(i);
        const std::string_view material = name.empty() ? FurnitureModels::DEFAULT_MATERIAL : std::string_view(name);
        mesh->add_kept_surface(arrays, material_locked(c, material)->id(), source.digests()[static_cast<size_t>(i)]);
        mesh->set_surface_name(i, std::string(material));
    }
    return mesh;
}

void collect(Catalogue& c, const engine::Node& node) {
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&node); m && m->mesh()) {
        // emplace keeps the first mesh when two nodes share a name.
        if (auto mesh = with_shared_materials(c, *m->mesh())) c.meshes.emplace(node.name(), std::move(mesh));
    }
    for (const auto& child : node.get_children()) collect(c, *child);
}

}  // namespace

double FurnitureModels::distance(std::span<const FurnitureDistance> table, std::string_view id) {
    for (const FurnitureDistance& row : table) {
        if (row.id == id) return row.metres;
    }
    return 0.0;
}

// Returns nothing for an absent id, so that a caller can tell a model without an entry, such as
// "clock_wall" in FOOTPRINT, from one of zero size.
std::optional<glm::dvec2> FurnitureModels::extent(std::span<const FurnitureExtent> table, std::string_view id) {
    for (const FurnitureExtent& row : table) {
        if (row.id == id) return row.half;
    }
    return std::nullopt;
}

std::optional<int> FurnitureModels::priority(std::string_view id) {
    for (const FurniturePriority& row : PRIORITY) {
        if (row.id == id) return row.priority;
    }
    return std::nullopt;
}

// Sizes are full while the centre stands at about half the height, which puts the shape's base on
// the ground: a bench 0.85 m high centred at 0.42 runs from -0.005 to 0.845.
FurnitureCollision FurnitureModels::collision(std::string_view id) {
    using T = FurnitureCollision::Type;
    const auto box = [](double x, double y, double z, glm::dvec3 c) { return FurnitureCollision{T::box, {x, y, z}, 0.0, 0.0, c}; };
    const auto cylinder = [](double r, double h, glm::dvec3 c) { return FurnitureCollision{T::cylinder, glm::dvec3(0.0), r, h, c}; };
    if (id == BENCH_GRANITE_CURVED) return box(3.0, 0.5, 0.6, {0.0, 0.25, 0.05});
    if (id == BENCH_STEEL_BARS || id == BENCH_WOOD_BACKREST) return box(1.8, 0.85, 0.6, {0.0, 0.42, 0.0});
    if (id == BENCH_GRANITE_BLOCK || id == BENCH_CONCRETE_BLOCK) return box(1.8, 0.45, 0.5, {0.0, 0.22, 0.0});
    if (id == BASKET_CYLINDER) return cylinder(0.22, 0.9, {0.0, 0.45, 0.0});
    if (id == BOLLARD_THIN || id == BOLLARD_BROWN) return cylinder(0.05, 1.0, {0.0, 0.5, 0.0});
    if (id == BOLLARD_BEVEL) return box(0.16, 0.6, 0.16, {0.0, 0.3, 0.0});
    if (id == BOLLARD_FLUTED) return box(0.16, 1.2, 0.16, {0.0, 0.6, 0.0});
    if (id == BOLLARD_RISING) return cylinder(0.1, 0.7, {0.0, 0.35, 0.0});
    if (id == FIRE_HYDRANT) return cylinder(0.12, 0.95, {0.0, 0.47, 0.0});
    if (id == CABINET_GREEN) return box(0.9, 1.35, 0.38, {0.0, 0.67, 0.0});
    if (id == CABINET_GREY) return box(0.8, 1.2, 0.36, {0.0, 0.6, 0.0});
    if (id == MORRIS_COLUMN) return cylinder(0.62, 3.0, {0.0, 1.5, 0.0});
    if (id == POSTER_PANEL) return box(1.36, 2.6, 0.2, {0.0, 1.3, 0.0});
    if (id == CLOCK_POLE) return cylinder(0.08, 3.0, {0.0, 1.5, 0.0});
    // Centred at z = -0.6 and 0.2 deep, the box covers z from -0.7 to -0.5, leaving the rest of
    // the shelter's depth free to walk into.
    if (id == BUS_SHELTER) return box(3.9, 2.5, 0.2, {0.0, 1.25, -0.6});  // the back panel only
    if (id == BUS_STOP_POLE) return cylinder(0.05, 2.9, {0.0, 1.45, 0.0});
    // Reached by "basket_bag", both bike stands and "clock_wall", as well as by unknown ids.
    return {};
}

std::shared_ptr<engine::Material> FurnitureModels::_material(std::string_view name) {
    Catalogue& c = catalogue();
    std::lock_guard guard(c.lock);
    return material_locked(c, name);
}

// Resetting loaded along with the maps lets the next load() read the file again; otherwise the
// meshes would stay missing for good.
void FurnitureModels::clear_materials() {
    Catalogue& c = catalogue();
    std::lock_guard guard(c.lock);
    c.meshes.clear();
    c.materials.clear();
    c.loaded = false;
}

void FurnitureModels::load() {
    // A worker returns without loading or waiting, so mesh() called there finds only what the main
    // thread has already stored.
    if (!engine::jobs::is_main_thread()) return;
    Catalogue& c = catalogue();
    {
        std::lock_guard guard(c.lock);
        if (c.loaded) return;
        // Set before the file is read, so a file that fails is warned about once and not tried
        // again at every mesh() call, until clear_materials. The lock is let go before the slow
        // read, so workers asking for materials are not held up by it.
        c.loaded = true;
    }
    std::string error;
    const auto scene = engine::assets::ModelLoader::load_now(SOURCE, &error);
    if (!scene) {
        engine::log::warning("FurnitureModels", std::string(SOURCE) + " illisible (" + error + ")");
        return;
    }
    // Asked for before instantiating, because with_shared_materials rebuilds each surface from its
    // kept arrays.
    scene->set_keep_arrays(true);
    const std::unique_ptr<engine::Node3D> model = scene->instantiate();
    std::lock_guard guard(c.lock);
    if (model) collect(c, *model);
}

std::shared_ptr<engine::Mesh> FurnitureModels::mesh(std::string_view id, int lod) {
    load();
    // "fire_hydrant" at lod 1 looks up "fire_hydrant_lod1", which must be the node's exact name in
    // the file.
    const std::string name = std::string(id) + "_lod" + std::to_string(lod);
    Catalogue& c = catalogue();
    std::lock_guard guard(c.lock);
    const auto it = c.meshes.find(name);
    return it == c.meshes.end() ? nullptr : it->second;
}

}  // namespace game
