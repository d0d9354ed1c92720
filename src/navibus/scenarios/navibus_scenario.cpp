/*
 * Plays two ferry crossings with a real player and checks them step by step. The coroutine run
 * fixes the date and hour, chooses the first route and its return, and hands each to make_trip,
 * which boards, samples the hull and the rider on physics frames while the boat sails, then
 * alights. The samples are kept as worst values and counters and judged once the boat has docked.
 * Time scale, clock and pressed actions are shared with the whole game, so each speed-up is undone
 * before the trip goes on. Nodes are held through ObjectRef and tested again after waits, since
 * they can disappear meanwhile.
 */
#include "src/navibus/scenarios/navibus_scenario.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/machine.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/navibus/ferry_network.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/vehicle_rider.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/water_zones.h"
#include "src/tram/ride_info.h"

namespace game {

namespace {

using RoutePtr = FerryNetwork::RoutePtr;

// A route with the names of the pictures to take on it; an empty name skips that picture.
struct Trip {
    RoutePtr route;
    std::string pontoon_capture;
    std::string middle_capture;
    std::string arrival_capture;
};

// The scene path of the body under the player (0.5 m above to 2 m below), "rien" when none.
std::string what_is_under(const Player& player) {
    engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    if (!world) return "rien";
    const glm::vec3 at = player.global_position();
    engine::physics::RayQuery ray{at + glm::vec3(0.0f, 0.5f, 0.0f), at - glm::vec3(0.0f, 2.0f, 0.0f), {}};
    std::array<engine::physics::BodyHandle, 1> self{};
    // The ray starts inside or close to the player's own body, which would otherwise be the first
    // thing hit.
    if (player.body()) {
        self[0] = player.body()->handle();
        ray.filter.exclude = self;
    }
    const auto hit = world->cast_ray(ray);
    if (!hit) return "rien";
    const auto* node = dynamic_cast<const engine::Node*>(engine::Object::from_id(hit->user_data));
    if (!node) return "rien";
    std::string path;
    // Built from the node upwards, leaving out the tree's root: a node B under A under the root
    // gives "/A/B". A hit on the root itself leaves the path empty, hence the bare name below.
    for (const engine::Node* n = node; n && n->parent(); n = n->parent()) path = "/" + n->name() + path;
    return path.empty() ? std::string(node->name()) : path;
}

// Signed height of the player over the pontoon's deck point, positive above it. An unknown stop
// gives infinity, so the comparisons with ON_DECK fail instead of passing by accident.
double pontoon_gap(const FerryNetwork& network, std::string_view stop, const Player& player) {
    const FerryPontoon* pontoon = network.pontoon(stop);
    if (!pontoon) return std::numeric_limits<double>::infinity();
    return static_cast<double>(player.global_position().y) - pontoon->deck_point().y;
}

// True only for this very boat: being aboard another vehicle does not count, nor does a null
// player or boat.
bool rides(const Player* player, const FerryVehicle* boat) {
    return player && boat && player->riding_tram() == static_cast<const engine::Node3D*>(boat);
}

// Walks aft on deck for a moment: the rider must move and stay over the deck.
engine::Task<void> walk_on_deck(ScenarioLauncher& r, engine::ObjectRef<Player> player, engine::ObjectRef<FerryVehicle> boat) {
    VehicleRider* rider = player ? player->rider() : nullptr;
    // A rider in another phase cannot be walked about, so the test is left out without a failure.
    if (!rider || rider->phase() != VehicleRider::Phase::WALK) co_return;
    const glm::vec2 from = rider->pos();
    rider->set_look_yaw(0.0f);
    engine::input::Input::action_press("move_back");
    co_await r._wait_sim(NavibusScenario::DECK_WALK);
    // Released before anything is tested, so the key does not stay pressed when the player has
    // gone during the wait.
    engine::input::Input::action_release("move_back");
    // Fetched again, as the pointer taken before the wait may no longer be valid.
    rider = player ? player->rider() : nullptr;
    r._check(rider && glm::length(rider->pos() - from) > NavibusScenario::WALKED,
             "le joueur marche sur le pont pendant la traversée");
    r._check(player && boat && boat->distance_to_body(player->global_position()) == 0.0f, "sans passer par-dessus bord");
}

// One crossing of `trip.route` from boarding to the far pontoon; false when it stopped early.
engine::Task<bool> make_trip(ScenarioLauncher& r, engine::ObjectRef<FerryNetwork> network, engine::ObjectRef<Player> player,
                             engine::ObjectRef<FerryVehicle> boat, const Trip& trip) {
    // This copy keeps the route alive across the waits; first and last are references into its
    // stops.
    const RoutePtr route = trip.route;
    const FerryStop& first = route->stops.front();
    const FerryStop& last = route->stops.back();
    const glm::dvec3 from = route->line->position_at(0.0);
    const std::string area = "ponton " + first.name;
    if (!co_await r._wait_area({from.x, from.z}, NavibusScenario::AREA, area)) co_return false;
    if (!network || !player || !boat) co_return false;
    r._check(network->boat_at(first.name) == boat.get(), engine::format("bateau à quai à %s", first.name.c_str()));

    // The player is set down 0.3 m above the exit point and drops onto the deck. The half second
    // lets the fall begin, so that the floor test after it speaks of the pontoon and not of the
    // place left behind.
    player->set_global_position(boat->exit_position() + glm::vec3(0.0f, 0.3f, 0.0f));
    player->set_velocity(glm::vec3(0.0f));
    co_await r._wait_sim(0.5);
    co_await r._wait_until([player] { return player && player->is_on_floor(); }, 3.0);
    if (!network || !player || !boat) co_return false;
    r._check(std::abs(pontoon_gap(*network.get(), first.name, *player.get())) < NavibusScenario::ON_DECK,
             engine::format("joueur debout sur le ponton de %s (%.2f m du dessus, sur %s)", first.name.c_str(),
                            pontoon_gap(*network.get(), first.name, *player.get()), what_is_under(*player.get()).c_str()));
    const std::string expected = engine::format("E : monter (%s)", RideInfo::label(*boat.get()).c_str());
    // Gives an empty text when the player or its theft helper is missing, which never equals the
    // expected prompt, so the waits on it simply run out.
    const auto prompt = [player] { return player && player->theft() ? player->theft()->hint_text() : std::string(); };
    co_await r._wait_until([&] { return prompt() == expected; }, 3.0);
    r._check(prompt() == expected, engine::format("invite « %s » (attendue : « %s »)", prompt().c_str(), expected.c_str()));
    if (!trip.pontoon_capture.empty()) co_await r._capture(trip.pontoon_capture);

    r._press_interact();
    // Used as an address only: the wait compares it and never reads through it, so it needs no
    // test of its own if the boat goes.
    const engine::Node* ridden = boat.get();
    co_await r._wait_until([player, ridden] { return player && player->is_aboard() && player->riding_tram() == ridden; }, 10.0);
    if (!r._check(rides(player.get(), boat.get()), engine::format("E au ponton de %s : le joueur monte à bord", first.name.c_str()))) {
        co_return false;
    }
    // The boat has 14 + 30 = 44 s to exceed 1 m/s, the boarding wait included.
    if (!co_await r._wait_until([boat] { return boat && boat->cycle.motion.speed > NavibusScenario::LEAVE_SPEED; },
                                NavibusScenario::BOARDING_WAIT + NavibusScenario::LEAVE_WAIT)) {
        r._fail(engine::format("le bateau ne part pas de %s", first.name.c_str()));
        co_return false;
    }

    engine::SceneTree& tree = *r.tree();
    const WaterZones* zones = WaterZones::find(tree);
    // Sped up only once the boat is under way. The loop below is left by its condition or by
    // break, never by co_return, so the reset after it is reached in every case.
    tree.set_time_scale(NavibusScenario::TIME_SCALE);
    double sailed = 0.0, fastest = 0.0, worst_level = 0.0, worst_out = 0.0;
    int dry = 0, off_deck = 0;
    bool walked = false;
    int reported = -1;
    glm::vec3 previous = boat->hull_position();
    double t_prev = r._sim_time();
    while (network && player && boat && sailed < NavibusScenario::CROSSING_LIMIT) {
        // All three are needed: the boat also dwells at the first pontoon, where its distance is
        // near 0, and once it has taken its next route the distance no longer refers to this one.
        // On a 500 m route, arrival counts from 499 m.
        const bool arrived = boat->cycle.motion.state == TramMotionState::DWELLING &&
                             boat->cycle.motion.distance > route->length() - 1.0 && boat->cycle.route() == route;
        if (arrived) break;
        co_await engine::physics_frame();
        if (!network || !player || !boat) break;
        const double now = r._sim_time();
        const double dt = now - t_prev;
        t_prev = now;
        // Without an advance of the simulated clock there is no speed to compute, and the division
        // below would be by zero.
        if (dt <= 0.0) continue;
        sailed += dt;
        const glm::vec3 hull = boat->hull_position();
        // Horizontal speed only, so that the heave on the water does not count. As dt is simulated
        // time, the speed-up does not inflate it: 0.1 m in 1/60 s reads as 6 m/s at any time
        // scale.
        fastest = std::max(fastest, std::hypot(hull.x - previous.x, hull.z - previous.z) / dt);
        previous = hull;
        // Counts samples, not seconds. Without water zones nothing is counted, and the level below
        // falls back on a constant.
        if (zones && !zones->map().body_at(glm::dvec3(hull))) ++dry;
        const double level = zones ? zones->map().water_level_at(glm::dvec3(hull)) : WaterMap::LOIRE_LEVEL;
        worst_level = std::max(worst_level, std::abs(static_cast<double>(hull.y) - level));
        const VehicleRider* rider = player->rider();
        const glm::vec3 where = rider ? rider->world_position() : player->global_position();
        // A player no longer riding this boat gives 0 here; that case is caught after docking by
        // the test of `aboard`.
        const float outside = rides(player.get(), boat.get()) ? boat->distance_to_body(where) : 0.0f;
        if (outside > NavibusScenario::OFF_HULL) {
            ++off_deck;
            worst_out = std::max(worst_out, static_cast<double>(outside));
        }
        // Done once per trip, at the first sample past the middle. The walk and its picture run at
        // normal speed, so DECK_WALK seconds are real walking time.
        if (!walked && boat->cycle.motion.distance > route->length() / 2.0) {
            walked = true;
            tree.set_time_scale(1.0);
            co_await walk_on_deck(r, player, boat);
            if (!trip.middle_capture.empty()) co_await r._capture(trip.middle_capture);
            if (!network || !player || !boat) break;
            // Position and time are taken again together, because the boat sailed on during the
            // walk. An old position with a new time would read as a jump of the hull. The walk is
            // thereby left out of `sailed`.
            previous = boat->hull_position();
            t_prev = r._sim_time();
            tree.set_time_scale(NavibusScenario::TIME_SCALE);
        }
        // Reports once in each tenth second: at 40.2 s the remainder is 0 and tens is 4, and the
        // later samples of that second find 4 already reported. Starting from -1 lets the very
        // first second report too.
        const int tens = static_cast<int>(sailed) / 10;
        if (static_cast<int>(sailed) % 10 == 0 && tens != reported) {
            reported = tens;
            r._progress(engine::format("%s : %.0f / %.0f m", route->line->name.c_str(), boat->cycle.motion.distance, route->length()));
        }
    }
    tree.set_time_scale(1.0);
    if (!network || !player || !boat) {
        r._fail("réseau, bateau ou joueur disparu");
        co_return false;
    }
    engine::log::report(engine::format("Scenario: %s en %.0f s, vitesse maximale %.1f m/s", route->line->name.c_str(), sailed, fastest));
    // A crossing that ran into CROSSING_LIMIT ends up here as well and fails, since the boat is
    // not at the last stop.
    if (!r._check(network->boat_at(last.name) == boat.get(), engine::format("accosté à %s (%.0f / %.0f m)", last.name.c_str(),
                                                                          boat->cycle.motion.distance, route->length()))) {
        co_return false;
    }
    r._check(dry == 0, "la coque est restée sur l'eau pendant toute la traversée");
    // The hull may ride above or below the water level by the float's own heave, so only what
    // exceeds that plus 5 cm is an error.
    r._check(worst_level < FerryFloat::max_heave() + NavibusScenario::LEVEL_MARGIN,
             engine::format("la coque suit le niveau de l'eau (écart %.2f m)", worst_level));
    r._check(fastest < NavibusScenario::JUMP_FACTOR * FerryRoute::CRUISE_SPEED,
             engine::format("aucun saut de la coque (%.1f m/s au plus)", fastest));
    const bool aboard = rides(player.get(), boat.get());
    r._check(off_deck == 0 && aboard, engine::format("le joueur est resté sur le pont (%d pas hors de la coque, %.2f m au plus ; à bord : %s)",
                                                     off_deck, worst_out, aboard ? "true" : "false"));
    co_await r._wait_until([&] { return prompt() == "E : descendre"; }, 3.0);
    r._check(prompt() == "E : descendre", engine::format("à quai : « %s »", prompt().c_str()));
    if (!trip.arrival_capture.empty()) co_await r._capture(trip.arrival_capture);

    r._press_interact();
    co_await r._wait_until([player] { return player && !player->riding_tram(); }, 12.0);
    if (!r._check(player && !player->riding_tram(), engine::format("E à %s : le joueur descend", last.name.c_str()))) co_return false;
    // Gives the player time to come to rest before its height is measured.
    co_await r._wait_sim(1.0);
    if (!network || !player || !boat) co_return false;
    const double gap = pontoon_gap(*network.get(), last.name, *player.get());
    r._check(std::abs(gap) < NavibusScenario::ON_DECK, engine::format("le joueur est sur le ponton de %s (%.2f m du dessus)", last.name.c_str(), gap));
    // Together with the height test, this tells a player on the pontoon from one still standing at
    // the boat's edge.
    r._check(boat->distance_to_body(player->global_position()) > 0.2f, "hors de la coque");
    r._check(!(zones && zones->map().is_in_water(glm::dvec3(player->global_position()))), "au sec");
    co_return true;
}

// A boat view drawn on a display (a headless run has no picture to judge).
bool drawn(const FerryView* view) {
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    return view && view->built() && !engine::os::Machine::is_headless() && rs && rs->is_gl();
}

// What the camera gets of the boat's lights: the mesh shown, within its range of the camera, in
// glowing materials.
bool lights_shown(const FerryView& view) {
    const engine::MeshInstance3D* lights = view.lights();
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!lights || !lights->is_visible_in_tree() || !lights->mesh() || !rs || !camera) return false;
    // An end of 0 is taken as no limit, so the distance is compared only for a positive range.
    const float range = lights->visibility_range().end;
    if (range > 0.0f && glm::length(camera->global_position() - lights->global_position()) > range) return false;
    for (int i = 0; i < lights->surface_count(); ++i) {
        const std::shared_ptr<engine::Material> m = lights->surface_override_material(i);
        const engine::render::StandardMaterial* lit = m ? rs->material_get_standard(m->id()) : nullptr;
        // One surface without an override material, without emission energy or with a black
        // emission colour is enough to call the lights off.
        if (!lit || !(lit->emission_energy > 0.0f) || lit->emission == glm::vec3(0.0f)) return false;
    }
    return true;
}

}  // namespace

