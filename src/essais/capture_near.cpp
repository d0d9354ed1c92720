/*
 * Finds an object of a requested kind near a point and frames it with the capture camera, and
 * takes an extra shot with chosen nodes hidden. place() reads the viewpoint record, gets the
 * object from target(), which picks the nearest of candidates(), and applies the transform
 * computed by camera_near(). capture_without() is independent of that path: it is a coroutine that
 * pauses the tree, hides nodes, waits for fresh frames, saves the image and then puts visibility
 * and pause back.
 */
#include "src/essais/capture_near.h"

#include <cmath>
#include <numbers>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/systems/quay_ladder_group.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/surface_height.h"
#include "src/traffic/parked_cars.h"

using engine::io::Json;

namespace game {

namespace {

// Street furniture: instanced nodes per model and level of detail under each tile's
// "StreetFurniture"; each drawn instance is a candidate, a plain node its own place.
void collect_furniture(const engine::Node& node, std::string_view prefix, std::vector<glm::vec3>& out) {
    for (const auto& child : node.get_children()) {
        const std::string& name = child->name();
        // Only the first level of detail is taken, so that one item is not listed once per level:
        // with prefix "bench", "bench_a_lod0" counts and "bench_a_lod1" does not.
        if (name.starts_with(prefix) && name.ends_with("_lod0")) {
            if (const auto* group = dynamic_cast<const QuayLadderGroup*>(child.get())) {
                const glm::mat4 m = group->global_transform().to_mat4();
                for (const LadderInstance& i : group->instances()) out.emplace_back(m * i.transform[3]);
            } else if (const auto* n3 = dynamic_cast<const engine::Node3D*>(child.get())) {
                out.push_back(n3->global_position());
            }
        }
        // The walk goes below matching nodes too, so nested models are found at any depth.
        collect_furniture(*child, prefix, out);
    }
}

void collect_named(engine::Node& node, std::string_view name, std::vector<engine::Node3D*>& out) {
    for (const auto& child : node.get_children()) {
        if (child->name() == name) {
            // A node with the right name that is not a Node3D has no visibility to switch here; it
            // is passed over, but its children are still searched.
            if (auto* n3 = dynamic_cast<engine::Node3D*>(child.get())) out.push_back(n3);
        }
        collect_named(*child, name, out);
    }
}

}  // namespace

std::vector<glm::vec3> CaptureNear::candidates(engine::SceneTree& tree, std::string_view kind) {
    std::vector<glm::vec3> out;
    if (kind == "voiture") {
        // The parked-car layer's cars, in its order; none without the layer.
        if (const ParkedCars* parked = ParkedCars::current()) {
            for (const ParkedCar& car : parked->all_cars()) out.emplace_back(car.xform[3]);
        }
        return out;
    }
    if (kind == "passant") {
        const auto* spawner = dynamic_cast<const PedestrianPopulation*>(tree.registered(PedestrianPopulation::NODE_NAME));
        if (!spawner) return out;
        for (const engine::Node3D* npc : spawner->spawned_npcs()) {
            // Pedestrians that are hidden or outside the tree would give the camera a subject that
            // does not appear in the shot.
            if (npc && npc->is_inside_tree() && npc->is_visible_in_tree()) out.push_back(npc->global_position());
        }
        return out;
    }
    const engine::map::MapStreamer* map = MapNode::of(tree).get();
    if (!map) return out;
    for (const engine::map::TileNode* tile : map->tiles()) {
        // Every kind other than the two above is used as a name prefix for furniture models.
        if (const engine::Node* furniture = tile->find_child("StreetFurniture")) collect_furniture(*furniture, kind, out);
    }
    return out;
}

std::optional<glm::vec3> CaptureNear::nearest(const std::vector<glm::vec3>& points, glm::dvec2 xz) {
    std::optional<glm::vec3> best;
    // Distances are compared squared, which spares a square root per point. The start value of 60
    // * 60 = 3600 is also the search limit: a point exactly 60 m away fails the strict test below.
    double best_d2 = SEARCH * SEARCH;
    for (const glm::vec3& p : points) {
        const double dx = p.x - xz.x;
        // The second component of xz holds the world z coordinate.
        const double dz = p.z - xz.y;
        const double d2 = dx * dx + dz * dz;
        if (d2 < best_d2) {
            best_d2 = d2;
            best = p;
        }
    }
    return best;
}

std::optional<glm::vec3> CaptureNear::target(engine::SceneTree& tree, std::string_view kind, glm::dvec2 xz) {
    return nearest(candidates(tree, kind), xz);
}

engine::Transform3D CaptureNear::camera_near(glm::vec3 target, double distance, double yaw_deg,
                                             double (*surface_at)(double, double)) {
    const double heading = yaw_deg * std::numbers::pi / 180.0;
    // Heading 0 looks towards -z and 90 towards +x. With the target at the origin and a distance
    // of 4.5, yaw 0 puts the camera at z = 4.5 and yaw 90 puts it at x = -4.5.
    const glm::dvec2 dir(std::sin(heading), -std::cos(heading));
    const glm::dvec2 cam(target.x - dir.x * distance, target.z - dir.y * distance);
    const double eye = surface_at(cam.x, cam.y) + EYE;
    const double aim = surface_at(target.x, target.z) + AIM_HEIGHT;
    // On level ground the aim is 0.3 - 1.65 = -1.35 m from the eye, so at 4.5 m the pitch is about
    // -16.7 degrees, looking down.
    const double pitch = std::atan2(aim - eye, distance);
    engine::Transform3D t;
    t.origin = glm::vec3(static_cast<float>(cam.x), static_cast<float>(eye), static_cast<float>(cam.y));
    // Yaw about the vertical first, then the pitch about the camera's own x axis.
    const glm::mat3 yaw = engine::Transform3D::yaw_basis(static_cast<float>(-heading));
    const float c = static_cast<float>(std::cos(pitch));
    const float s = static_cast<float>(std::sin(pitch));
    // The three vectors are columns. A positive pitch turns the camera's forward axis, -z,
    // upwards.
    const glm::mat3 pitch_basis(glm::vec3(1, 0, 0), glm::vec3(0, c, s), glm::vec3(0, -s, c));
    t.basis = yaw * pitch_basis;
    return t;
}

bool CaptureNear::place(engine::SceneTree& tree, engine::Camera3D& camera, const Json& vp, glm::dvec2 xz) {
    const std::string kind = vp.value("pres_de", std::string());
    const std::optional<glm::vec3> found = target(tree, kind, xz);
    if (!found) {
        engine::log::report(engine::format("CaptureNear: aucun « %s » à moins de %d m", kind.c_str(), static_cast<int>(SEARCH)));
        return false;
    }
    const auto d_it = vp.find("distance");
    // A missing or non-numeric distance falls back to the default instead of failing the shot; yaw
    // does the same with 0.
    const double d = d_it != vp.end() && d_it->is_number() ? d_it->get<double>() : DISTANCE;
    const auto y_it = vp.find("yaw");
    const double yaw = y_it != vp.end() && y_it->is_number() ? y_it->get<double>() : 0.0;
    camera.set_global_transform(camera_near(*found, d, yaw, &SurfaceHeight::at));
    engine::log::report(engine::format("CaptureNear: %s à %.1f m ((%.1f, %.1f, %.1f))", kind.c_str(), d, found->x, found->y, found->z));
    return true;
}

// The name and the path are taken by value because the coroutine outlives the call that starts it.
// The tree is held by reference and must last until the task ends.
engine::Task<bool> CaptureNear::capture_without(engine::SceneTree& tree, std::string hidden, std::filesystem::path path) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || !rs->is_gl()) co_return false;
    const bool was_paused = tree.is_paused();
    tree.set_pause(true);
    std::vector<engine::Node3D*> named;
    collect_named(*tree.root(), hidden, named);
    // Frames pass before the nodes are shown again, so they are kept as references that can be
    // checked rather than as raw pointers.
    std::vector<engine::ObjectRef<engine::Node3D>> hidden_nodes;
    for (engine::Node3D* n : named) {
        if (!n->is_visible()) continue;  // shown again afterwards only what this shot hid
        n->set_visible(false);
        hidden_nodes.emplace_back(n);
    }
    const uint64_t first = rs->frames_drawn();
    // From a counter of 100 this waits until 102, so that the image read is not one drawn while
    // the nodes were still showing.
    co_await engine::until([rs, first] { return rs->frames_drawn() >= first + 2; });
    const bool written = rs->viewport_save_png(rs->main_viewport(), path);
    for (const auto& ref : hidden_nodes) {
        // Visibility is restored whether or not the file was written.
        if (engine::Node3D* n = ref.get()) n->set_visible(true);
    }
    // A game that was already paused before the shot stays paused.
    tree.set_pause(was_paused);
    co_return written;
}

}  // namespace game
