#include "src/tram/scenarios/tram_blocage_scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/surface_height.h"
#include "src/traffic/traffic_cars.h"
#include "src/tram/blockage_guard.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr const char* CAR_MODEL = "citadine";
constexpr glm::vec3 CAR_COLOUR{0.55f, 0.07f, 0.06f};
constexpr double CAR_LIFT = 0.4;      // m above the track
constexpr double PLAYER_BEHIND = 12.0;  // m behind the car, along the track
constexpr double PLAYER_ASIDE = 4.5;    // m right of the track
constexpr double PLAYER_LIFT = 0.5;     // m above the ground
constexpr double BACK_ASIDE = 6.0;      // m right of the track, far behind
constexpr double BACK_LOOK = 30.0;      // m further back the player looks
constexpr double HONK_MARGIN = 1.0;     // s past the honk delay the head has stood
constexpr double HELD_MIN = 1.0;        // s both trams have stood
constexpr double STAY_LIMIT = 0.5;      // m the watched car may move
constexpr double FIRST_SHORT = 2.0;     // m the first tram stops before the car
constexpr double RESTART_PAST = 5.0;    // m past the car of a restarted first tram
constexpr double SECOND_NEAR = 120.0;   // m before the stop of a restarted second tram
constexpr float SHOVE_LIMIT = 0.5f;     // m the car may settle before it counts as moved
constexpr const char* PEDESTRIANS = "npc";  // the group of the street's pedestrians

// The track's right vector, (-d.z, 0, d.x).
glm::dvec3 right_of(glm::dvec3 d) { return glm::normalize(glm::dvec3(-d.z, 0.0, d.x)); }

// The player standing still at `p` (0.5 m above the higher of p and the walkable surface),
// facing the ground point `look`.
void stand_player(Player& player, glm::dvec3 p, glm::dvec3 look) {
    const double ground = std::max(p.y, SurfaceHeight::at({p.x, p.z}));
    const double yaw = std::atan2(look.x - p.x, look.z - p.z) + M_PI;
    player.place_at({p.x, ground + PLAYER_LIFT, p.z}, yaw);
    player.set_velocity(glm::vec3(0.0f));
    player.set_camera_yaw(0.0f);
    player.set_camera_pitch(0.0f);
}

// (lateral distance, distance along) of the car from the line; not numbers without the car.
std::pair<double, double> car_on_line(const TramLine& line, const engine::ObjectRef<VehicleBase>& car) {
    if (!car) return {NAN_VALUE, NAN_VALUE};
    const glm::vec3 p = car->global_position();
    const auto [along, lateral] = line.closest_between({p.x, p.z}, 0.0, line.length());
    return {lateral, along};
}

// Where the shown camera stands against the watched point, and the player with it: what a
// guard that took the point for hidden saw.
std::string view_text(const Player& player, glm::vec3 watched, int second) {
    const engine::Camera3D* camera = engine::Camera3D::current();
    const glm::vec3 p = player.global_position();
    if (!camera) return engine::format("à %d s : aucune caméra ; joueur en (%.1f, %.1f, %.1f)", second, p.x, p.y, p.z);
    const glm::vec3 c = camera->global_position();
    return engine::format("à %d s : caméra %s en (%.1f, %.1f, %.1f), à %.1f m de la voiture, %s ; joueur en (%.1f, %.1f, %.1f), %s",
                          second, std::string(camera->name()).c_str(), c.x, c.y, c.z, glm::distance(c, watched),
                          BlockageGuard::hidden_from(camera, glm::dvec3(watched)) ? "cachée" : "en vue", p.x, p.y, p.z,
                          player.get_current_state().c_str());
}

