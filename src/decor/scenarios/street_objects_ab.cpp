/*
 * Switches one scene node on and off for a frame-cost measure while the camera stands at five
 * fixed views. Each public coroutine looks up its own node in the launcher's tree and passes it,
 * with its table of views, to one shared coroutine. That one checks the node, turns the table into
 * camera transforms, wraps the node in a toggle and awaits the measure.
 */
#include "src/decor/scenarios/street_objects_ab.h"

#include <functional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/decor/artworks.h"
#include "src/decor/public_signs.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/water_scenario.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

// A row's height counts from the terrain, so the eye's y is the ground height at the converted
// point plus that height: 1.7 over ground at 10 gives 11.7.
std::vector<AbView> views_of(const std::array<ViewRow, 5>& rows) {
    std::vector<AbView> out;
    for (const ViewRow& row : rows) {
        const glm::dvec2 xz = TerrainManager::gps_to_world(row.lon, row.lat);
        const double ground = TerrainManager::get_height_at({xz.x, 0.0, xz.y});
        const glm::vec3 eye(static_cast<float>(xz.x), static_cast<float>(ground + row.height), static_cast<float>(xz.y));
        out.push_back({std::string(row.id), WaterScenario::view_transform(eye, row.yaw, row.pitch)});
    }
    return out;
}

// Shows or hides `node` for the measure; found once, and left alone once freed.
engine::Task<void> measure_node(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport,
                                engine::Node3D* node, const std::array<ViewRow, 5>& rows, const char* label) {
    // A null node ends the coroutine here, before any view is computed.
    if (!r._check(node != nullptr, engine::format("%s : nœud à basculer trouvé", label))) co_return;
    engine::ObjectRef<engine::Node3D> ref(node);
    const std::function<void(bool)> toggle = [ref](bool on) {
        if (engine::Node3D* n = ref.get()) n->set_visible(on);
    };
    co_await AbMeasure::measure(r, camera, viewport, views_of(rows), label, toggle);
}

}  // namespace

engine::Node3D* StreetObjectsAb::signs_node(engine::SceneTree& tree) { return tree.first_in_group<engine::Node3D>(PublicSigns::GROUP); }

engine::Node3D* StreetObjectsAb::artworks_node(engine::SceneTree& tree) {
    // The cast gives null both when no node has the name and when the one found is not a Node3D.
    return dynamic_cast<engine::Node3D*>(tree.root()->find_child(Artworks::NAME, true));
}

engine::Task<void> StreetObjectsAb::perf_ab_signs(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport) {
    // A launcher without a tree gives a null node, which measure_node turns down.
    engine::Node3D* node = r.tree() ? signs_node(*r.tree()) : nullptr;
    co_await measure_node(r, camera, viewport, node, SIGNS_VIEWS, SIGNS_NAME);
}

engine::Task<void> StreetObjectsAb::perf_ab_artworks(ScenarioLauncher& r, engine::Camera3D& camera,
                                                     engine::render::ViewportId viewport) {
    engine::Node3D* node = r.tree() ? artworks_node(*r.tree()) : nullptr;
    co_await measure_node(r, camera, viewport, node, ARTWORKS_VIEWS, ARTWORKS_NAME);
}

}  // namespace game
