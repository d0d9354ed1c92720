/*
 * Prepares a live scene for driving scenarios. test_car() finds or creates one named car near the
 * player, and board() takes that car, moves the player beside it and presses interact until the
 * player drives or the wait runs out. Traffic can be switched off separately.
 */
#include "src/vehicles/drive_scenario_setup.h"

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player_character.h"
#include "src/rides/ride_router.h"
#include "src/systems/surface_height.h"
#include "src/traffic/road_traffic.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

engine::Node3D* player_of(engine::SceneTree& tree) {
    engine::Node3D* found = nullptr;
    tree.for_each_in_group<engine::Node3D>(PlayerCharacter::GROUP, [&](engine::Node3D& n) {
        // The first match is kept; the walk still visits the rest of the group.
        if (!found && dynamic_cast<PlayerCharacter*>(&n)) found = &n;
    });
    return found;
}

}  // namespace

engine::Task<engine::ObjectRef<VehicleBase>> DriveScenarioSetup::test_car(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    // A car left by an earlier call is returned where it stands, without being moved, so repeated
    // calls share one car.
    if (auto* existing = dynamic_cast<VehicleBase*>(tree.root()->find_child(TEST_CAR, true))) co_return existing;
    engine::Node3D* player = player_of(tree);
    engine::Node* scene = tree.current_scene();
    if (!player || !scene) co_return {};
    const glm::vec3 p = player->global_position();
    glm::dvec2 at(p.x, p.z);
    // This heading is kept when there is no road graph, no edge within reach, or an edge direction
    // of zero length.
    glm::dvec2 dir(0.0, -1.0);
    if (const std::shared_ptr<const RoadGraph> graph = RideRouter::graph_in(tree)) {
        const RideRouter router(graph);
        if (const std::optional<EdgeHit> hit = router.nearest_edge(glm::vec2(at), static_cast<float>(SEARCH))) {
            const glm::dvec2 d = glm::dvec2(graph->e_direction(hit->edge, hit->s));
            dir = glm::length(d) > 0.0 ? glm::normalize(d) : dir;
            // The vector (-dir.y, dir.x) points to the right of the heading: for (0, -1) it is (1,
            // 0). A half width of 4 m puts the car 2 m from the hit point.
            at = glm::dvec2(hit->point) + glm::dvec2(-dir.y, dir.x) * (graph->e_half_width(hit->edge) / 2.0);
        }
    } else {
        at.x += 6.0;
    }
    std::unique_ptr<VehicleBase> made = VehicleFactory::create(KIND);
    if (!made) co_return {};
    // The name must be set, since the search at the top finds the car by it on the next call.
    made->set_name(TEST_CAR);
    engine::Node* parent = scene->find_child("VehicleSpawner");
    auto* car = static_cast<VehicleBase*>((parent ? parent : scene)->add_child(std::move(made)));
    put_down(*car, at, dir, 0.6);
    // The spawn point is read back from the car, so this has to follow put_down().
    car->set_spawn(car->global_position(), std::atan2(dir.x, dir.y));
    co_return car;
}

engine::Task<bool> DriveScenarioSetup::board(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car) {
    engine::ObjectRef<engine::Node3D> player(player_of(*r.tree()));
    if (!car || !player) co_return r._check(false, "le joueur est au volant");
    const engine::Transform3D& t = car->global_transform();
    // Normalizing the side axis keeps the offset at BOARD_SIDE whatever the car's scale; the
    // player starts 1 m above the car's origin.
    const glm::vec3 beside = t.origin + glm::normalize(t.basis[0]) * static_cast<float>(BOARD_SIDE) + glm::vec3(0.0f, 1.0f, 0.0f);
    dynamic_cast<PlayerCharacter*>(player.get())->place_at(glm::dvec3(beside), t.yaw());
    co_await r._wait_sim(0.5);
    r._press_interact();
    const bool driving = co_await r._wait_until(
        [player] {
            const auto* p = player ? dynamic_cast<const PlayerCharacter*>(player.get()) : nullptr;
            return p && p->is_driving();
        },
        BOARD_WAIT);
    co_return r._check(driving, "le joueur est au volant");
}

void DriveScenarioSetup::traffic_off(engine::SceneTree& tree) {
    if (auto traffic = tree.service<RoadTraffic>(RoadTraffic::NODE_NAME)) traffic->set_enabled(false);
}

void DriveScenarioSetup::put_down(VehicleBase& car, glm::dvec2 xz, glm::dvec2 dir, double lift) {
    const double y = SurfaceHeight::at(xz) + lift;
    // A yaw of 0 faces +z, hence atan2(x, z): the direction (0, -1) gives half a turn.
    car.place_at(glm::dvec3(xz.x, y, xz.y), std::atan2(dir.x, dir.y));
}

}  // namespace game
