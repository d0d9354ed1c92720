/*
 * Rides a train as a seated passenger to take pictures through the window, and separately measures
 * the cost of the train windows. The ride picks a route, shoots the train from a temporary outside
 * camera, seats the player and then runs a frame loop in fast time. The loop drops to normal speed
 * whenever the seat car passes one of the listed viewpoints, and it keeps the worst distance
 * between the camera and the car walls. After the arrival it shoots the station from the seat,
 * from the platform and at night. The measurement needs no player and works on a held train of its
 * own.
 */
#include "src/train/scenarios/train_fenetres_scenario.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/ab_measure.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/terrain_manager.h"
#include "src/train/scenarios/train_ride_kit.h"
#include "src/train/train_network.h"
#include "src/train/train_vehicle.h"

namespace game {

namespace {

using Scn = TrainFenetresScenario;

// Copies the constant table into the form that WindowViews consumes; each name also becomes the
// suffix of a capture.
std::vector<WindowView> window_views() {
    std::vector<WindowView> views;
    for (const Scn::View& v : Scn::VIEWS) views.push_back({v.name, v.lon, v.lat});
    return views;
}

// A missing train must give false even when the player rides nothing, hence the null tests before
// the comparison.
bool rides(const Player* player, const TrainVehicle* train) { return player && train && player->riding_tram() == train; }

bool serves(const TrainNetwork& net, size_t route) {
    // Only route_info needs the range test, as callers take the index from a loop over routes.
    return route < net.route_info.size() && net.route_info[route].origin == Scn::ORIGIN && has_stop(*net.routes[route], Scn::STATION);
}

// The platform view from outside: beside the seat car on its door side, looking back at it.
engine::Transform3D outside_view(const TrainVehicle& train) {
    const engine::Transform3D car = train.part_transform(train.seat_part());
    const glm::vec3 centre = car.origin;
    glm::vec3 out = train.exit_position() - centre;
    // Flattened so that the height of the exit point does not tilt the sideways direction.
    out.y = 0.0f;
    // Normalising a zero vector would give NaN, so a fixed direction stands in when the exit lies
    // straight above or below the centre. The track direction below gets the same guard.
    out = glm::length(out) > 1e-3f ? glm::normalize(out) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::dvec3 dir = train.guided_line()->direction_at(seat_distance(train));
    glm::vec3 ahead(static_cast<float>(dir.x), 0.0f, static_cast<float>(dir.z));
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : glm::vec3(0.0f, 0.0f, -1.0f);
    // With the centre at the origin, out along +x and ahead along -z, the eye is at (5.5, 1.7 +
    // floor height, -7) and the target at (0, 1.8, 2), so the view runs back along the side of the
    // car.
    const glm::vec3 eye = centre + out * 5.5f + ahead * 7.0f + glm::vec3(0.0f, 1.7f + train.floor_height(), 0.0f);
    const glm::vec3 target = centre + glm::vec3(0.0f, 1.8f, 0.0f) - ahead * 2.0f;
    return engine::Transform3D::looking_at(eye, target);
}

void check_seated(ScenarioLauncher& r, const Player& player, const TrainVehicle& train, const char* where) {
    const engine::Camera3D* camera = player.camera();
    // Without a camera the far-off point fails the height test below, so no separate branch is
    // needed.
    const glm::vec3 local = camera ? camera_in_seat_car(train, camera->global_position()) : glm::vec3(1e6f);
    const SeatBox box = seat_box(train);
    // The camera must be within 0.1 m of the seated eye height, and a negative wall gap means it
    // is inside the box.
    r._check(std::abs(local.y - (box.floor_height + box.eye_height)) <= 0.1f && wall_gap(local, box) < 0.0,
             engine::format("voyageur assis dans la caisse %s (%.2f, %.2f, %.2f)", where, local.x, local.y, local.z));
}

double camera_gap(const Player& player, const TrainVehicle& train) {
    const engine::Camera3D* camera = player.camera();
    // A lost camera counts as infinitely far outside, which fails the check on the whole ride.
    if (!camera) return TramVehicle::INF;
    return wall_gap(camera_in_seat_car(train, camera->global_position()), seat_box(train));
}

// The name is taken by value so that it lives in the coroutine while the capture is pending.
engine::Task<void> shot(ScenarioLauncher& r, std::string step) { co_await r._capture("train_fenetres_" + step); }

}  // namespace

engine::Task<void> TrainFenetresScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<TrainNetwork> net = tree.service<TrainNetwork>(TrainNetwork::NODE_NAME);
    if (!r._check(net.alive(), "réseau ferré présent")) co_return;
    co_await r._wait_until([net] { return !net || net->ready_all(); }, 120.0);
    if (!r._check(net && net->ready_all(), "voies et trajets chargés")) co_return;
    // The roads and the railway run as this ride starts, whatever ran before it in the same game.
    co_await expect_city_running(r, "train_fenetres", CITY_RUNNING_WAIT);

