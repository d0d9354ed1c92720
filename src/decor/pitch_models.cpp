/*
 * Loads pitch models into a cache shared between threads and computes where and how far away they
 * are shown. A request looks in the cache first; on a miss the main thread reads the file, and
 * collect walks its nodes, sorting meshes by name suffix into the two levels and the collision
 * points. Preloading lists the folder once and then sends one name per call down the same path.
 * The cache and the last distance scale sit in one locked state, while the transform functions use
 * nothing but their arguments.
 */
#include "src/decor/pitch_models.h"

#include <map>
#include <mutex>
#include <set>

#include <glm/geometric.hpp>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/io/file_system.h"
#include "engine/jobs/main_thread.h"
#include "engine/os/folders.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/decor/pitch_materials.h"
#include "src/services/settings_manager.h"

namespace game {
namespace {

struct State {
    std::mutex lock;
    std::map<std::string, PitchModel, std::less<>> cache;
    std::vector<std::string> queue;
    bool listed = false;
    double scale = 1.0;
};

// A function-local static is created on first use, and the language makes that creation safe when
// two threads arrive together.
State& state() {
    static State s;
    return s;
}

// "bench_x_lod0" gives "lod0", as the last underscore counts. A name without one gives an empty
// suffix, which collect matches to nothing.
std::string_view suffix_of(std::string_view name) {
    const std::size_t cut = name.rfind('_');
    return cut == std::string_view::npos ? std::string_view{} : name.substr(cut + 1);
}

// A numbered copy still matches: "skate.001" is cut at the dot and compared as "skate". Without a
// dot, find returns npos and substr keeps the whole name.
bool shared_name(std::string_view material) {
    const std::string_view base = material.substr(0, material.find('.'));
    for (const std::string_view m : PitchMaterials::MODEL_MATERIALS) {
        if (m == base) return true;
    }
    return false;
}

// The mesh with the shared pitch materials in place of the file's own where the names match.
std::shared_ptr<engine::Mesh> with_shared_materials(const engine::Mesh& source) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (int i = 0; i < source.surface_count(); ++i) {
        const auto& arrays = source.kept_arrays(i);
        if (!arrays) continue;
        const std::string& name = source.surface_name(i);
        engine::render::MaterialId material = source.surface_material(i);
        if (shared_name(name)) {
            if (auto shared = PitchMaterials::get_material(name.substr(0, name.find('.')))) material = shared->id();
        }
        // Surfaces without kept arrays are skipped, so the two meshes may number theirs
        // differently: the digest is taken by the source's index i, the name set on the surface
        // just added.
        mesh->add_kept_surface(arrays, material, source.digests()[static_cast<std::size_t>(i)]);
        mesh->set_surface_name(mesh->surface_count() - 1, name);
    }
    return mesh;
}

// Goes down the node tree, multiplying transforms on the way, so that points land in the model's
// space. A node that is not a Node3D passes its parent's transform on unchanged. Collision points
// add up over several nodes, whereas a later lod0 or lod1 node replaces the earlier one.
void collect(PitchModel& out, const engine::Node& node, const engine::Transform3D& parent) {
    engine::Transform3D here = parent;
    if (const auto* n3 = dynamic_cast<const engine::Node3D*>(&node)) here = parent * n3->transform();
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&node); m && m->mesh()) {
        const std::string_view key = suffix_of(node.name());
        const engine::Mesh& mesh = *m->mesh();
        if (key == "collision") {
            out.has_col = true;
            for (int i = 0; i < mesh.surface_count(); ++i) {
                const auto& arrays = mesh.kept_arrays(i);
                if (!arrays) continue;
                if (arrays->indices.empty()) {
                    for (const glm::vec3& p : arrays->positions) out.col.push_back(here.xform(p));
                } else {
                    for (const std::uint32_t k : arrays->indices) {
                        if (k < arrays->positions.size()) out.col.push_back(here.xform(arrays->positions[k]));
                    }
                }
            }
        } else if (key == "lod0" || key == "lod1") {
            std::shared_ptr<engine::Mesh> shared = with_shared_materials(mesh);
            if (key == "lod0") {
                // The box starts again from empty together with the mesh it belongs to; otherwise
                // a second lod0 node would leave a box around both.
                out.aabb = {};
                for (int i = 0; i < mesh.surface_count(); ++i) {
                    const auto& arrays = mesh.kept_arrays(i);
                    if (!arrays) continue;
                    for (const glm::vec3& p : arrays->positions) {
                        const glm::vec3 q = here.xform(p);
                        out.aabb.min = glm::min(out.aabb.min, q);
                        out.aabb.max = glm::max(out.aabb.max, q);
                    }
                }
                out.lod0 = std::move(shared);
            } else {
                out.lod1 = std::move(shared);
            }
        }
    }
    for (const auto& child : node.get_children()) collect(out, *child, here);
}

// Caller holds the lock; main thread.
PitchModel load(std::string_view name) {
    PitchModel out;
    const std::string relative = std::string(PitchModels::DIR) + "/" + std::string(name) + ".glb";
    if (!engine::io::file_exists(engine::os::Folders::data_dir() / relative)) return out;
    const auto scene = engine::assets::ModelLoader::load_now(relative);
    if (!scene) return out;
    // Must come before instantiate: with_shared_materials and collect read the kept arrays and
    // skip a surface that has none.
    scene->set_keep_arrays(true);
    const std::unique_ptr<engine::Node3D> root = scene->instantiate();
    if (!root) return out;
    // The walk starts at the root's children with an identity transform, so a transform on the
    // root itself has no effect on the record.
    for (const auto& child : root->get_children()) collect(out, *child, engine::Transform3D{});
    return out;
}

}  // namespace

