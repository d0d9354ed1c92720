/*
 * Gives a scenario one named test car and seats the player in it. The citadine coroutine first
 * looks for the car by name in the whole tree, so a later call with the same kind gets the same
 * node back where it now stands. Only on a miss does it wait for the road graph, choose a place,
 * clear the traffic there and build the car. The monter coroutine takes that car, waits until it
 * stands, moves the player beside it and presses interact. Both run over several frames, so
 * player, car and main scene are held by references that are tested again before use.
 */
#include "src/essais/scenarios/voiture_essai.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "src/essais/remise_essai.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/contracts/player_character.h"
#include "src/player/player.h"
#include "src/player/player_interaction.h"
#include "src/player/vehicle_entry.h"
#include "src/rides/ride_router.h"
#include "src/systems/surface_height.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_sim.h"
#include "src/tram/ride_info.h"
#include "src/tram/ridable_vehicle.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

// Both vectors lie on the ground plane: their y member holds world z, which is why (0, -1) is
// north.
struct Place {
    glm::vec2 xz{0.0f};
    glm::vec2 dir{0.0f, -1.0f};  // north
};

// The middle of the right-hand half of the road nearest `from`, or `from` itself heading north.
Place on_nearest_road(const std::shared_ptr<const RoadGraph>& graph, glm::vec2 from) {
    Place place{from, {0.0f, -1.0f}};
    const RideRouter router(graph);
    // The search stops at RECHERCHE_M; with no edge in that reach the starting point itself is
    // returned.
    const std::optional<EdgeHit> hit = router.nearest_edge(from, VoitureEssai::RECHERCHE_M);
    if (!hit) return place;
    const glm::vec2 d = graph->e_direction(hit->edge, hit->s);
    place.dir = d;
    // (-d.y, d.x) is d turned to its right: heading north, d = (0, -1) gives (1, 0), which is
    // east. Half of the half-width is added, so a road with a half-width of 4 m puts the car 2 m
    // right of the centre line.
    place.xz = hit->point + glm::vec2(-d.y, d.x) * (graph->e_half_width(hit->edge) * 0.5f);
    return place;
}

// Depth first, the node itself before its children, so with duplicate names the first one met in
// child order wins. The name must match exactly.
engine::Node* find_named(engine::Node& node, std::string_view name) {
    if (node.name() == name) return &node;
    for (const auto& child : node.get_children()) {
        if (engine::Node* found = find_named(*child, name)) return found;
    }
    return nullptr;
}

// What the interact key did instead of seating the player, for the failure's reader.
void report_not_seated(const Player& player, const VehicleBase& car) {
    // Indexed by the numeric value of the entry phase, so the labels must keep the order of that
    // enum. A player without an entry reads as 0, and std::min below turns a value past the end
    // into the last label.
    constexpr std::array<const char*, 5> PHASES{"aucune", "approche", "portière", "assise", "sortie"};
    const VehicleEntry* entry = player.entry();
    const size_t phase = entry ? static_cast<size_t>(entry->phase()) : 0;
    const engine::Node3D* other = PlayerInteraction::nearest_free_drivable(player);
    const RidableVehicle* ride = player.tree() ? RidableVehicle::find_boardable(*player.tree(), player.global_position()) : nullptr;
    const glm::vec3 at = player.global_position();
    // A traffic car driving into the test car tips it over, which refuses the entry.
    float traffic_d = -1.0f;
    // The distance starts at -1, which the first car found replaces whatever its distance; a
    // printed -1.0 m therefore means that no traffic car was found.
    if (const TrafficCars* traffic = TrafficCars::instance(); traffic && traffic->sim()) {
        for (const int slot : traffic->sim()->cars()) {
            const float d = glm::length(traffic->sim()->slot(slot).pos - car.global_position());
            if (traffic_d < 0.0f || d < traffic_d) traffic_d = d;
        }
    }
    // "haut à" prints the vertical part of the car's up axis: about 1 upright, 0 on its side,
    // negative on its roof.
    engine::log::report(engine::format(
        "Scenario: pas au volant : état %s, entrée %s, vers une porte %s, à bord %s, voiture à %.1f m (vitesse %.1f m/s, %s, %s, "
        "haut à %.2f), voiture libre la plus proche %s, voiture de la circulation à %.1f m, transport à portée %s",
        std::string(player.get_current_state()).c_str(), PHASES[std::min(phase, PHASES.size() - 1)],
        player.boarding() ? "oui" : "non", player.riding_tram() ? "oui" : "non", glm::length(car.global_position() - at),
        car.speed(), car.is_occupied() ? "occupée" : "libre", car.is_flipped() ? "renversée" : "sur ses roues",
        car.global_transform().basis[1].y, other == &car ? "celle-ci" : (other ? std::string(other->name()).c_str() : "aucune"), traffic_d,
        ride ? RideInfo::label(*ride).c_str() : "aucun"));
}

}  // namespace

// The kind "citadine" gives "Voiture_Essai_citadine". The view is copied into a string first
// because %s needs a terminating zero.
std::string VoitureEssai::name_for(std::string_view kind) { return engine::format(NOM, std::string(kind).c_str()); }

