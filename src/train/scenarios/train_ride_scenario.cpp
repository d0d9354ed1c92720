/*
 * Plays a whole train trip as one coroutine: it waits for the network, picks a route, puts a train
 * at its start, boards the player, rides to a platform stop and checks where the player ends up
 * after getting off. Each wait lets the game run on, and the network, train or player may
 * disappear meanwhile, so they are tested again before use. Some checks end the run when they
 * fail, while others are only recorded and the ride continues. The `RailwayHold` is a local of the
 * coroutine, so each return after its creation gives the railway back.
 */
#include "src/train/scenarios/train_ride_scenario.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/scene3d/camera3d.h"
#include "src/bus/bus_passengers.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/player/vehicle_rider.h"
#include "src/systems/contracts/map_node.h"
#include "src/train/scenarios/train_ride_kit.h"
#include "src/train/train_network.h"
#include "src/train/train_tracks.h"
#include "src/train/train_vehicle.h"
#include "src/tram/tram_network.h"

namespace game {

namespace {

// Whether the train stands near the current camera and in its view, as the seated passengers
// want it.
bool shown_near(TrainVehicle& train) {
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera || !train.is_visible_in_tree()) return false;
    // The distance is that of the nearest part, as a long train may have its head far off and its
    // last car beside the camera. It stays squared, and infinite for a train without parts.
    double d2 = std::numeric_limits<double>::infinity();
    for (int i = 0; i < train.part_count(); ++i) {
        const glm::vec3 d = camera->global_position() - train.part_transform(i).origin;
        d2 = std::min(d2, static_cast<double>(glm::dot(d, d)));
    }
    const PeopledVehicle self{&train, &train, train.guided_line() ? std::string_view(train.guided_line()->relation) : std::string_view()};
    return BusPassengers::wanted(self, d2, false);
}

// The route from the origin with no hidden stretch and no freight that runs farthest; -1 when none.
int chosen_route(const TrainNetwork& net) {
    int best = -1;
    // `routes` and `route_info` are read by the same index, so the loop stops at the shorter one.
    for (size_t i = 0; i < net.routes.size() && i < net.route_info.size(); ++i) {
        const RouteInfo& info = net.route_info[i];
        if (info.origin != TrainRideScenario::ORIGIN || !info.tunnels.empty()) continue;
        bool freight = false;
        for (const int s : info.services) {
            // One freight service is enough to rule the route out, even if others carry
            // passengers.
            if (s >= 0 && s < static_cast<int>(net.services.size()) && net.services[static_cast<size_t>(s)].kind() == "fret") freight = true;
        }
        if (freight) continue;
        // The strict comparison keeps the first of equal routes: ends of 4000, 9000 and 9000 m
        // choose index 1.
        if (best < 0 || info.end > net.route_info[static_cast<size_t>(best)].end) best = static_cast<int>(i);
    }
    return best;
}

// The map window's area in world coordinates; empty when the map reports none.
engine::geom::Rect2 map_world_area(engine::SceneTree& tree) {
    const GpsRect gps = TramNetwork::map_area(MapNode::of(tree).get());
    if (gps.width <= 0.0 || gps.height <= 0.0) return {};
    engine::geom::Rect2 box;
    // Longitude goes in x and latitude in y, so the minimum is the south-west corner: west -1.6
    // with width 0.1 gives x from -1.6 to -1.5.
    box.min = {gps.west, gps.south};
    box.max = {gps.west + gps.width, gps.south + gps.height};
    return TramLine::world_area(box);
}

}  // namespace