// An unlisted preset, an empty one included, counts as full quality.
double PitchModels::quality_scale(std::string_view preset) {
    if (preset == "tres_bas") return 0.3;
    if (preset == "mobile") return 0.4;
    if (preset == "bas") return 0.6;
    return 1.0;
}

PitchModel PitchModels::get_model(std::string_view name) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const auto it = s.cache.find(name);
    if (it != s.cache.end()) return it->second;
    // The empty record is returned without being cached; storing it here would stop the main
    // thread from ever loading this model.
    if (!engine::jobs::is_main_thread()) return {};
    // The lock stays held while the file loads, so a worker asking for a model meanwhile waits
    // until this is done.
    PitchModel model = load(name);
    s.cache.emplace(std::string(name), model);
    return model;
}

bool PitchModels::preload_next() {
    State& s = state();
    if (!s.listed) {
        s.listed = true;
        // A set, because a model and its ".import" companion reduce to the same name and should be
        // queued once.
        std::set<std::string> names;
        if (const auto entries = engine::io::list_dir(engine::os::Folders::data_dir() / DIR)) {
            for (const engine::io::DirEntry& e : *entries) {
                std::string_view n = e.name;
                // "mast.glb.import" loses its ending here and becomes "mast.glb"; the check below
                // then drops the last four characters and queues "mast".
                for (const std::string_view end : {".import", ".remap"}) {
                    if (n.size() > end.size() && n.substr(n.size() - end.size()) == end) n.remove_suffix(end.size());
                }
                if (!e.is_dir && n.size() > 4 && n.substr(n.size() - 4) == ".glb") names.emplace(n.substr(0, n.size() - 4));
            }
        }
        s.queue.assign(names.begin(), names.end());
    }
    if (s.queue.empty()) return true;
    // The lock must not be held here, since get_model takes the same mutex and std::mutex cannot
    // be locked twice by one thread. Taking from the back means names load in reverse alphabetical
    // order.
    const std::string name = std::move(s.queue.back());
    s.queue.pop_back();
    (void)get_model(name);
    return s.queue.empty();
}

double PitchModels::distance_scale() {
    State& s = state();
    // The settings object is touched on the main thread alone; workers get the copy stored under
    // the lock.
    if (engine::jobs::is_main_thread()) {
        const SettingsManager* settings = SettingsManager::instance();
        const double scale = settings ? quality_scale(settings->graphics_quality) : 1.0;
        std::lock_guard guard(s.lock);
        s.scale = scale;
        return scale;
    }
    std::lock_guard guard(s.lock);
    return s.scale;
}

std::array<double, 2> PitchModels::ranges_of(std::string_view name) {
    const std::array<double, 2>& base = name.substr(0, 6) == "skate_" ? SKATE_RANGES : RANGES;
    const double k = distance_scale();
    return {base[0] * k, base[1] * k};
}

// The rotation is built from dir, whose length does not matter: (3, 4) gives the x axis (0.6, 0,
// 0.8). A zero dir falls back to the world's x axis instead of dividing by zero. The z axis is
// horizontal and at right angles to x, and scale applies along the model's own axes.
glm::mat4 PitchModels::place(glm::dvec2 p, double y, glm::dvec2 dir, glm::dvec3 scale) {
    const double len = glm::length(dir);
    const glm::dvec3 x = len > 0.0 ? glm::dvec3(dir.x, 0.0, dir.y) / len : glm::dvec3(1.0, 0.0, 0.0);
    const glm::dvec3 up{0.0, 1.0, 0.0};
    const glm::dvec3 z = glm::cross(x, up);
    glm::dmat4 m(1.0);
    m[0] = glm::dvec4(x * scale.x, 0.0);
    m[1] = glm::dvec4(up * scale.y, 0.0);
    m[2] = glm::dvec4(z * scale.z, 0.0);
    m[3] = glm::dvec4(p.x, y, p.y, 1.0);
    return glm::mat4(m);
}

// The x axis carries the whole step from a to b, slope included, while y stays vertical with
// length 1, so the model is sheared rather than tilted. From (0, 0) at height 1 to (4, 0) at
// height 3 with unit 2, x becomes (2, 1, 0), and the model point x = 2 lands at (4, 3, 0). When a
// and b share a plan position, z takes a fixed direction, as there is none to derive it from.
glm::mat4 PitchModels::span(glm::dvec2 a, double ha, glm::dvec2 b, double hb, double unit) {
    const glm::dvec2 d = b - a;
    const glm::dvec3 up{0.0, 1.0, 0.0};
    const glm::dvec3 x = glm::dvec3(d.x, hb - ha, d.y) / (unit != 0.0 ? unit : 1.0);
    const double flat = glm::length(d);
    const glm::dvec3 z = flat > 0.0 ? glm::cross(glm::dvec3(d.x, 0.0, d.y) / flat, up) : glm::dvec3(0.0, 0.0, 1.0);
    glm::dmat4 m(1.0);
    m[0] = glm::dvec4(x, 0.0);
    m[1] = glm::dvec4(up, 0.0);
    m[2] = glm::dvec4(z, 0.0);
    m[3] = glm::dvec4(a.x, ha, a.y, 1.0);
    return glm::mat4(m);
}

void PitchModels::clear() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.cache.clear();
    s.queue.clear();
    s.listed = false;
    s.scale = 1.0;
}

}  // namespace game
