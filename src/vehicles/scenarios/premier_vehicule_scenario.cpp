/*
 * Plays one coroutine that takes the player's car from parked to driven to left standing,
 * recording checks on the way. The surroundings of the car's place are waited for first; its
 * position is then held against that place, the street graph and the water map, and its identity
 * against each content kind. Last, the player drives, gets out and goes through a respawn. Objects
 * are held in ObjectRefs and tested again after waits, since they may go while the coroutine is
 * suspended.
 */
#include "src/vehicles/scenarios/premier_vehicule_scenario.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/player/player.h"
#include "src/player/player_respawn.h"
#include "src/profiles/content_policy.h"
#include "src/rides/ride_router.h"
#include "src/systems/water_map.h"
#include "src/systems/water_zones.h"
#include "src/ui/minimap.h"
#include "src/vehicles/player_car.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

// The standard test cars are the runner's own, placed by scenarios on the road nearest the start.
bool is_test_car(const engine::Node& node) {
    for (const std::string_view kind : VehicleFactory::KINDS) {
        if (node.name() == VoitureEssai::name_for(kind)) return true;
    }
    return false;
}

// Drivable cars the game itself stands within `radius` of `at`.
int drivables_near(engine::SceneTree& tree, glm::vec3 at, double radius) {
    int n = 0;
    tree.for_each_in_group<DrivableCar>(DrivableCar::GROUP, [&](DrivableCar& car) {
        const auto* node = dynamic_cast<const engine::Node3D*>(&car);
        // The distance is three-dimensional and the radius itself is excluded; a group member that
        // is no Node3D is passed over.
        if (node && !is_test_car(*node) && glm::length(node->global_position() - at) < radius) ++n;
    });
    return n;
}

// Height is left out, so a car on ground higher or lower than its place does not measure as
// farther away.
double flat_distance(glm::dvec3 a, glm::dvec3 b) { return glm::length(glm::dvec2(a.x - b.x, a.z - b.z)); }

}  // namespace