engine::Task<void> TrainRideScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<TrainNetwork> net = tree.service<TrainNetwork>(TrainNetwork::NODE_NAME);
    if (!r._check(net.alive(), "réseau ferré présent")) co_return;
    // A vanished network also ends the wait, so the check below fails at once instead of after the
    // full delay.
    co_await r._wait_until([net] { return !net || net->ready_all(); }, READY_WAIT);
    if (!r._check(net && net->ready_all() && !net->routes.empty(), "voies et trajets chargés")) co_return;
    // The roads and the railway run as this ride starts, whatever ran before it in the same game.
    co_await expect_city_running(r, "train_ride", CITY_RUNNING_WAIT);

    const int route = chosen_route(*net.get());
    if (!r._check(route >= 0, "trajet au départ de Nantes")) co_return;
    // The shared pointer and the copied route info remain usable through the waits, even if the
    // network goes away.
    const std::shared_ptr<TramLine> line = net->routes[static_cast<size_t>(route)];
    const RouteInfo info = net->route_info[static_cast<size_t>(route)];
    const int service = info.services.empty() ? -1 : info.services.front();
    const glm::dvec3 first = line->position_at(0.0);
    if (!co_await r._wait_area({first.x, first.z}, AREA, "gare de Nantes")) co_return;
    if (!net) co_return r._fail("réseau ferré disparu");

    // Nothing else on the rails nor on the roads while the train is ridden; all given back on return.
    RailwayHold hold(tree, *net.get(), HOLD_OTHERS, true);
    // Created after the hold, which parks the trains it finds at that moment and so leaves this
    // one free to run.
    const engine::ObjectRef<TrainVehicle> train(net->_new_train(KIND, service));
    // Starts one train length plus 1 m along the route, so the tail has track behind the head: an
    // 80 m train starts at 81 m.
    net->_start(*train.get(), route, train->body_length() + 1.0);
    train->hold(PLATFORM_HOLD);

    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    if (!r._check(player.alive(), "joueur présent")) co_return;
    // Placed half a metre up, to drop onto the platform rather than start inside it; the velocity
    // is cleared so that no earlier motion carries over.
    player->set_global_position(train->exit_position() + glm::vec3(0.0f, 0.5f, 0.0f));
    player->set_velocity(glm::vec3(0.0f));
    // The train stands at the platform: its seats are taken before it is shown near the camera,
    // in view, with nobody aboard.
    int shown_empty = 0;
    const double seated_by = tree.physics_time() + 0.5 + SEATED_WAIT;
    // Runs for its full time even once the seats are filled, so that `shown_empty` counts every
    // step at which the train was seen empty from nearby.
    while (train && tree.physics_time() < seated_by) {
        co_await engine::physics_frame();
        if (train && train->passengers().empty() && shown_near(*train.get())) ++shown_empty;
    }
    if (!train) co_return r._fail("train disparu");
    r._check(!train->passengers().empty() && train->motion_state() == TramMotionState::DWELLING && shown_empty == 0,
             engine::format("voyageurs assis dans le train à quai avant qu'il soit vu (%d, %d pas vu vide de près)",
                            static_cast<int>(train->passengers().size()), shown_empty));
    r._progress("train_ride : à quai à Nantes");
    // Started, not awaited: the ride goes on while the picture is taken.
    r.start(r._capture("1_quai_nantes"));

    r._press_interact();
    // Only compared, never dereferenced, so the wait does not depend on the train still existing.
    const engine::Node* ridden = train.get();
    co_await r._wait_until([player, ridden] { return player && player->is_aboard() && player->riding_tram() == ridden; }, 10.0);
    if (!r._check(player && train && player->riding_tram() == train.get(), "le joueur est monté dans le train")) co_return;

    player->set_tram_look_yaw(0.0f);
    engine::input::Input::action_press("move_forward");
    co_await r._wait_sim(WALK);
    // Released before any check can return, otherwise the action would stay pressed after the
    // scenario.
    engine::input::Input::action_release("move_forward");
    if (!player || !train) co_return r._fail("joueur ou train disparu");
    r._check(player->is_aboard() && player->rider() && !player->rider()->on_threshold(), "le joueur marche dans la caisse");
    r.start(r._capture("1b_marche_ter"));
    co_await r._wait_sim(0.3);
    if (!player || !train) co_return r._fail("joueur ou train disparu");
    r._check(player->take_seat(), "le joueur s'assoit à la fenêtre");

    if (!co_await r._wait_until([train] { return train && train->motion_state() == TramMotionState::RUNNING; }, LEAVE_WAIT)) {
        co_return r._fail("le train ne part pas");
    }
    // Raised only once the train runs, so boarding and walking happen at normal speed. No return
    // lies between here and the reset to 1.0, so an early exit cannot leave the game sped up.
    tree.set_time_scale(TIME_SCALE);
    co_await r._wait_sim(FIRST_LEG);
    r.start(r._capture("2_en_route"));
    const auto arrived = [&r, train] {
        // A lost train counts as arrived, only to end the wait; the test for missing objects after
        // the loop turns it into a failure.
        if (!train) return true;
        // Progress is reported only while the train moves, so a train standing still does not pass
        // for one under way.
        if (train->speed() > 0.1) r._progress(engine::format("train_ride : en route (%.0f m)", train->head_distance()));
        return train->is_stopped_at_platform();
    };
    bool stood = false;
    // The wait is split into rounds, up to `ARRIVAL_WAITS` of them, and stops at the first that
    // succeeds.
    for (int i = 0; i < ARRIVAL_WAITS && !stood; ++i) stood = co_await r._wait_until(arrived, ARRIVAL_WAIT);
    tree.set_time_scale(1.0);
    if (!net || !train || !player) co_return r._fail("réseau, train ou joueur disparu");
    if (!stood || !train->is_stopped_at_platform()) {
        hold.roads_back();
        co_return r._fail(engine::format("le train n'arrive pas (%.0f m sur %.0f m)", train->head_distance(), line->length()));
    }
    engine::log::report(engine::format("train_ride : arrêt à %.0f m (trajet %.0f m, bout pour la conduite %.0f m), annonce « %s »",
                                       train->head_distance(), line->length(), info.end, net->last_announcement.c_str()));
    // The route was chosen without a tunnel: the stop cannot lie in one, and the line says so
    // rather than pass.
    if (info.tunnels.empty()) {
        r._waiting_for("arrêt hors tunnel : sans objet, le trajet choisi n'a aucun tunnel");
    } else {
        r._check(!TrainTracks::in_spans(train->head_distance(), info.tunnels), "arrêt hors tunnel");
    }

    r._press_interact();
    // The same key press that boarded the train now leaves it, and the player no longer riding is
    // what confirms it.
    r._check(co_await r._wait_until([player] { return player && !player->riding_tram(); }, 10.0), "le joueur est descendu");
    co_await r._wait_sim(2.0);
    r.start(r._capture("3_descente"));
    if (!player || !train) co_return r._fail("joueur ou train disparu");
    const glm::vec3 at = player->global_position();
    const double ground = ScenarioLauncher::_drawn_ground(at);
    // Allows half a metre below the drawn ground: with ground at 12.0, a height of 11.6 passes and
    // 11.4 fails.
    r._check(at.y > ground - 0.5, engine::format("le joueur est sur le sol, pas dessous (%.2f / %.2f)", at.y, ground));
    r._check(train->distance_to_body(at) > 0.3f, "le joueur n'est pas dans la caisse");
    const engine::geom::Rect2 area = map_world_area(tree);
    if (area.is_empty()) {
        r._waiting_for("le joueur est resté dans la carte : sans objet, la carte n'indique aucune zone");
    } else {
        // The rectangle is flat, so the player's world z is tested as its second coordinate.
        r._check(area.contains({at.x, at.z}), "le joueur est resté dans la carte");
    }
    // Only the road traffic returns here; the countdowns and hidden vehicles follow when `hold` is
    // destroyed.
    hold.roads_back();
}

}  // namespace game
