/*
 * Prepares the world for driving scenarios by delegating the car and the boarding to VoitureEssai,
 * switching traffic through its service, and placing cars by ground height. The car travels
 * between these steps as an ObjectRef, so a caller can test whether it still exists after a wait.
 */
#include "src/vehicles/scenarios/drive_scenario_setup.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/player/player.h"
#include "src/systems/surface_height.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

engine::Task<engine::ObjectRef<VehicleBase>> DriveScenarioSetup::test_car(ScenarioLauncher& r) {
    VehicleBase* car = co_await VoitureEssai::citadine(*r.tree());
    co_return engine::ObjectRef<VehicleBase>(car);
}

engine::Task<bool> DriveScenarioSetup::board(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car) {
    const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    co_return co_await VoitureEssai::monter(r, player, car);
}

void DriveScenarioSetup::traffic_off(engine::SceneTree& tree) {
    // Does nothing when no traffic service is registered, and nothing here switches traffic on
    // again.
    if (auto traffic = tree.service<RoadTraffic>(RoadTraffic::NODE_NAME)) traffic->set_enabled(false);
}

void DriveScenarioSetup::put_down(VehicleBase& car, glm::dvec2 xz, glm::dvec2 dir, double lift) {
    const double y = SurfaceHeight::at(xz) + lift;
    // The second component of xz and dir is the world's z. The length of dir does not matter: (0,
    // 1) gives yaw 0 and (5, 0) a quarter turn toward +x.
    car.place_at(glm::dvec3(xz.x, y, xz.y), std::atan2(dir.x, dir.y));
}

}  // namespace game
