#include "src/essais/scenario_table.h"

#include <map>

#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/water_scenario.h"
#include "src/player/scenarios/car_theft_scenario.h"
#include "src/player/scenarios/flipped_exit_scenario.h"
#include "src/player/scenarios/player_walk_scenario.h"
#include "src/player/scenarios/swim_scenario.h"
#include "src/player/scenarios/urgences_scenario.h"
#include "src/traffic/scenarios/traffic_scenario.h"
#include "src/vehicles/scenarios/car_gallery_scenario.h"
#include "src/vehicles/scenarios/drive_bench_scenario.h"
#include "src/vehicles/scenarios/drive_bridge_scenario.h"
#include "src/vehicles/scenarios/drive_car_scenario.h"
#include "src/vehicles/scenarios/drive_giratoire_scenario.h"
#include "src/vehicles/scenarios/drive_underpass_scenario.h"
#include "src/vehicles/scenarios/headlights_scenario.h"
#include "src/vehicles/scenarios/premier_vehicule_scenario.h"

namespace game {

namespace {

using Table = std::map<std::string, ScenarioFunction, std::less<>>;

// The game's scenarios, by name. Each area adds its own line as its scenario lands.
Table make_table() {
    Table t;
    t[DriveBenchScenario::NAME] = DriveBenchScenario::run;
    t["player_walk"] = PlayerWalkScenario::run;
    t["eau_perf"] = WaterScenario::run;
    t[TrafficScenario::NAME] = TrafficScenario::run;
    t[FlippedExitScenario::NAME] = FlippedExitScenario::run;
    t[DriveCarScenario::NAME] = DriveCarScenario::run;
    t["swim"] = SwimScenario::run;
    t[PremierVehiculeScenario::NAME] = PremierVehiculeScenario::run;
    t[UrgencesScenario::NAME] = UrgencesScenario::run;
    t[HeadlightsScenario::NAME] = HeadlightsScenario::run;
    t[CarGalleryScenario::NAME] = CarGalleryScenario::run;
    t[CarTheftScenario::NAME] = CarTheftScenario::run;
    t[DriveBridgeScenario::NAME] = DriveBridgeScenario::run;
    t[DriveGiratoireScenario::NAME] = DriveGiratoireScenario::run;
    t[DriveUnderpassScenario::NAME] = DriveUnderpassScenario::run;
    return t;
}

Table& table() {
    static Table t = make_table();
    return t;
}

}  // namespace

engine::Task<bool> ScenarioTable::run(ScenarioLauncher& runner, std::string name) {
    const auto it = table().find(name);
    if (it == table().end()) co_return false;
    // Copied: a scenario may run while the table changes under it in tests.
    const ScenarioFunction fn = it->second;
    co_await fn(runner);
    co_return true;
}

bool ScenarioTable::has(std::string_view name) { return table().find(name) != table().end(); }

void ScenarioTable::add_for_tests(std::string name, ScenarioFunction fn) { table()[std::move(name)] = std::move(fn); }

void ScenarioTable::remove_for_tests(std::string_view name) {
    if (auto it = table().find(name); it != table().end()) table().erase(it);
}

}  // namespace game
