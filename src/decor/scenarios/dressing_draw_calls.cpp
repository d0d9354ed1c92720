/*
 * Finds what street furniture and trees cost by counting a frame's draw calls, hiding one group,
 * counting again and subtracting. Each view first goes through a chain of waits, for the area, the
 * settling, the baked meshes and the map, because a scene that still changes would spoil the
 * differences. Then the world is paused, and the counts of the full frame serve as the base for
 * every subtraction. The trees are measured in two ways: from the renderer's own record for each
 * tile, which is judged, and by hiding them, which is only reported.
 */
#include "src/decor/scenarios/dressing_draw_calls.h"

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/dressing_layers.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/furniture_bake.h"
#include "src/essais/capture_director.h"
#include "src/essais/scenario_launcher.h"
#include "src/systems/quay_ladder_group.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/terrain_manager.h"
#include "src/world/viewpoints_data.h"

namespace game {
namespace {

struct Calls {
    int view = 0;
    int shadows = 0;
};

// Of the six counts, the first is taken as the view's and the fourth as the shadows'; the other
// four are dropped.
Calls calls_of(const std::array<int, 6>& c) { return {c[0], c[3]}; }

// A missing or non-numeric key reads as 0, so a viewpoint without "alt" puts the camera at the
// standing height itself.
double number(const engine::io::Json& vp, const char* key) {
    const auto it = vp.find(key);
    return it != vp.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The camera of a viewpoint as the capture director places it.
engine::Transform3D view_of(const engine::io::Json& vp, glm::dvec2 xz) {
    const double ground = CaptureDirector::standing_height(TerrainManager::get_height_at({xz.x, 0.0, xz.y}), vp);
    const glm::vec3 e = CaptureDirector::camera_rotation(number(vp, "yaw"), number(vp, "pitch"));
    engine::Transform3D t;
    t.origin = glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + number(vp, "alt")), static_cast<float>(xz.y));
    // The pitch about X is applied first and the yaw about Y second, which keeps the horizon
    // level; the other order would tilt the view.
    t.basis = glm::mat3(glm::rotate(glm::mat4(1.0F), e.y, {0, 1, 0}) * glm::rotate(glm::mat4(1.0F), e.x, {1, 0, 0}));
    return t;
}

// The tiles' children of that name, shown or hidden.
void show_all(engine::map::MapStreamer& map, const char* child, bool shown) {
    for (engine::map::TileNode* tile : map.tiles()) {
        // A tile without that child is passed over, since the cast of a null pointer gives null.
        if (auto* n = dynamic_cast<engine::Node3D*>(tile->find_child(child))) n->set_visible(shown);
    }
}

// The standing tiles near enough the camera at `eye` to be baked whose baked meshes do not
// stand yet.
int bakes_pending(engine::map::MapStreamer& map, glm::vec3 eye) {
    int pending = 0;
    for (engine::map::TileNode* tile : map.tiles()) {
        engine::Node* furniture = tile->find_child(engine::map::FURNITURE_NODE);
        const auto* bake = furniture != nullptr ? dynamic_cast<const FurnitureBake*>(furniture->find_child(FurnitureBake::NAME)) : nullptr;
        // A tile without furniture or without a bake node is not pending, and neither is one too
        // far from the eye to need its bake; otherwise the wait could never end.
        if (bake != nullptr && bake->needed_at(eye) && !bake->landed()) ++pending;
    }
    return pending;
}

// Whether a tile holds any tree node.
bool has_trees(engine::map::TileNode& tile) {
    // A "Trees" node may stand empty, so its children are looked at as well.
    const engine::Node* n = tile.find_child(engine::map::TREES_NODE);
    return n != nullptr && n->child_count() > 0;
}

}  // namespace