    int route = -1, service = -1;
    for (size_t i = 0; i < net->routes.size(); ++i) {
        if (!serves(*net.get(), i)) continue;
        for (const int s : net->route_info[i].services) {
            if (s < 0 || s >= static_cast<int>(net->services.size())) continue;
            const TrainService& svc = net->services[static_cast<size_t>(s)];
            // A matching ref replaces whatever was chosen before, while a matching kind counts
            // only as long as nothing was found. If route 1 matches by kind and routes 3 and 5 by
            // ref, the choice goes 1, 3, 5 and ends at 5.
            if (svc.ref == SERVICE_REF || (route < 0 && svc.kind() == KIND)) {
                route = static_cast<int>(i);
                service = s;
            }
        }
    }
    if (!r._check(route >= 0, "trajet du TER 10 de Nantes à Pont-Rousseau")) co_return;
    const std::shared_ptr<TramLine> line = net->routes[static_cast<size_t>(route)];
    const glm::dvec3 first = line->position_at(0.0);
    if (!co_await r._wait_area({first.x, first.z}, 200.0, "gare de Nantes")) co_return;
    const glm::dvec2 station = TerrainManager::gps_to_world(PONT_ROUSSEAU_LON, PONT_ROUSSEAU_LAT);
    co_await r._wait_area(station, 200.0, "gare de Pont-Rousseau");
    // The network may have gone during the area waits, and it is dereferenced just below.
    if (!net) co_return r._fail("réseau ferré disparu");

    RailwayHold hold(tree, *net.get(), HOLD_OTHERS, false);
    // A reference into the network's array, used only before the next suspension.
    const TrainService& svc = net->services[static_cast<size_t>(service)];
    const engine::ObjectRef<TrainVehicle> train(net->_new_train(svc.train.empty() ? std::string_view(KIND) : std::string_view(svc.train), service));
    net->_start(*train.get(), route, train->body_length() + 1.0);
    // Long enough for the outside picture and the boarding; what is left of it is cut short once
    // the passenger is seated.
    train->hold(30.0);
    r._check(train->kind() == KIND, "TER 10 en AGC");
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    if (!r._check(player.alive(), "joueur présent")) co_return;
    set_clock(tree, DAY_HOUR, true);

    engine::render::CameraSettings settings;
    settings.far = CAMERA_FAR;
    engine::ObjectRef<engine::Camera3D> outside(tree.root()->emplace_child<engine::Camera3D>("CameraQuaiTrain", settings));
    // The transform is set before the camera becomes current, so no frame is drawn from its
    // default position.
    outside->set_global_transform(outside_view(*train.get()));
    outside->make_current();
    co_await settle(1.5);
    r._progress("train_fenetres : à quai à Nantes");
    co_await shot(r, "1_quai_nantes");

    if (!player || !train) co_return r._fail("joueur ou train disparu");
    player->set_global_position(train->exit_position() + glm::vec3(0.0f, 0.5f, 0.0f));
    player->set_velocity(glm::vec3(0.0f));
    co_await r._wait_sim(0.3);
    r._press_interact();
    const engine::Node* ridden = train.get();
    co_await r._wait_until([player, ridden] { return player && player->is_aboard() && player->riding_tram() == ridden; }, 10.0);
    if (!r._check(rides(player.get(), train.get()), "le joueur est monté dans le train")) {
        // The temporary camera hangs under the root and would stay there after the coroutine ends.
        if (outside) outside->queue_free();
        co_return;
    }
    r._check(player->take_seat(), "le joueur s'assoit à la fenêtre");
    // The player's camera takes over before the outside one is freed, so the view passes directly
    // from one to the other.
    if (engine::Camera3D* own = player->camera()) own->make_current();
    if (outside) outside->queue_free();
    player->set_tram_look_yaw(0.55f);
    player->set_camera_pitch(-0.12f);
    co_await settle(0.5);
    co_await shot(r, "2_interieur");
    if (!player || !train) co_return r._fail("joueur ou train disparu");
    check_seated(r, *player.get(), *train.get(), "à quai");

