/*
 * Builds the drawable pieces of a car: a fine body, door and wheels copied out of the "_drive"
 * model, and two coarser bodies from files of their own. Distance decides which shows, each range
 * starting where the finer one ends. The furniture quality scales all the ranges when a piece is
 * built, so a later quality change does not reach existing pieces. Scenes and first meshes are
 * cached by path, failures included.
 */
#include "src/vehicles/car_visual.h"

#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/model_loader.h"
#include "engine/core/log.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/furniture_quality.h"
#include "src/vehicles/car_look.h"

namespace game {

namespace {

constexpr std::string_view LOG = "CarVisual";

struct Files {
    std::map<std::string, std::shared_ptr<engine::assets::ModelScene>, std::less<>> scenes;  // null: unreadable
    std::map<std::string, std::shared_ptr<engine::Mesh>, std::less<>> first_meshes;
};

Files& files() {
    static Files f;
    return f;
}

// `warn` and `keep_arrays` count only on the first request for a path. Later ones get the cached
// scene, or the cached null, with no new load and no new warning.
std::shared_ptr<engine::assets::ModelScene> scene_of(const std::string& relative, bool warn, bool keep_arrays = false) {
    Files& f = files();
    if (const auto it = f.scenes.find(relative); it != f.scenes.end()) return it->second;
    std::string error;
    auto scene = engine::assets::ModelLoader::load_now(relative, &error);
    if (!scene && warn) engine::log::warning(LOG, "modèle " + relative + " illisible (" + error + ")");
    if (scene) scene->set_keep_arrays(keep_arrays);
    f.scenes.emplace(relative, scene);
    return scene;
}

const engine::MeshInstance3D* mesh_node(const engine::Node3D& model, std::string_view name) {
    // Null both when no child has that name and when the child is not a mesh instance, so callers
    // need a single test.
    return dynamic_cast<const engine::MeshInstance3D*>(model.find_child(name, true));
}

// Depth first, a node before its children. An instance without a mesh is passed over, but its
// children are still searched.
const engine::MeshInstance3D* first_mesh_node(const engine::Node& n) {
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&n); m && m->mesh()) return m;
    for (const auto& c : n.get_children()) {
        if (const auto* m = first_mesh_node(*c)) return m;
    }
    return nullptr;
}

std::unique_ptr<engine::MeshInstance3D> copy_of(const engine::Node3D& model, const engine::MeshInstance3D& src,
                                                std::string name) {
    auto m = std::make_unique<engine::MeshInstance3D>(std::move(name), src.mesh());
    // The copy goes straight under a new parent, so the transforms of the nodes between it and the
    // model's root have to be folded into its own.
    m->set_transform(CarVisual::transform_in(model, src));
    return m;
}

void set_range(engine::MeshInstance3D& m, float begin, float end) { m.set_visibility_range({begin, end, 0.0f, 0.0f}); }

}  // namespace

float CarVisual::range_scale_of(std::string_view preset) { return static_cast<float>(FurnitureQuality::range_scale_of(preset)); }

float CarVisual::range_scale() { return range_scale_of(FurnitureQuality::preset()); }

std::unique_ptr<engine::Node3D> CarVisual::load_model(std::string_view base) {
    // The fine body keeps its vertices: the lamps are found in them.
    const auto scene = scene_of(std::string(base) + "_drive.glb", true, true);
    return scene ? scene->instantiate() : nullptr;
}

std::shared_ptr<engine::Mesh> CarVisual::first_mesh(const std::string& relative) {
    Files& f = files();
    if (const auto it = f.first_meshes.find(relative); it != f.first_meshes.end()) return it->second;
    std::shared_ptr<engine::Mesh> mesh;
    if (const auto scene = scene_of(relative, false)) {
        // The instance is needed only for the search and is destroyed at the end of this block;
        // the shared pointer keeps the mesh.
        const std::unique_ptr<engine::Node3D> inst = scene->instantiate();
        if (const auto* m = first_mesh_node(*inst)) mesh = m->mesh();
    }
    // A null result is stored too, so a file without a mesh is not searched again for each car.
    f.first_meshes.emplace(relative, mesh);
    return mesh;
}

void CarVisual::paint_surfaces(engine::MeshInstance3D& body, const std::shared_ptr<engine::Material>& paint) {
    // Surface by surface: the paint alone takes the body colour, the lamps, glass, tyres and
    // trim keep their own (and the lamps can be lit).
    for (int i = 0; i < body.surface_count(); ++i) body.set_surface_override_material(i, CarLook::surface(body.mesh()->surface_name(i), paint));
}