float ground_distance(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// The car moved before any guard could act: by how much, when, and the nearest vehicle body
// and the first tram then.
std::string shove_text(ScenarioLauncher& r, const VehicleBase& car, glm::vec3 left_at, double after, const TramVehicle& first) {
    const glm::vec3 p = car.global_position();
    std::string nearest = "aucun";
    float best = 30.0f;
    r.tree()->for_each_in_group<engine::Node3D>(VehicleBase::GROUP, [&](engine::Node3D& n) {
        if (&n == &car) return;
        const float d = glm::distance(n.global_position(), p);
        if (d < best) {
            best = d;
            nearest = engine::format("%s à %.1f m", std::string(n.name()).c_str(), d);
        }
    });
    return engine::format("voiture déplacée de %.1f m %.1f s après sa pose (%.1f m plus haut) ; véhicule le plus proche : %s ; "
                          "première rame à %.0f m, %.1f m/s",
                          ground_distance(p, left_at), after, p.y - left_at.y, nearest.c_str(), first.head_distance(), first.speed());
}

}  // namespace

// The trams the scenario keeps out of service, with the line each starts again on.
struct TramBlocageScenario::HeldTrams {
    engine::ObjectRef<TramNetwork> network;
    std::vector<std::pair<engine::ObjectRef<TramVehicle>, std::shared_ptr<TramLine>>> trams;

    // Parks every tram of `held_ones` but `keep` and takes them out of the network's restart
    // queue, so none of them comes onto the track while the scenario runs.
    void hold(TramNetwork& n, const std::vector<TramVehicle*>& held_ones, const std::vector<engine::ObjectRef<TramVehicle>>& keep) {
        network = engine::ObjectRef<TramNetwork>(&n);
        const auto taken = [&keep, &held_ones](const TramVehicle* t) {
            return std::find(held_ones.begin(), held_ones.end(), t) != held_ones.end() &&
                   std::none_of(keep.begin(), keep.end(), [t](const auto& k) { return k.get() == t; });
        };
        for (TramVehicle* t : held_ones) {
            if (taken(t)) n.park_tram(*t);
        }
        for (auto& [tram, line] : n.waiting) {
            if (taken(tram)) trams.emplace_back(engine::ObjectRef<TramVehicle>(tram), line);
        }
        std::erase_if(n.waiting, [&taken](const auto& w) { return taken(w.first); });
    }

    // Gives the held trams back to the restart queue.
    void release() {
        if (!network) return;
        for (auto& [tram, line] : trams) {
            if (tram && tram->parked()) network->waiting.emplace_back(tram.get(), line);
        }
        trams.clear();
    }
};

namespace {

void unqueue(TramNetwork& network, const TramVehicle* tram) {
    std::erase_if(network.waiting, [tram](const auto& w) { return w.first == tram; });
}

// The first line, in network order, with the stop far enough from its start and its end.
std::shared_ptr<TramLine> line_serving(const TramNetwork& network, double& stop_at) {
    const double from_start = TramBlocageScenario::SECOND_HEAD + TramVehicle::total_length() + 20.0;
    const double before_end = TramBlocageScenario::CAR_PAST_STOP + 30.0;
    for (const std::shared_ptr<TramLine>& line : network.lines) {
        const TramStop* stop = ScenarioLauncher::_stop(*line, TramBlocageScenario::STOP);
        if (stop && stop->distance > from_start && stop->distance < line->length() - before_end) {
            stop_at = stop->distance;
            return line;
        }
    }
    return nullptr;
}

}  // namespace

const TramVehicle* TramBlocageScenario::queue_head(const TramNetwork& network, const TramVehicle& tram, const engine::Node* car) {
    if (!car) return nullptr;
    if (tram.blocker().get() == car) return &tram;
    const BlockageCause cause = network.guard().cause_of(tram);
    if (cause.node.get() != car) return nullptr;
    return dynamic_cast<const TramVehicle*>(cause.root);
}