    // The look direction for the whole ride, set before departure; the viewpoint pictures are
    // taken with it.
    player->set_tram_look_yaw(-1.0f);
    player->set_camera_pitch(0.15f);
    // Ends the long hold, so that the train leaves after half a second and not after the remaining
    // time.
    train->motion.dwell_left = 0.5;
    if (!co_await r._wait_until([train] { return train && train->motion_state() == TramMotionState::RUNNING; }, 20.0)) {
        co_return r._fail("le train ne part pas");
    }

    // The ride.
    WindowViews views(window_views());
    // Starts at minus infinity so that the first frame sets it; any value of 0 or more means the
    // camera reached a wall.
    double worst = -TramVehicle::INF;
    double ridden_for = 0.0;
    double t_prev = r._sim_time();
    tree.set_time_scale(TIME_SCALE);
    while (ridden_for < RIDE_LIMIT) {
        co_await engine::next_frame();
        if (!net || !train || !player) break;
        const double now = r._sim_time();
        ridden_for += now - t_prev;
        t_prev = now;
        if (train->speed() > 0.1) r._progress(engine::format("train_fenetres : en route (%.0f m)", train->head_distance()));
        // Moves the player with the car before measuring, so that the gap does not include the
        // distance the train ran since the last update.
        if (rides(player.get(), train.get())) player->_follow_tram();
        worst = std::max(worst, camera_gap(*player.get(), *train.get()));
        for (const WindowView& view : views.passed(seat_car_centre(*train.get()), VIEW_REACH)) {
            // Pictures are taken at normal speed, so the train does not run far past the viewpoint
            // while the capture is pending.
            tree.set_time_scale(1.0);
            co_await shot(r, view.name);
            tree.set_time_scale(TIME_SCALE);
            // Restarts the clock after the capture, so that its duration does not count towards
            // RIDE_LIMIT.
            t_prev = r._sim_time();
        }
        // The train can vanish during a capture, and the next line dereferences it.
        if (!train) break;
        // The distance condition keeps the halt at the first platform from counting as the
        // arrival.
        if (train->is_stopped_at_platform() && train->head_distance() > ARRIVAL_PAST) break;
    }
    tree.set_time_scale(1.0);
    if (!net || !train || !player) co_return r._fail("réseau, train ou joueur disparu");

    // Arrival.
    r._check(worst < 0.0, engine::format("voyageur dans la caisse, loin des parois, pendant tout le trajet (écart %.2f m)", worst));
    if (!r._check(train->is_stopped_at_platform() && train->head_distance() > ARRIVAL_PAST,
                  engine::format("le train s'arrête (%.0f m sur %.0f m)", train->head_distance(), line->length()))) {
        co_return;
    }
    // The head may stand slightly past the stop, so the search starts 1 m back. For a stop at 2850
    // m and a head at 2850.3 m, it starts at 2849.3 m and still finds that stop.
    const TramStop* reached = line->next_stop_after(train->head_distance() - 1.0);
    // Measured from the seat car and not from the head of the train, as that is where the
    // passenger is.
    const double off = glm::length(seat_car_centre(*train.get()) - station);
    r._check(off <= AT_STATION, engine::format("arrêt à Pont-Rousseau (%s, à %.0f m de la gare)", reached ? reached->name.c_str() : "?", off));
    engine::log::report(engine::format("train_fenetres : arrêt à %.0f m, annonce « %s », vues manquées %s", train->head_distance(),
                                       net->last_announcement.c_str(), views.missed().c_str()));
    // Viewpoints leave the set as they are passed, so an empty one means that none was missed. The
    // report above names the others.
    r._check(views.empty(), "vues par la fenêtre prises (viaduc, Loire)");
    check_seated(r, *player.get(), *train.get(), "à Pont-Rousseau");