void CarVisual::add_body(engine::Node3D& holder, const engine::Node3D* model, std::string_view base,
                         const std::shared_ptr<engine::Material>& material) {
    const float s = range_scale();
    // The fine level needs both the loaded model and a mesh called "Body" in it; without them the
    // car has only its coarser levels.
    if (model) {
        if (const auto* body = mesh_node(*model, "Body")) {
            auto fine = copy_of(*model, *body, "Body");
            set_range(*fine, 0.0f, FINE_RANGE * s);
            paint_surfaces(*fine, material);
            holder.add(std::move(fine));
        }
    }
    // The same scale multiplies both ends of every range, so neighbouring levels still meet
    // exactly: at a scale of 0.5 the fine body ends and the next level starts at half of
    // FINE_RANGE.
    const std::array<std::pair<std::string, std::array<float, 2>>, 2> lods = {{
        {std::string(base) + ".glb", {FINE_RANGE, NEAR_RANGE}},
        {std::string(base) + "_lod1.glb", {NEAR_RANGE, FAR_RANGE}},
    }};
    for (const auto& [file, range] : lods) {
        const auto mesh = first_mesh(file);
        // A level without a mesh is left out, and the others keep their own ranges.
        if (!mesh) continue;
        auto lod = std::make_unique<engine::MeshInstance3D>("Lod", mesh);
        set_range(*lod, range[0] * s, range[1] * s);
        paint_surfaces(*lod, material);
        holder.add(std::move(lod));
    }
}

std::unique_ptr<engine::MeshInstance3D> CarVisual::door(const engine::Node3D& model,
                                                        const std::shared_ptr<engine::Material>& material) {
    const auto* src = mesh_node(model, "Door");
    if (!src) return nullptr;
    auto d = copy_of(model, *src, "Door");
    // Same range as the fine body, so the door never shows over a coarser level.
    set_range(*d, 0.0f, FINE_RANGE * range_scale());
    // One material covers the whole door, unlike the body, which is dressed surface by surface.
    d->set_material_override(material);
    return d;
}

std::unique_ptr<engine::MeshInstance3D> CarVisual::wheel(const engine::Node3D& model, std::string_view marker,
                                                         bool on_vehicle_wheel) {
    // The model holds one wheel mesh for all the wheels, and the marker only says where this one
    // goes. Both must be present, or the result is null.
    const auto* src = mesh_node(model, "Wheel");
    const auto pos = wheel_position(model, marker);
    if (!src || !pos) return nullptr;
    auto w = std::make_unique<engine::MeshInstance3D>(std::string(marker), src->mesh());
    glm::mat3 basis(1.0f);
    // The model's wheel faces out on the left: a right-hand wheel is turned about the vertical.
    if (pos->x < 0) basis = engine::Transform3D::yaw_basis(3.14159265f);
    // The mirror stands on the right of the product, so it acts on the mesh before the half turn.
    // On a right-hand wheel the point (0.1, 0, 0.2) becomes (0.1, 0, -0.2), then (-0.1, 0, 0.2).
    if (on_vehicle_wheel) basis = basis * glm::mat3(glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)));
    w->set_transform({basis, *pos});
    set_range(*w, 0.0f, FINE_RANGE * range_scale());
    w->set_material_override(CarLook::wheel());
    return w;
}

std::optional<glm::vec3> CarVisual::wheel_position(const engine::Node3D& model, std::string_view marker) {
    const auto* node = dynamic_cast<const engine::Node3D*>(model.find_child(marker, true));
    if (!node) return std::nullopt;
    return CarVisual::transform_in(model, *node).origin;
}

// Climbs from the node towards the root, putting each parent's transform on the left. The root's
// own transform is left out, so the result does not depend on where the model stands. With no
// rotations, a node at x = 0.5 under a parent at z = 1.2 gives (0.5, 0, 1.2).
engine::Transform3D CarVisual::transform_in(const engine::Node3D& root, const engine::Node3D& node) {
    engine::Transform3D t = node.transform();
    for (const engine::Node* p = node.parent(); p && p != &root; p = p->parent()) {
        // Parents that are not 3D nodes have no transform and are stepped over.
        if (const auto* n3 = dynamic_cast<const engine::Node3D*>(p)) t = n3->transform() * t;
    }
    return t;
}

// Paths that failed are tried again after this.
void CarVisual::clear() { files() = Files{}; }

}  // namespace game