engine::Task<void> DressingDrawCalls::run(ScenarioLauncher& r) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // Without a GL renderer there are no draw calls to count; the run reports that and ends
    // without a failed check.
    if (!rs || !rs->is_gl()) {
        engine::log::report("appels_mobilier : mesure avec rendu seulement (SDL_VIDEODRIVER=offscreen), rien à faire sans affichage");
        co_return;
    }
    engine::SceneTree& tree = *r.tree();
    engine::render::CameraSettings settings;
    settings.far = 2000.0F;
    const engine::ObjectRef<engine::Camera3D> camera(tree.root()->emplace_child<engine::Camera3D>("CameraAppels", settings));
    const std::string quality = FurnitureQuality::preset();
    for (const std::string_view id : VIEWS) {
        const engine::io::Json* vp = ViewpointsData::find(id);
        // Unlike a view that breaks a limit, an unknown viewpoint ends the whole run.
        if (!r._check(vp != nullptr, engine::format("point de vue %.*s", static_cast<int>(id.size()), id.data()))) co_return;
        const glm::dvec2 xz = TerrainManager::gps_to_world(number(*vp, "lon"), number(*vp, "lat"));
        const bool built = co_await r._wait_area(xz, AREA, std::string(id));
        if (!built || !camera) co_return;
        engine::render::CameraSettings s = camera->settings();
        const auto fov = vp->find("fov");
        if (fov != vp->end() && fov->is_number()) s.fov = fov->get<float>();
        camera->set_settings(s);
        camera->set_global_transform(view_of(*vp, xz));
        camera->make_current();
        co_await r._wait_sim(SETTLE);
        engine::map::MapStreamer* map = r._map();
        if (!r._check(map != nullptr, "carte")) co_return;
        const glm::vec3 eye = camera->global_position();
        // The pending bakes are counted again every half second, at most 20 times for a BAKE_WAIT
        // of 10 s, and the wait ends as soon as none is left. The check after it tells landed
        // bakes from a wait that ran out.
        for (double waited = 0.0; bakes_pending(*map, eye) > 0 && waited < BAKE_WAIT; waited += 0.5) co_await r._wait_sim(0.5);
        if (!r._check(bakes_pending(*map, eye) == 0, engine::format("%.*s : mobilier lointain et lampadaires cuits", static_cast<int>(id.size()), id.data()))) co_return;
        // The three frames counted differ only by what is hidden: the map has stopped changing
        // and the world stands still (no car nor walker moves between them).
        (void)co_await r._wait_until([&r] { return r._map_settled(); }, MAP_WAIT);
        // The earlier pause state is kept to be put back after the last count. No exit lies
        // between the two, so an early return added there would have to restore it.
        const bool was_paused = tree.is_paused();
        tree.set_pause(true);
        // Everything must be visible for this count, as all later differences are taken from it.
        const Calls all = calls_of(co_await r._frame_counts());
        // What each tile's own tree sets drew in that frame (view, cascades, spots), read from
        // the renderer's draw items: hiding a tile also takes away the shadows that other casters
        // threw only on its trees, which the difference below counts against it.
        int own_most = 0, own_tiles = 0, own_calls = 0;
        for (engine::map::TileNode* tile : map->tiles()) {
            const engine::Node* trees = tile->find_child(engine::map::TREES_NODE);
            if (trees == nullptr) continue;
            std::vector<engine::render::InstanceId> ids;
            for (const std::unique_ptr<engine::Node>& n : trees->get_children())
                if (const auto* g = dynamic_cast<const QuayLadderGroup*>(n.get())) ids.push_back(g->instance_id_in_renderer());
            // The renderer is asked about the full frame, so this loop must stay ahead of the
            // first hiding, which would have another frame drawn.
            const auto c = static_cast<int>(rs->main_draw_calls_of(ids));
            // Tiles that drew nothing stay out of the count and so do not pull the mean down.
            if (c <= 0) continue;
            ++own_tiles;
            own_calls += c;
            own_most = std::max(own_most, c);
        }
        show_all(*map, engine::map::FURNITURE_NODE, false);
        const Calls no_furniture = calls_of(co_await r._frame_counts());
        // The furniture comes back before the trees go, so that each difference holds one group
        // only.
        show_all(*map, engine::map::FURNITURE_NODE, true);
        show_all(*map, engine::map::TREES_NODE, false);
        const Calls no_trees = calls_of(co_await r._frame_counts());
        show_all(*map, engine::map::TREES_NODE, true);
        // Each tile's own trees: that tile's "Trees" hidden alone, for the tiles whose far
        // trees may show (farther ones draw their impostors alone, one call).
        int tile_most = 0, tiles_drawing = 0, tile_calls = 0;
        const glm::dvec2 eye_ground(camera->global_transform().origin.x, camera->global_transform().origin.z);
        for (engine::map::TileNode* tile : map->tiles()) {
            if (!has_trees(*tile)) continue;
            const glm::vec3 corner = tile->global_transform().origin;
            const double half = 0.5 * engine::map::MapStreamer::tile_size();
            // A tile's origin is its corner, so half a side is added on both axes to reach its
            // centre. With 500 m tiles, a corner at (0, 0) has its centre at (250, 250), 354 m
            // from an eye above the corner, and is counted.
            if (glm::length(glm::dvec2(corner.x + half, corner.z + half) - eye_ground) > TILE_REACH) continue;
            auto* n = dynamic_cast<engine::Node3D*>(tile->find_child(engine::map::TREES_NODE));
            if (n == nullptr) continue;
            // Each tile within reach costs one more frame count, and its trees are shown again
            // before the next tile is tried, so only one tile's trees are missing at a time.
            n->set_visible(false);
            const Calls without = calls_of(co_await r._frame_counts());
            n->set_visible(true);
            // A full frame of 100 view and 80 shadow calls against 96 and 75 without this tile's
            // trees gives 180 - 171 = 9.
            const int c = all.view + all.shadows - without.view - without.shadows;
            if (c <= 0) continue;
            ++tiles_drawing;
            tile_calls += c;
            tile_most = std::max(tile_most, c);
        }
        tree.set_pause(was_paused);
        // If the view falls from 900 to 885 calls and the shadows from 400 to 392, the furniture
        // costs 15 + 8 = 23, within the limit of 25.
        const int fv = all.view - no_furniture.view, fs = all.shadows - no_furniture.shadows;
        const int tv = all.view - no_trees.view, ts = all.shadows - no_trees.shadows;
        engine::log::report(engine::format("APPELS_MOBILIER %.*s : mobilier %d (vue %d, ombres %d), arbres %d (vue %d, ombres %d), arbres par tuile %d au plus (%d tuiles, %.1f en moyenne), propres à la tuile %d au plus (%d tuiles, %.1f en moyenne), total %d, qualité %s",
                                           static_cast<int>(id.size()), id.data(), fv + fs, fv, fs, tv + ts, tv, ts,
                                           tile_most, tiles_drawing, tiles_drawing > 0 ? static_cast<double>(tile_calls) / tiles_drawing : 0.0,
                                           own_most, own_tiles, own_tiles > 0 ? static_cast<double>(own_calls) / own_tiles : 0.0,
                                           all.view + all.shadows, quality.empty() ? "?" : quality.c_str()));
        // An empty frame would make every difference 0 and pass both limits below, so it has to
        // fail on its own.
        r._check(all.view > 0, engine::format("%.*s dessinée", static_cast<int>(id.size()), id.data()));
        // The limit is put on own_most, not tile_most, because the latter also holds shadows that
        // other casters throw on the tile's trees.
        r._check(own_most <= TREE_TILE_MAX, engine::format("%.*s : %d appels de dessin pour les arbres d'une tuile (%d au plus)",
                                                           static_cast<int>(id.size()), id.data(), own_most, TREE_TILE_MAX));
        r._check(fv + fs <= FURNITURE_MAX, engine::format("%.*s : %d appels de dessin pour le mobilier (%d au plus)",
                                                          static_cast<int>(id.size()), id.data(), fv + fs, FURNITURE_MAX));
    }
    if (camera) camera->queue_free();
}

}  // namespace game
