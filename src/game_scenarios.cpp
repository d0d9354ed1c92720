/*
 * Links scenario names to the functions that run them, so that a run can be chosen by name. One
 * function fills two registries: ScenarioTable, for scenarios started on their own, and AbMeasure,
 * for comparisons that are reached through a single scenario of the table. Nothing is run here, as
 * only functions and small lambdas are handed over. The lambdas adapt functions that need an
 * argument besides the launcher.
 */
#include "src/game_scenarios.h"

#include "src/bus/scenarios/bus_c4_scenario.h"
#include "src/bus/scenarios/bus_interior_ab.h"
#include "src/bus/scenarios/bus_scenario.h"
#include "src/decor/scenarios/bateaux_perf_scenario.h"
#include "src/decor/scenarios/street_objects_ab.h"
#include "src/decor/scenarios/dressing_draw_calls.h"
#include "src/essais/ab_measure.h"
#include "src/essais/scenario_table.h"
#include "src/essais/scenarios/water_scenario.h"
#include "src/missions/scenarios/mission_scenario.h"
#include "src/missions/scenarios/transit_wait_scenario.h"
#include "src/navibus/scenarios/navibus_perf_scenario.h"
#include "src/navibus/scenarios/navibus_scenario.h"
#include "src/npc/scenarios/npc_locomotion_scenario.h"
#include "src/npc/scenarios/npc_motion_scenario.h"
#include "src/npc/scenarios/npc_outfits_scenario.h"
#include "src/npc/scenarios/npc_parked_cars_scenario.h"
#include "src/npc/scenarios/npc_props_scenario.h"
#include "src/npc/scenarios/npc_rest_scenario.h"
#include "src/npc/scenarios/npc_walk_scenario.h"
#include "src/player/scenarios/car_theft_scenario.h"
#include "src/player/scenarios/flipped_exit_scenario.h"
#include "src/player/scenarios/camera_walls_scenario.h"
#include "src/player/scenarios/player_walk_scenario.h"
#include "src/player/scenarios/start_pose_scenario.h"
#include "src/player/scenarios/swim_scenario.h"
#include "src/player/scenarios/urgences_scenario.h"
#include "src/ui/scenarios/choix_profil_scenario.h"
#include "src/ui/scenarios/teleportations_scenario.h"
#include "src/temps/scenarios/frame_measure_scenario.h"
#include "src/temps/scenarios/rain_views_scenario.h"
#include "src/traffic/scenarios/beaulieu_scenario.h"
#include "src/traffic/scenarios/traffic_scenario.h"
#include "src/traffic/scenarios/tram_crossing_scenario.h"
#include "src/train/scenarios/ter_pont_rousseau_scenario.h"
#include "src/train/scenarios/train_fenetres_scenario.h"
#include "src/train/scenarios/train_ride_scenario.h"
#include "src/tram/scenarios/tram_attente_scenario.h"
#include "src/tram/scenarios/tram_blocage_scenario.h"
#include "src/tram/scenarios/tram_commerce_scenario.h"
#include "src/tram/scenarios/tram_girouette_scenario.h"
#include "src/tram/scenarios/tram_ride_scenario.h"
#include "src/tram/scenarios/tram_tablier_scenario.h"
#include "src/vehicles/scenarios/car_gallery_scenario.h"
#include "src/vehicles/scenarios/drive_bench_scenario.h"
#include "src/vehicles/scenarios/drive_bridge_scenario.h"
#include "src/vehicles/scenarios/drive_car_scenario.h"
#include "src/vehicles/scenarios/drive_giratoire_scenario.h"
#include "src/vehicles/scenarios/drive_underpass_scenario.h"
#include "src/ui/scenarios/gps_lieux_scenario.h"
#include "src/ui/scenarios/telephone_accueil_scenario.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/ui/phone_demo.h"
#include "src/ui/scenarios/minimap_scenario.h"
#include "src/ui/scenarios/roulivo_client_scenario.h"
#include "src/vehicles/scenarios/headlights_scenario.h"
#include "src/vehicles/scenarios/kerb_platform_scenario.h"
#include "src/vehicles/scenarios/kerbside_scenario.h"
#include "src/vehicles/scenarios/premier_vehicule_scenario.h"