engine::Task<void> NavibusScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<FerryNetwork> network(tree.first_in_group<FerryNetwork>(FerryNetwork::GROUP));
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    if (!r._check(network && player && r._map(), "réseau des bateaux, carte et joueur présents")) co_return;
    // The wait also ends when the network disappears, hence the new test of both references right
    // after it.
    co_await r._wait_until([network] { return !network || network->ready_all; }, READY_WAIT);
    if (!network || !player) co_return r._fail("réseau des bateaux ou joueur disparu");
    if (!r._check(!network->routes.empty() && !network->boats.empty(), "lignes et bateaux lus dans les données")) co_return;
    const RoutePtr out = network->routes.front();
    const RoutePtr back = network->pair_of(out);
    // A pair equal to the route itself is taken as having no return trip.
    r._check(back != out, engine::format("la ligne %s a un trajet retour", out->ref.c_str()));
    const engine::ObjectRef<FerryVehicle> boat(network->boats.front());

    WorldClock* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP);
    if (clock) {
        clock->set_date(DATE);
        clock->set_time(DAY_HOUR);
        // The stopped clock holds the hour through the whole crossing, so the lights are judged at
        // the hour set and not at one that depends on the length of the trip.
        clock->set_time_speed(0.0);
    }
    network->step(FerryNetwork::SLOW_STEP);
    // With the clock stopped the other boats would board for a whole headway at a pontoon and
    // keep the ridden one waiting off it: theirs are made short.
    for (FerryVehicle* other : network->boats) {
        // At 0.02 a wait of 600 s shrinks to 12 s. The ridden boat keeps its own scale, since its
        // stops are set by hand.
        if (other != boat.get()) other->cycle.wait_scale = OTHER_WAIT_SCALE;
    }
    // The pontoon's streets first, so that the boarding wait is not spent loading them.
    const glm::dvec3 start = out->line->position_at(0.0);
    const std::string area = "ponton " + out->stops.front().name;
    if (!co_await r._wait_area({start.x, start.z}, AREA, area)) co_return;
    if (!network || !boat) co_return r._fail("réseau des bateaux disparu");
    boat->start_on(out, BOARDING_WAIT);
    // Named first, and handed by reference: g++ 12 destroys a temporary made inside a co_await
    // expression twice.
    Trip day_trip{out, "navibus_1_ponton", "navibus_2_milieu", "navibus_3_arrivee"};
    const bool crossed = co_await make_trip(r, network, player, boat, day_trip);
    // A trip can reach its end with failed checks on the way; the return crossing is played only
    // after a clean first one.
    if (!crossed || !r._failures.empty()) {
        tree.set_time_scale(1.0);
        co_return;
    }
    // Skipped when nothing is drawn, as the lights belong to the boat's built view.
    if (drawn(boat->view())) {
        const engine::MeshInstance3D* lights = boat->view()->lights();
        r._check(lights && !lights->is_visible_in_tree(), "feux de navigation éteints le jour");
    }
    if (clock) clock->set_time(NIGHT_HOUR);
    // Through a plain pointer: g++ 12 destroys a lambda written inside a co_await twice, which
    // would drop one reference too many from the route.
    const FerryRoute* back_route = back.get();
    // Waits for the boat to turn round by itself: it must be on the return route with its doors
    // fully open before the player can board again.
    co_await r._wait_until([boat, back_route] { return boat && boat->cycle.route().get() == back_route && boat->door_open() >= 1.0; },
                           60.0);
    if (!boat || !network) co_return r._fail("réseau des bateaux disparu");
    if (!r._check(boat->cycle.route() == back, "au terminus, le bateau repart sur le trajet retour")) co_return;
    // Only the rest of the current stop is changed, where start_on would place the boat anew and
    // hide whether it had taken the return route itself. The player gets the same 14 s to board as
    // on the first trip.
    boat->cycle.motion.dwell_left = BOARDING_WAIT;
    Trip night_trip{back, "", "navibus_4_nuit", "navibus_5_retour"};
    // The result is not needed: the lights are still checked after a trip that stopped early, as
    // long as the boat exists.
    co_await make_trip(r, network, player, boat, night_trip);
    tree.set_time_scale(1.0);
    if (!boat) co_return;
    if (drawn(boat->view())) r._check(lights_shown(*boat->view()), "feux de navigation allumés la nuit");
}

}  // namespace game