engine::Task<bool> TramBlocageScenario::place(ScenarioLauncher& r, engine::ObjectRef<TramNetwork> network,
                                              engine::ObjectRef<TramVehicle> tram, std::shared_ptr<TramLine> line, double wanted) {
    const double until = r._sim_time() + PLACE_WAIT;
    const std::string name = tram ? std::string(tram->name()) : std::string("rame");
    while (network && tram) {
        for (double head = wanted; head >= wanted - PLACE_BACK - 1e-9; head -= PLACE_STEP) {
            if (!network->traffic().can_place(*line, head, network->guided(), tram.get())) continue;
            unqueue(*network.get(), tram.get());
            tram->set_line_index(network->index_of(line.get()));
            tram->start_on(line, head);
            r._check(true, engine::format("%s posée à %.0f m", name.c_str(), head));
            co_return true;
        }
        if (r._sim_time() >= until) break;
        co_await r._wait_sim(0.5);
    }
    r._check(false, engine::format("%s posée vers %.0f m", name.c_str(), wanted));
    co_return false;
}

engine::Task<void> TramBlocageScenario::run(ScenarioLauncher& r, bool live) {
    TrafficCars* traffic = TrafficCars::instance();
    const bool traffic_on = traffic && traffic->enabled();
    if (traffic && !live) traffic->set_enabled(false);
    // The street population too: a pedestrian crossing the track between the tram and the car
    // is the tram's obstacle instead of the car, and where pedestrians walk when the trams come
    // depends on how the spawner's work fell over the frames. The world reset after the
    // scenario starts them again.
    if (!live) r._clear_pedestrians();
    HeldTrams held;
    co_await steps(r, held, live);
    held.release();
    if (TrafficCars* t = TrafficCars::instance(); t && traffic_on && !live) t->set_enabled(true);
}