    const glm::vec3 exit_local = train->part_transform(train->seat_part()).inverse().xform(train->exit_position());
    // The sign of x in the car's own axes tells the platform side. An exit at x = 1.6 gives a yaw
    // of -π/2, a quarter turn towards it.
    player->set_tram_look_yaw(exit_local.x > 0.0f ? -static_cast<float>(std::numbers::pi / 2.0) : static_cast<float>(std::numbers::pi / 2.0));
    if (rides(player.get(), train.get())) player->_follow_tram();
    co_await settle(0.5);
    co_await shot(r, "5_pont_rousseau_fenetre");

    r._press_interact();
    co_await r._wait_until([player] { return player && !player->riding_tram(); }, 10.0);
    if (!r._check(player && !player->riding_tram(), "le joueur est descendu")) co_return;
    co_await settle(1.5);
    if (!player || !train) co_return r._fail("joueur ou train disparu");
    face(*player.get(), train->part_transform(train->seat_part()).origin, 0.6f);
    co_await settle(0.5);
    co_await shot(r, "6_pont_rousseau_quai");
    set_clock(tree, NIGHT_HOUR, true);
    co_await settle(1.5);
    co_await shot(r, "7_pont_rousseau_nuit");
    // Puts the daytime clock back after the night picture, before the last check.
    set_clock(tree, DAY_HOUR, true);
    if (!player) co_return r._fail("joueur disparu");
    const glm::vec3 at = player->global_position();
    const double ground = ScenarioLauncher::_drawn_ground(at);
    r._check(at.y > ground - 0.5, engine::format("le joueur est sur le sol à Pont-Rousseau (%.2f / %.2f)", at.y, ground));
}

engine::Task<void> TrainFenetresScenario::perf_ab(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport) {
    // The camera belongs to the caller, so it is held through a reference that can be tested
    // before the measurement starts.
    engine::ObjectRef<engine::Camera3D> cam(&camera);
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<TrainNetwork> net = tree.service<TrainNetwork>(TrainNetwork::NODE_NAME);
    if (!r._check(net && net->ready_all(), "réseau ferré prêt")) co_return;
    int route = -1;
    for (size_t i = 0; i < net->routes.size(); ++i) {
        // There is no break, so the last serving route is the one used.
        if (serves(*net.get(), i)) route = static_cast<int>(i);
    }
    if (!r._check(route >= 0, "trajet de Nantes à Pont-Rousseau")) co_return;
    const RouteInfo& info = net->route_info[static_cast<size_t>(route)];
    TrainVehicle* made = net->_new_train(KIND, info.services.empty() ? -1 : info.services.front());
    net->_start(*made, route, made->body_length() + 1.0);
    // An hour of hold keeps the train still, so that both states are measured on the same scene.
    made->hold(3600.0);
    const engine::ObjectRef<TrainVehicle> train(made);

    const engine::Transform3D seat = train->seat_transform();
    const glm::vec3 eye = seat.origin + glm::vec3(0.0f, train->eye_height(), 0.0f);
    const glm::vec3 across = glm::normalize(seat.basis[0]);
    // The third axis of the basis points backwards, hence the sign.
    const glm::vec3 forward = -glm::normalize(seat.basis[2]);
    // One view from the platform and two from the seated eye: across the car, 0.6 m down over 10 m
    // or about 3 degrees, and along it, turned about 17 degrees away from the across axis by the 3
    // m offset.
    const std::vector<AbView> views = {
        {"quai", outside_view(*train.get())},
        {"a_bord", engine::Transform3D::looking_at(eye, eye + across * 10.0f - glm::vec3(0.0f, 0.6f, 0.0f))},
        {"a_bord_couloir", engine::Transform3D::looking_at(eye, eye + forward * 10.0f - across * 3.0f - glm::vec3(0.0f, 1.0f, 0.0f))},
    };
    if (!cam) co_return;
    const auto toggle = [&tree](bool on) { TrainVehicle::set_windows(&tree, on); };
    co_await AbMeasure::measure(r, *cam.get(), viewport, views, AB_NAME, toggle);
    // The measurement switches the windows on and off, so they are put back on here whatever state
    // it ended in.
    TrainVehicle::set_windows(&tree, true);
}

}  // namespace game