namespace game {

// Has to run before any of these names is looked up. A new scenario needs its header included
// above and a line here; including the header alone registers nothing.
void add_game_scenarios() {
    // The phone demo stages its screens at the wheel of the scenarios' test car.
    PhoneDemo::test_car = &VoitureEssai::citadine;
    // The function is passed, not called. Its shape is that of WaterScenario::run: it takes the
    // launcher and gives back a task. Most names come from a constant of the scenario's class, so
    // a rename there is followed here without an edit.
    ScenarioTable::add(DriveBenchScenario::NAME, DriveBenchScenario::run);
    // Name written out in place: changing it here changes what has to be asked for.
    ScenarioTable::add("player_walk", PlayerWalkScenario::run);
    ScenarioTable::add(CameraWallsScenario::NAME, CameraWallsScenario::run);
    ScenarioTable::add(StartPoseScenario::NAME, StartPoseScenario::run);
    // WaterScenario has no name constant, so this text is what registers it. Its progress steps
    // and captures spell "eau_perf" on their own in water_scenario.cpp, and a rename has to reach
    // them too. The scenario reads its own options, such as "--eau-sans-ab", so one entry covers
    // all its variants.
    ScenarioTable::add("eau_perf", WaterScenario::run);
    ScenarioTable::add(BateauxPerfScenario::NAME, BateauxPerfScenario::run);
    ScenarioTable::add(TrafficScenario::NAME, TrafficScenario::run);
    ScenarioTable::add(FlippedExitScenario::NAME, FlippedExitScenario::run);
    ScenarioTable::add(DriveCarScenario::NAME, DriveCarScenario::run);
    // Another name written out in place, with an entry apart from the swim half of "eau_perf".
    ScenarioTable::add("swim", SwimScenario::run);
    ScenarioTable::add(PremierVehiculeScenario::NAME, PremierVehiculeScenario::run);
    ScenarioTable::add(UrgencesScenario::NAME, UrgencesScenario::run);
    ScenarioTable::add(TeleportationsScenario::NAME, TeleportationsScenario::run);
    ScenarioTable::add(ChoixProfilScenario::NAME, ChoixProfilScenario::run);
    ScenarioTable::add(HeadlightsScenario::NAME, HeadlightsScenario::run);
    ScenarioTable::add(MinimapScenario::NAME, MinimapScenario::run);
    ScenarioTable::add(GpsLieuxScenario::NAME, GpsLieuxScenario::run);
    ScenarioTable::add(TelephoneAccueilScenario::NAME, TelephoneAccueilScenario::run);
    ScenarioTable::add(RoulivoClientScenario::NAME, RoulivoClientScenario::run);
    ScenarioTable::add(CarGalleryScenario::NAME, CarGalleryScenario::run);
    ScenarioTable::add(CarTheftScenario::NAME, CarTheftScenario::run);
    ScenarioTable::add(DriveBridgeScenario::NAME, DriveBridgeScenario::run);
    ScenarioTable::add(DriveGiratoireScenario::NAME, DriveGiratoireScenario::run);
    ScenarioTable::add(DriveUnderpassScenario::NAME, DriveUnderpassScenario::run);
    ScenarioTable::add(KerbsideScenario::NAME, KerbsideScenario::run);
    ScenarioTable::add(KerbPlatformScenario::NAME, KerbPlatformScenario::run);
    // One class under two names, each with its own function. Both functions fit the table, so the
    // compiler would not notice if the two were swapped.
    ScenarioTable::add(BeaulieuScenario::NAME_ENTREES, BeaulieuScenario::run_entrees);
    ScenarioTable::add(BeaulieuScenario::NAME, BeaulieuScenario::run);
    ScenarioTable::add(TramRideScenario::NAME, TramRideScenario::run);
    ScenarioTable::add(TramTablierScenario::NAME, TramTablierScenario::run);
    ScenarioTable::add(TramGirouetteScenario::NAME, TramGirouetteScenario::run);
    ScenarioTable::add(NavibusScenario::NAME, NavibusScenario::run);
    ScenarioTable::add(BusScenario::NAME, BusScenario::run);
    ScenarioTable::add(BusC4Scenario::NAME, BusC4Scenario::run);
    ScenarioTable::add(NavibusPerfScenario::NAME, NavibusPerfScenario::run);
    ScenarioTable::add(DressingDrawCalls::NAME, DressingDrawCalls::run);
    ScenarioTable::add(TramCommerceScenario::NAME, TramCommerceScenario::run);
    // run() takes a bool after the launcher, which a bare function pointer could not supply, so a
    // lambda fixes it. The lambda is no coroutine itself: it returns the task that run() made and
    // captures nothing, so nothing of it has to outlive the call while the task waits.
    ScenarioTable::add(TramBlocageScenario::NAME, [](ScenarioLauncher& r) { return TramBlocageScenario::run(r, false); });
    // The same function as the line above; the bool alone separates the live variant from the
    // plain one.
    ScenarioTable::add(TramBlocageScenario::NAME_LIVE, [](ScenarioLauncher& r) { return TramBlocageScenario::run(r, true); });
    ScenarioTable::add(TramAttenteScenario::NAME, TramAttenteScenario::run);
    ScenarioTable::add(missions::TransitWaitScenario::NAME, missions::TransitWaitScenario::run);
    // Registers the beginning of a name rather than a whole one, so the missions share this one
    // entry and a new mission needs no line of its own here.
    ScenarioTable::add_prefix(std::string(ScenarioTable::MISSION_PREFIX), missions::MissionScenario::run);
    // This name and the next are registered whole, each with its own function of the mission
    // class, beside the shared prefix.
    ScenarioTable::add(missions::MissionScenario::PROGRESSION_NAME, missions::MissionScenario::run_progression);
    ScenarioTable::add(missions::MissionScenario::PROFILES_NAME, missions::MissionScenario::run_profiles);
    ScenarioTable::add(TramCrossingScenario::NAME, TramCrossingScenario::run);
    ScenarioTable::add(NpcLocomotionScenario::NAME, NpcLocomotionScenario::run);
    ScenarioTable::add(NpcPropsScenario::NAME, NpcPropsScenario::run);
    ScenarioTable::add(NpcOutfitsScenario::NAME, NpcOutfitsScenario::run);
    ScenarioTable::add(NpcRestScenario::NAME, NpcRestScenario::run);
    ScenarioTable::add(NpcWalkScenario::NAME, NpcWalkScenario::run);
    ScenarioTable::add(NpcParkedCarsScenario::NAME, NpcParkedCarsScenario::run);
    // As with the tram scenario, the lambda fixes the bool. Its meaning belongs to each class:
    // here true goes with NAME_AVANT, there with NAME_LIVE, so a value must not be copied from one
    // to the other.
    ScenarioTable::add(NpcMotionScenario::NAME, [](ScenarioLauncher& r) { return NpcMotionScenario::run(r, false); });
    ScenarioTable::add(NpcMotionScenario::NAME_AVANT, [](ScenarioLauncher& r) { return NpcMotionScenario::run(r, true); });
    // The same constant is both the registered name and the argument that tells run_named() what
    // to do. The two uses must stay equal, or one name would start the other's run.
    ScenarioTable::add(std::string(RainViewsScenario::VIEWS),
                       [](ScenarioLauncher& r) { return RainViewsScenario::run_named(r, RainViewsScenario::VIEWS); });
    // Second use of run_named(), with TRACKS in both places.
    ScenarioTable::add(std::string(RainViewsScenario::TRACKS),
                       [](ScenarioLauncher& r) { return RainViewsScenario::run_named(r, RainViewsScenario::TRACKS); });
    // The string is built explicitly because a string_view, unlike a character pointer, does not
    // turn into a std::string by itself.
    ScenarioTable::add(std::string(FrameMeasureScenario::NAME), FrameMeasureScenario::run);
    ScenarioTable::add(TrainRideScenario::NAME, TrainRideScenario::run);
    ScenarioTable::add(TerPontRousseauScenario::NAME, TerPontRousseauScenario::run);
    ScenarioTable::add(TrainFenetresScenario::NAME, TrainFenetresScenario::run);
    // The single way from the table to the comparisons: those added below are registered with
    // AbMeasure, not with ScenarioTable.
    ScenarioTable::add(AbMeasure::SCENARIO, AbMeasure::run);
    // The tram sign class is in both registries, under NAME as a scenario and under AB_NAME as a
    // comparison. The two entries call different functions, so removing one leaves the other
    // working.
    AbMeasure::add(TramGirouetteScenario::AB_NAME, TramGirouetteScenario::perf_ab);
    // Same double entry as above, for the train windows.
    AbMeasure::add(TrainFenetresScenario::AB_NAME, TrainFenetresScenario::perf_ab);
    // Registered here as a comparison only, with no line in the table above.
    AbMeasure::add(BusInteriorAb::AB_NAME, BusInteriorAb::perf_ab);
    // One class gives two comparisons, signs and artworks, under separate names so that each can
    // be measured without the other.
    AbMeasure::add(StreetObjectsAb::SIGNS_NAME, StreetObjectsAb::perf_ab_signs);
    AbMeasure::add(StreetObjectsAb::ARTWORKS_NAME, StreetObjectsAb::perf_ab_artworks);
}

}  // namespace game