engine::Task<void> PremierVehiculeScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    const engine::ObjectRef<PlayerCar> own(tree.first_in_group<PlayerCar>(PlayerCar::GROUP));
    const engine::ObjectRef<Minimap> minimap(tree.first_in_group<Minimap>(Minimap::GROUP));
    if (!r._check(player && own && minimap, "joueur, voiture du joueur, minicarte")) co_return;
    ContentPolicy* policy = ContentPolicy::find(tree);
    // Kept so that the kind can be put back after the loop that goes through them all; without a
    // policy the default kind stands in.
    const std::string kind_found = policy ? policy->kind() : std::string(ContentPolicy::DEFAULT_KIND);

    if (player->riding_tram()) player->leave_tram();
    if (player->is_driving()) player->exit_vehicle();
    // Counted after the player has left any tram or vehicle, around the position on foot.
    const int near_start = drivables_near(tree, player->global_position(), START_CLEAR_M);
    r._check(near_start == 0, engine::format("aucune voiture posée au point d'apparition (%d à moins de %d m)", near_start,
                                             static_cast<int>(START_CLEAR_M)));
    r._check(!player->is_driving(), "le joueur commence à pied");
    co_await r._capture("premier_vehicule_0_depart");

    const std::optional<MissionPoint> place = own ? own->near_place() : std::nullopt;
    const std::string place_name = place ? (place->nom.empty() ? place->id : place->nom) : "?";
    if (!r._check(place.has_value(), engine::format("lieu de la voiture connu des données (%s)", place_name.c_str()))) co_return;
    co_await r._wait_area(glm::dvec2(place->position.x, place->position.z), AREA_RADIUS, place_name);
    // This ends when the car appears or after CAR_WAIT; the check on `car` below tells the two
    // apart.
    co_await r._wait_until([own] { return own && own->car(); }, CAR_WAIT);
    if (!own) co_return r._fail("voiture du joueur disparue");
    // Also the yardstick for the loop over the kinds, where own->car() must still return this very
    // object.
    const engine::ObjectRef<VehicleBase> car(own->car());
    if (!r._check(static_cast<bool>(car), "la voiture du joueur est garée")) co_return;

    const PlayerCarSettings& cfg = own->config();
    const double to_point = flat_distance(glm::dvec3(car->global_position()), place->position);
    r._check(to_point <= cfg.radius, engine::format("à %d m du %s", static_cast<int>(std::lround(to_point)), place_name.c_str()));
    r._check(car->name() == cfg.name && car->is_in_group(DrivableCar::GROUP), "c'est une voiture conduisible, à son nom");

    co_await r._wait_until([&tree] { return RideRouter::graph_in(tree) != nullptr; }, GRAPH_WAIT);
    const std::shared_ptr<const RoadGraph> graph = RideRouter::graph_in(tree);
    if (r._check(graph != nullptr, "graphe des rues prêt") && car) {
        const glm::vec3 c = car->global_position();
        const std::optional<EdgeHit> hit = RideRouter(graph).nearest_edge(glm::vec2(c.x, c.z), ROAD_REACH);
        // The distance runs to the street's centre line, so half the width is taken off to reach
        // the carriageway's edge: 5.5 m with a half width of 3 m gives 2.5 m. A car on the
        // carriageway gets a negative value and passes. With no hit the check fails anyway, and
        // the infinite value just fills the message.
        const double kerb = hit ? hit->distance - graph->e_half_width(hit->edge) : INFINITY;
        r._check(hit && kerb < KERB_M, engine::format("garée le long d'une rue (à %.1f m du bord de la chaussée)", kerb));
    }
    if (!car) co_return r._fail("voiture du joueur disparue");
    const WaterZones* zones = WaterZones::find(tree);
    // With no WaterZones in the tree this check passes.
    r._check(!(zones && zones->map().is_over_water(glm::dvec3(car->global_position()))), "pas dans l'eau");

    // Ticked by hand because the marker is read straight after, with no frame awaited in between.
    own->tick(1.0);
    r._check(minimap && minimap->get_markers().count(PlayerCar::MARKER) == 1, "repère de la voiture sur la minicarte");

    for (const std::string_view kind : ContentPolicy::KINDS) {
        if (policy) policy->set_kind(kind);
        // A frame passes under the new kind before the comparison, so a car swapped within it
        // shows up as a different pointer.
        co_await engine::next_frame();
        r._check(car && own && own->car() == car.get(),
                 engine::format("profil %s : la même voiture, à sa place", std::string(kind).c_str()));
    }
    if (policy) policy->set_kind(kind_found);
    if (!car || !player || !own) co_return r._fail("voiture du joueur disparue");

    // At the wheel, from the driver's side.
    const glm::vec3 side = car->global_transform().basis * glm::vec3(1.0f, 0.0f, 0.0f);
    player->place_at(glm::dvec3(car->global_position() + side * 2.5f + glm::vec3(0.0f, 1.0f, 0.0f)), player->world_yaw());
    co_await r._wait_sim(0.8);
    co_await r._capture("premier_vehicule_1_voiture");
    if (!car || !player || !own) co_return r._fail("voiture du joueur disparue");
    player->enter_vehicle(*car.get());
    co_await r._wait_until([player, car] { return player && car && player->current_vehicle() == car.get(); }, 4.0);
    r._check(player && car && player->current_vehicle() == car.get(), "le joueur est au volant de sa voiture");
    if (own) own->tick(1.0);
    r._check(minimap && minimap->get_markers().count(PlayerCar::MARKER) == 0, "au volant : plus de repère");
    // The car has to stand without its driver before the respawn, which is meant to leave it where
    // it is.
    if (player && player->is_driving()) player->exit_vehicle();
    co_await r._wait_sim(0.6);

    const engine::ObjectRef<PlayerRespawn> respawn(tree.first_in_group<PlayerRespawn>(PlayerRespawn::GROUP));
    if (r._check(static_cast<bool>(respawn), "réapparition présente") && car && own) {
        const glm::dvec3 stood(car->global_position());
        const glm::dvec3 home(own->home_position());
        r.start(respawn->player_died("essai", "Essai de réapparition"));
        // Both waits are needed: the respawn may not be busy yet just after its start, and waiting
        // only for its end would then return at once.
        co_await r._wait_until([respawn] { return respawn && respawn->busy(); }, 3.0);
        co_await r._wait_until([respawn] { return !respawn || !respawn->busy(); }, 60.0);
        // Measured from the car's home, not from where the player stood; a player who is gone
        // counts as 0 m and fails the check.
        const double moved = player ? flat_distance(player->world_origin(), home) : 0.0;
        r._check(moved > MOVED_AWAY, "le joueur a réapparu ailleurs");
        // Height counts here, so a car that sank fails like one that rolled away.
        const double drift = car ? glm::length(glm::dvec3(car->global_position()) - stood) : INFINITY;
        r._check(car && drift < STAYED, engine::format("la voiture est restée garée (écart %.1f m)", drift));
    }
    engine::log::report(engine::format("Scenario: premier_vehicule : voiture du joueur garée à %d m du %s",
                                       static_cast<int>(std::lround(to_point)), place_name.c_str()));
    if (policy) policy->set_kind(kind_found);
}

}  // namespace game
