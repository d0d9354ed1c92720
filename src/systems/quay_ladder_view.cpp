/*
 * Draws the computed ladders: on its first entry into the tree the view hands the water to
 * QuayLadders, takes the ladder list and turns it into child groups, one per occupied cell and
 * mesh level. A ladder's place is split between the cell centre, held by the child, and an offset,
 * held by the instance, so the two must change together. Meshes and material sit in one cache
 * shared by the whole process. Once built, the children follow a later change of the ladder map
 * only through a new call to build().
 */
#include "src/systems/quay_ladder_view.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <utility>

#include <glm/glm.hpp>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/quay_ladder_group.h"
#include "src/systems/water_zones.h"

namespace game {
namespace {

constexpr const char* CLASS = "QuayLadderView";
constexpr std::array<const char*, 3> LEVEL_NODES{"LOD0", "LOD1", "LOD2"};

// The material belongs to the renderer that made it, so server is kept beside it as its key; the
// meshes have no such key.
struct Cache {
    std::vector<std::shared_ptr<engine::Mesh>> meshes;
    engine::render::RenderServer* server = nullptr;  // the renderer of the material
    engine::render::MaterialId material;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Steel that darkens where the water and the tide reach (up to 0.4 m above the surface).
engine::render::ShaderCode ladder_code() {
    engine::render::ShaderCode code;
    // The model's origin stands at the quay top and custom.x is level minus top. A top at 5 m over
    // water at 2 m gives -3, so vertices below -2.6 get 1 and take the wet look.
    code.vertex = "COLOR = vec4(VERTEX.y < INSTANCE_CUSTOM.x + 0.4 ? 1.0 : 0.0);\n";
    code.fragment =
        "vec3 steel = vec3(0.33, 0.34, 0.35);\n"
        "vec3 wet = vec3(0.12, 0.14, 0.1);\n"
        "ALBEDO = mix(steel, wet, COLOR.r);\n"
        "ROUGHNESS = mix(0.45, 0.25, COLOR.r);\n"
        "METALLIC = 0.6;\n";
    return code;
}

std::vector<std::shared_ptr<engine::Mesh>> load_meshes() {
    std::vector<std::shared_ptr<engine::Mesh>> out;
    const auto path = engine::os::Folders::data_path(QuayLadderView::MODEL);
    if (!path || !std::filesystem::exists(*path)) {
        engine::log::warning(CLASS, engine::format("modèle absent (%.*s)", static_cast<int>(QuayLadderView::MODEL.size()),
                                                   QuayLadderView::MODEL.data()));
        return out;
    }
    std::string error;
    const std::shared_ptr<engine::assets::ModelScene> scene = engine::assets::ModelLoader::load_now(QuayLadderView::MODEL, &error);
    if (!scene) {
        engine::log::warning(CLASS, "modèle illisible : " + error);
        return out;
    }
    // The instantiated scene is destroyed on return; the meshes outlive it because out shares
    // their ownership.
    const std::unique_ptr<engine::Node3D> model = scene->instantiate();
    for (const char* name : LEVEL_NODES) {
        const auto* node = dynamic_cast<const engine::MeshInstance3D*>(model->find_child(name, true));
        if (node && node->mesh()) out.push_back(node->mesh());
    }
    return out;
}

}  // namespace

QuayLadderView::QuayLadderView() : Node3D(std::string(NODE_NAME)) {}

QuayLadderView* QuayLadderView::ensure(engine::SceneTree& tree) {
    if (auto* view = tree.first_in_group<QuayLadderView>(GROUP)) return view;
    engine::Node* scene = tree.current_scene();
    if (!scene) return nullptr;
    return scene->emplace_child<QuayLadderView>();
}

void QuayLadderView::_enter_tree() {
    Node3D::_enter_tree();
    // Joining the group comes before the built_ test, so a view that re-enters the tree can be
    // found by ensure() again without being built twice.
    add_to_group(GROUP);
    if (built_) return;
    built_ = true;
    // The water must be handed over before all(), which computes from the water held at that
    // moment and keeps the result.
    if (const WaterZones* zones = WaterZones::find(*tree())) QuayLadders::use_water(zones->shared_map());
    build(QuayLadders::all().ladders);
}

engine::Transform3D QuayLadderView::ladder_transform(const QuayAccess& ladder) {
    glm::dvec3 z(ladder.normal.x, 0.0, ladder.normal.z);
    const double len = glm::length(z);
    // A normal without horizontal length falls back to +z instead of dividing by zero. With z
    // horizontal and of unit length, the basis is right-handed: a normal of (1, 0, 0) gives x =
    // (0, 0, -1).
    z = len > 1e-9 ? z / len : glm::dvec3(0.0, 0.0, 1.0);
    const glm::dvec3 y(0.0, 1.0, 0.0);
    const glm::dvec3 x = glm::normalize(glm::cross(y, z));
    engine::Transform3D t;
    t.basis = glm::mat3(glm::vec3(x), glm::vec3(y), glm::vec3(z));
    t.origin = glm::vec3(ladder.point);
    return t;
}

const std::vector<std::shared_ptr<engine::Mesh>>& QuayLadderView::meshes() {
    Cache& c = cache();
    // A missing model is looked for again at the next call.
    if (c.meshes.empty()) c.meshes = load_meshes();
    return c.meshes;
}

engine::render::MaterialId QuayLadderView::material() {
    Cache& c = cache();
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (!server) return {};
    if (c.server != server || !c.material.is_valid()) {
        c.server = server;
        c.material = server->material_create_custom(server->shader_create(ladder_code()));
    }
    return c.material;
}

// A reference obtained from meshes() stays bound to the cache and sees an empty list after this.
void QuayLadderView::clear_cache() { cache() = Cache{}; }

void QuayLadderView::build(std::span<const QuayAccess> ladders) {
    while (child_count() > 0) remove_child(child(child_count() - 1));
    const std::vector<std::shared_ptr<engine::Mesh>>& levels = meshes();
    // The old children are already gone here, so without a model the view stays empty until
    // another build().
    if (levels.empty()) return;
    std::map<std::pair<int, int>, std::vector<const QuayAccess*>> cells;
    for (const QuayAccess& l : ladders) {
        // floor rather than a plain cast keeps cells equal on both sides of zero: x = -5 gives -1,
        // where a cast would give 0 and join it to x = 5. The pointers refer to the caller's span
        // and serve within this call alone.
        cells[{static_cast<int>(std::floor(l.point.x / CELL)), static_cast<int>(std::floor(l.point.z / CELL))}].push_back(&l);
    }
    const engine::render::MaterialId shared = material();
    for (const auto& [cell, members] : cells) {
        const glm::dvec3 centre((cell.first + 0.5) * CELL, members.front()->point.y, (cell.second + 0.5) * CELL);
        std::vector<LadderInstance> instances;
        instances.reserve(members.size());
        for (const QuayAccess* l : members) {
            engine::Transform3D t = ladder_transform(*l);
            // Subtracting in double before the cast keeps the offset precise far from the world
            // origin: x = 12345.25 lies in cell 154, centre 12360, and leaves -14.75.
            t.origin = glm::vec3(l->point - centre);
            instances.push_back({t.to_mat4(), glm::vec4(static_cast<float>(l->level - l->top), 0.0f, 0.0f, 0.0f)});
        }
        for (size_t level = 0; level < levels.size() && level < LOD_FROM.size(); ++level) {
            LadderGroupSettings settings;
            settings.mesh = levels[level];
            settings.material = shared;
            // A level ends where the next begins: 0 to 28, 28 to 90, then 90 to VISIBLE because no
            // entry follows the third.
            const double end = level + 1 < LOD_FROM.size() ? LOD_FROM[level + 1] : VISIBLE;
            settings.range = {static_cast<float>(LOD_FROM[level]), static_cast<float>(end), static_cast<float>(RANGE_MARGIN),
                              static_cast<float>(RANGE_MARGIN)};
            settings.shadows = level == 0 ? engine::render::ShadowCasting::on : engine::render::ShadowCasting::off;
            // instances is not moved, as the next level needs the same list; settings is rebuilt
            // for each level.
            auto* group = emplace_child<QuayLadderGroup>(engine::format("Echelles_%d_%d_LOD%d", cell.first, cell.second,
                                                                         static_cast<int>(level)),
                                                         std::move(settings), instances);
            group->set_position(glm::vec3(centre));
        }
    }
}

}  // namespace game