// The kind is taken by value so that the coroutine keeps its own copy across the waits.
engine::Task<VehicleBase*> VoitureEssai::citadine(engine::SceneTree& tree, std::string kind) {
    const std::string name = name_for(kind);
    // A car found here is returned without being moved; a node of that name that is no VehicleBase
    // makes the cast answer nullptr.
    if (engine::Node* existing = find_named(*tree.root(), name)) co_return dynamic_cast<VehicleBase*>(existing);
    auto* player = tree.first_in_group<engine::Node3D>(PlayerCharacter::GROUP);
    engine::Node* main = tree.current_scene();
    if (!player || !main) co_return nullptr;
    const engine::ObjectRef<engine::Node3D> player_ref(player);
    const engine::ObjectRef<engine::Node> main_ref(main);
    // The graph is read on a worker in wall time: the guard against a stalled read is the clock's.
    const int64_t since = engine::os::Clock::msec_since_launch();
    std::shared_ptr<const RoadGraph> graph = RideRouter::graph_in(tree);
    // Gives up after 30 000 ms; the graph is then still null and the fallback place is used.
    while (!graph && engine::os::Clock::msec_since_launch() - since < static_cast<int64_t>(ATTENTE_RUES * 1000.0)) {
        co_await engine::next_frame();
        graph = RideRouter::graph_in(tree);
    }
    if (!player_ref || !main_ref) co_return nullptr;
    const glm::vec3 at = player_ref->global_position();
    // Without a graph, a player at x = 100 gets the car at x = 106 with the same z, heading north.
    Place place{{at.x + EAST_FALLBACK, at.z}, {0.0f, -1.0f}};
    if (graph) place = on_nearest_road(graph, {at.x, at.z});
    // A car appearing on a lane drops onto whatever traffic car stands or drives there: the
    // place is cleared of traffic first, as a reset does.
    if (RoadTraffic* traffic = tree.service<RoadTraffic>(RoadTraffic::NODE_NAME).get()) {
        const glm::vec2 p = place.xz;
        (void)traffic->clear_around({p.x, static_cast<float>(SurfaceHeight::at(p.x, p.y)), p.y}, RemiseEssai::DEGAGEMENT);
    }
    std::unique_ptr<VehicleBase> made = VehicleFactory::create(kind);
    made->set_name(name);
    engine::Node* parent = main_ref->find_child("VehicleSpawner");
    // The raw pointer is taken before add_child receives the ownership; made is empty from then
    // on.
    VehicleBase* car = made.get();
    (parent ? parent : main_ref.get())->add_child(std::move(made));
    // The spawn is read back from the car, so it must be set after poser, or it would record the
    // pose the car had before.
    poser(*car, place.xz, place.dir);
    car->set_spawn(car->global_position(), car->global_transform().yaw());
    co_return car;
}

void VoitureEssai::poser(VehicleBase& car, glm::vec2 xz, glm::vec2 dir) {
    const float len = glm::length(dir);
    // A direction too short to normalise falls back to north instead of dividing by almost zero.
    const glm::vec2 d = len > 1e-6f ? dir / len : glm::vec2(0.0f, -1.0f);
    const double y = SurfaceHeight::at(xz.x, xz.y) + DROP_HEIGHT;
    // place_at sets the body in the physics world at once and stills it.
    car.place_at({xz.x, y, xz.y}, std::atan2(d.x, d.y));
}

// Every way out records its result under the same check label, so a vanished player or car counts
// as a failed boarding rather than a missing check.
engine::Task<bool> VoitureEssai::monter(ScenarioLauncher& r, engine::ObjectRef<Player> player, engine::ObjectRef<VehicleBase> car) {
    if (!player || !car) co_return r._check(false, "le joueur est au volant");
    // A car just set down still rocks on its springs: the player walks up to it once it stands.
    co_await r._wait_until([car] { return !car || (car->speed() < REPOS && car->_wheels_on_ground()); }, ATTENTE_REPOS);
    // The wait also ends when the car disappears, so both references are tested again. A car that
    // is merely still rocking at the limit is tried all the same.
    if (!player || !car) co_return r._check(false, "le joueur est au volant");
    const engine::Transform3D& t = car->global_transform();
    // Headings are measured from +z, so the car's local +x is its left. The axis is normalised to
    // make COTE true metres: an origin of (10, 1, 5) with an unturned car puts the player at
    // (12.5, 2, 5).
    const glm::vec3 at = t.origin + glm::normalize(t.basis[0]) * COTE + glm::vec3(0.0f, 1.0f, 0.0f);
    player->place_at(glm::dvec3(at), player->world_yaw());
    co_await engine::next_frame();
    if (!player) co_return r._check(false, "le joueur est au volant");
    r._check_posed(*player.get(), "placé près de la voiture");
    co_await r._wait_sim(0.5);
    r._press_interact();
    co_await r._wait_until([player] { return player && player->is_driving(); }, ATTENTE_VOLANT);
    // Reported before the check is recorded, while the state that kept the player out can still be
    // read.
    if (player && car && !player->is_driving()) report_not_seated(*player.get(), *car.get());
    co_return r._check(player && player->is_driving(), "le joueur est au volant");
}

}  // namespace game