engine::Task<void> TramBlocageScenario::steps(ScenarioLauncher& r, HeldTrams& held, bool live) {
    const engine::ObjectRef<TramNetwork> network = r.tree()->service<TramNetwork>(TramNetwork::NODE_NAME);
    const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!r._check(network && player, "réseau de tram et joueur présents")) co_return;
    const auto ready = [network] { return network && network->ready_all(); };
    (void)co_await r._wait_until(ready, READY_WAIT);
    if (!network || !player) co_return r._fail("réseau de tram ou joueur disparu");

    double stop_at = 0.0;
    const std::shared_ptr<TramLine> line = line_serving(*network.get(), stop_at);
    if (!r._check(line != nullptr, engine::format("trajet qui dessert %s (ligne %s)", STOP,
                                                  line && !line->ref.empty() ? line->ref.c_str() : "-"))) {
        co_return;
    }
    const glm::dvec3 stop_point = line->position_at(stop_at);
    if (!co_await r._wait_area({stop_point.x, stop_point.z}, STOP_AREA, std::string("arrêt ") + STOP)) co_return;
    const glm::dvec3 back_point = line->position_at(std::max(0.0, stop_at - PLAYER_BACK));
    if (!co_await r._wait_area({back_point.x, back_point.z}, BACK_AREA, "voie derrière les rames")) co_return;
    if (!network || !player) co_return r._fail("réseau de tram ou joueur disparu");

    // The line's own trams (a scenario before this one may have moved them to other lines): the
    // first two taken out of service and out of the restart queue to be placed, the line's other
    // trams (and, unless live, every other tram of the network) parked and held until the end.
    const std::vector<TramVehicle*> line_trams = network->trams_of(*line);
    std::vector<engine::ObjectRef<TramVehicle>> own(line_trams.begin(), line_trams.end());
    if (!r._check(own.size() >= 2, engine::format("deux rames sur le trajet (%d)", static_cast<int>(own.size())))) co_return;
    const engine::ObjectRef<TramVehicle> first = own[0];
    const engine::ObjectRef<TramVehicle> second = own[1];
    held.hold(*network.get(), live ? line_trams : network->trams, {first, second});
    for (const auto& t : {first, second}) {
        network->park_tram(*t.get());
        unqueue(*network.get(), t.get());
    }
    if (!co_await place(r, network, first, line, stop_at - FIRST_HEAD)) co_return;
    if (!co_await place(r, network, second, line, stop_at - SECOND_HEAD)) co_return;
    if (!network || !player || !first || !second) co_return r._fail("réseau, joueur ou rames disparus");

    // The car, left across the track's right rail.
    const double car_at = stop_at + CAR_PAST_STOP;
    const glm::dvec3 track = line->position_at(car_at);
    const glm::dvec3 d = line->direction_at(car_at);
    const glm::dvec3 right = right_of(d);
    std::unique_ptr<VehicleBase> made = VehicleFactory::create_parked(CAR_MODEL, CAR_COLOUR, Glass::CLOSED);
    made->set_name(CAR_NAME);
    engine::Node* scene = r.tree()->current_scene() ? r.tree()->current_scene() : r.tree()->root();
    const engine::ObjectRef<VehicleBase> car(scene->add(std::move(made)));
    car->place_at(track + right * CAR_ASIDE + glm::dvec3(0.0, CAR_LIFT, 0.0), std::atan2(d.x, d.z));
    stand_player(*player.get(), track - d * PLAYER_BEHIND + right * PLAYER_ASIDE, track);

    r._waiting_for(engine::format("voiture sur la voie du trajet %s à %.0f m (arrêt %s à %.0f m), rames à %.0f et %.0f m",
                                  line->name.c_str(), car_at, STOP, stop_at, first->head_distance(), second->head_distance()));
    if (live) {
        // The city runs on round the queue: its cars, its pedestrians and the other lines' trams.
        const TrafficCars* traffic = TrafficCars::instance();
        const int cars = traffic && traffic->enabled() ? traffic->active_count() : 0;
        int walkers = 0;
        r.tree()->for_each_in_group<engine::Node3D>(PEDESTRIANS, [&walkers](engine::Node3D&) { ++walkers; });
        const auto others = std::count_if(network->trams.begin(), network->trams.end(), [&line_trams](const TramVehicle* t) {
            return !t->parked() && std::find(line_trams.begin(), line_trams.end(), t) == line_trams.end();
        });
        r._check(cars > 0 && walkers > 0 && others > 0,
                 engine::format("ville vivante : %d voitures, %d passants, %d rames des autres lignes en service", cars, walkers,
                                static_cast<int>(others)));
    }
    const BlockageGuard& guard = network->guard();
    const int honks = guard.stat("honks");

    const engine::Node* car_node = car.get();
    const glm::vec3 left_at = car->global_position();
    const double left_time = r._sim_time();
    std::string shoved;  // what stood around the car when it first moved
    const auto standing = [&r, network, first, second, car, car_node, left_at, left_time, &shoved] {
        if (shoved.empty() && car && first && ground_distance(car->global_position(), left_at) > SHOVE_LIMIT) {
            shoved = shove_text(r, *car.get(), left_at, r._sim_time() - left_time, *first.get());
        }
        if (!network || !first || !second) return true;
        const TramVehicle* head = queue_head(*network.get(), *first.get(), car_node);
        return head && network->guard().held_time(*head) > BlockageGuard::HONK_AFTER + HONK_MARGIN &&
               network->guard().held_time(*first.get()) > HELD_MIN && network->guard().held_time(*second.get()) > HELD_MIN;
    };
    (void)co_await r._wait_until(standing, QUEUE_WAIT);
    if (!network || !first || !second) co_return r._fail("réseau ou rames disparus");
    const auto text_of = [&guard](const TramVehicle& t) {
        const std::string_view c = guard.cause_text(t);
        return c.empty() ? std::string("-") : std::string(c);
    };
    r._check(standing(), engine::format("file de deux rames arrêtées derrière la voiture (%s, %s)", text_of(*first.get()).c_str(),
                                        text_of(*second.get()).c_str()));
    r._check(car_at - first->head_distance() > FIRST_SHORT,
             engine::format("la première rame s'arrête avant la voiture (%.1f m%s)", car_at - first->head_distance(),
                            shoved.empty() ? "" : ("; " + shoved).c_str()));
    const engine::Node* blocker = first->blocker().get();
    const auto [aside, along] = car_on_line(*line, car);
    r._check(queue_head(*network.get(), *first.get(), car.get()) != nullptr,
             engine::format("la voiture est l'obstacle relevé (%s ; voiture à %.1f m de l'axe, à %.0f m du trajet ; rame à %.0f m, %s, "
                            "signaux %.1f m)",
                            blocker ? std::string(blocker->name()).c_str() : "aucun", aside, along, first->head_distance(),
                            std::string(first->motion_state_name()).c_str(), network->traffic().free_distance(*first.get())));

    const auto honked = [network, honks] { return network && network->guard().stat("honks") > honks; };
    r._check(co_await r._wait_until(honked, 10.0), "la rame klaxonne");
    r.start(r._capture("tram_blocage_file"));

    // In view: the car stays and no tram is taken away, long past the tow delay.
    const glm::vec3 watched_from = car ? car->global_position() : glm::vec3(0.0f);
    double moved = 0.0;
    std::string seen_from;  // where the camera stood when the car first moved
    for (int s = 1; s <= static_cast<int>(WATCH); ++s) {
        co_await r._wait_sim(1.0);
        if (car) moved = std::max(moved, static_cast<double>(glm::distance(car->global_position(), watched_from)));
        if (moved >= STAY_LIMIT && seen_from.empty() && player) seen_from = view_text(*player.get(), watched_from, s);
        if (s % 10 == 0) r._progress(engine::format("joueur face à la voiture, %d s", s));
    }
    if (!network || !player || !first || !second) co_return r._fail("réseau, joueur ou rames disparus");
    r._check(car && moved < STAY_LIMIT, engine::format("sous les yeux du joueur, la voiture reste en place (%.2f m%s)", moved,
                                                       seen_from.empty() ? "" : ("; " + seen_from).c_str()));
    r._check(!first->parked() && !second->parked(), "aucune rame retirée sous les yeux du joueur");

    // Far behind the queue, looking away from it.
    const double back_at = std::max(0.0, stop_at - PLAYER_BACK);
    const glm::dvec3 back = line->position_at(back_at);
    const glm::dvec3 back_right = right_of(line->direction_at(back_at));
    const glm::dvec3 further = line->position_at(std::max(0.0, back_at - BACK_LOOK));
    stand_player(*player.get(), back + back_right * BACK_ASIDE, back_at > BACK_LOOK ? further : back - line->direction_at(back_at) * BACK_LOOK);

    const auto restarted = [first, second, car_at, stop_at] {
        if (!first || !second) return true;
        return (first->parked() || first->head_distance() > car_at + RESTART_PAST) && second->head_distance() > stop_at - SECOND_NEAR;
    };
    int waited = 0;
    while (!restarted() && waited < RESTART_LIMIT) {
        co_await r._wait_sim(1.0);
        ++waited;
        if (waited % 10 == 0 && first) {
            const std::string cause = text_of(*first.get());
            r._progress(engine::format("file arrêtée depuis le départ du joueur : %d s (%s)", waited,
                                       cause == "-" ? "roule" : cause.c_str()));
        }
    }
    if (!network) co_return r._fail("réseau de tram disparu");
    const auto [cleared, cleared_along] = car_on_line(*line, car);
    (void)cleared_along;
    r._waiting_for(engine::format("dépanneuse %d, retraits %d, rames garées %d ; voiture à %.1f m de la voie", guard.stat("towed"),
                                  guard.stat("removed"), guard.stat("parked"), cleared));
    r._check(!car || cleared > TramVehicle::CLEARANCE, "voiture dégagée de la voie hors de vue");
    r._check(restarted(), engine::format("la file de rames repart en moins de %d s (%.0f s)", RESTART_LIMIT, static_cast<double>(waited)));
    if (car) car->queue_free();
}

}  // namespace game
