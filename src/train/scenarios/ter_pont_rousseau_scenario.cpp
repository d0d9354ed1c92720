/*
 * Plays one scripted train ride as a coroutine and turns what happens into checks. The entry
 * coroutine picks a route, spawns a train on it, boards the player through the normal interaction
 * and hands over to a frame loop that only measures. That loop fills a Ride record, which is
 * judged afterwards in one place, so a bad value does not cut the ride short. Arrival, alighting,
 * the tram stop and the departure are then checked in that order while the train stands at the
 * platform. Objects can vanish during a co_await, so references are tested again after waits.
 */
#include "src/train/scenarios/ter_pont_rousseau_scenario.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/train/scenarios/train_ride_kit.h"
#include "src/train/train_announcement_label.h"
#include "src/train/train_network.h"
#include "src/train/train_tracks.h"
#include "src/train/train_vehicle.h"
#include "src/tram/tram_network.h"

namespace game {

namespace {

using Scn = TerPontRousseauScenario;

// What the ride measured; `ok` false when it ended without a verdict.
struct Ride {
    bool ok = false;
    double time = 0.0;
    double distance = 0.0;
    double max_speed = 0.0;
    // Longest straight-line move of the player between two measured frames, in metres; it is only
    // reported, and jump_excess carries the verdict.
    double max_step = 0.0;
    // Largest amount by which a step went over its allowance. It starts at minus infinity so that
    // the first sample replaces it, and it stays negative while each step is within bounds.
    double jump_excess = -Scn::INF;
    // Highest terrain height minus track bed height, sampled only outside tunnels and off rail
    // decks. Positive means the ground covers the bed.
    double max_below = -Scn::INF;
    double max_deck_gap = 0.0;
    std::string deck_worst;
    int on_decks = 0;
    // Latched by the first deck that is high enough, which also limits the viaduct picture to one.
    bool viaduct = false;
    bool aboard = true;
};

// Projects p on the segment and clamps the parameter, so points past an end measure to that end.
// With a (0,0), b (10,0) and p (13,4), t is 130/100, clamped to 1, and the result is 5. A
// zero-length segment keeps t at 0 and avoids the division.
double segment_distance(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
    const glm::dvec2 ab = b - a;
    const double len2 = glm::dot(ab, ab);
    const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return glm::length(p - (a + ab * t));
}

// Takes a world position and an x/z pair; the height of the first is dropped so that platforms,
// rails and map points at different levels compare fairly.
double horizontal(glm::dvec3 a, glm::dvec2 b) { return glm::length(glm::dvec2(a.x, a.z) - b); }

// Both null tests matter: without them a player on foot and a missing train would compare null
// with null and count as aboard.
bool rides(const Player* player, const TrainVehicle* train) { return player && train && player->riding_tram() == train; }

// The track under the seat car's centre against the rail decks and the terrain there.
void measure_track(Ride& ride, ScenarioLauncher& r, const TramLine& route, const RouteInfo& info, double at) {
    // In a tunnel the terrain above the track is normal and would spoil max_below.
    if (TrainTracks::in_spans(at, info.tunnels)) return;
    const glm::dvec3 p = route.position_at(at);
    const glm::dvec2 xz(p.x, p.z);
    // Decks and terrain are compared with the bed under the rails, not with the top of the rail
    // that the route gives.
    const double bed = p.y - TrainTracks::RAIL_TOP;
    const double terrain = TerrainMesher::height_at(xz);
    const DeckRecord* nearest = nullptr;
    double gap = Scn::INF;
    std::string ids;
    for (const uint32_t i : BridgeDecks::candidates_at(xz)) {
        const DeckRecord& deck = BridgeDecks::decks()[i];
        // The candidates are only a first selection by position, so the kind and the actual
        // outline are tested here.
        if (deck.kind != "rail" || !BridgeDecks::covers(deck, xz)) continue;
        // Collects each rail deck covering the point, not just the chosen one, so that the report
        // shows when several are stacked.
        ids += (ids.empty() ? "" : ", ") + deck.id;
        const double g = std::abs(BridgeDecks::height_on(deck, xz) - bed);
        // Where decks overlap, the one closest in height is taken as the one carrying the track.
        // For a bed at 12.0 m and decks at 11.8 m and 6.0 m, the gap is 0.2 m, not 6.0 m.
        if (g < gap) {
            gap = g;
            nearest = &deck;
        }
    }
    if (!nearest) {
        // Only open track gets here. A bed at 10.0 m under terrain at 10.2 m gives 0.2, while a
        // bed above the ground gives a negative value.
        ride.max_below = std::max(ride.max_below, terrain - bed);
        return;
    }
    ++ride.on_decks;
    if (gap > ride.max_deck_gap) {
        ride.max_deck_gap = gap;
        ride.deck_worst = engine::format("%.0f m (%s)", at, ids.c_str());
    }
    if (!ride.viaduct && BridgeDecks::height_on(*nearest, xz) - terrain > Scn::VIADUCT_CLEARANCE) {
        ride.viaduct = true;
        // Started as its own task and not awaited, since this is a plain function called from the
        // frame loop and the ride must go on.
        r.start(r._capture("ter_viaduc"));
    }
}

// Measures the ride frame by frame until the first platform stop after departure, the time limit,
// or the loss of the train or player. The route, stop and info come by value because they must
// outlive the suspensions. Each return without a verdict has already reported its failure, so the
// caller just leaves.
engine::Task<Ride> ride_to_station(ScenarioLauncher& r, engine::ObjectRef<TrainNetwork> net, engine::ObjectRef<TrainVehicle> train,
                                   std::shared_ptr<TramLine> route, TramStop stop, RouteInfo info, engine::ObjectRef<Player> player) {
    Ride ride;
    engine::SceneTree& tree = *r.tree();
    // The scale is global to the tree, so each way out of this function has to set it back to 1.
    tree.set_time_scale(Scn::TIME_SCALE);
    const double start = train->head_distance();
    glm::vec3 last_pos = player->global_position();
    double last_seat = seat_distance(*train.get());
    double last_move = 0.0;
    double reported = start;
    double t_prev = r._sim_time();
    while (ride.time < Scn::RIDE_LIMIT) {
        co_await engine::next_frame();
        if (!net || !train || !player) break;
        const double now = r._sim_time();
        const double dt = now - t_prev;
        t_prev = now;
        // A frame in which game time stood still adds nothing, and skipping it leaves the last
        // position and seat distance for the next real step.
        if (dt <= 0.0) continue;
        ride.time += dt;
        if (!rides(player.get(), train.get())) {
            // Ends the measuring only; the station tests after the loop still decide whether a
            // verdict is returned.
            ride.aboard = false;
            break;
        }
        ride.max_speed = std::max(ride.max_speed, train->speed());
        const double seat = seat_distance(*train.get());
        const double move = std::abs(seat - last_seat);
        // The player may follow the car a frame late, so the larger of this move and the previous
        // one counts, plus 2 m of slack. With moves of 1.0 m now and 1.7 m before, the allowance
        // is 3.7 m, and a step of 1.6 m gives an excess of -2.1 m.
        const double allowance = std::max(move, last_move) + 2.0;
        const glm::vec3 pos = player->global_position();
        const double step = glm::length(glm::dvec3(pos - last_pos));
        ride.max_step = std::max(ride.max_step, step);
        ride.jump_excess = std::max(ride.jump_excess, step - allowance);
        last_pos = pos;
        last_seat = seat;
        last_move = move;
        measure_track(ride, r, *route, info, seat);
        // Half a metre of tolerance against the drawn ground. Falling below it aborts the ride at
        // once, unlike the track measures, which are judged at the end.
        if (pos.y < ScenarioLauncher::_drawn_ground(pos) - 0.5) {
            r._fail(engine::format("le joueur passe sous le sol (%.0f m)", train->head_distance()));
            tree.set_time_scale(1.0);
            co_return Ride{};
        }
        if (train->head_distance() - reported > 100.0) {
            reported = train->head_distance();
            r._progress(engine::format("ter_pont_rousseau : en route (%.0f m)", reported));
        }
        // The extra 10 m keep the initial halt in Nantes from counting as the arrival. With a
        // start at 58 m, a platform stop ends the loop only past 68 m.
        if (train->is_stopped_at_platform() && train->head_distance() > start + 10.0) break;
    }
    tree.set_time_scale(1.0);
    if (!net || !train || !player) {
        r._fail("réseau, train ou joueur disparu");
        co_return Ride{};
    }
    if (!train->is_stopped_at_platform()) {
        r._fail(engine::format("le TER n'arrive pas à %s (%.0f m sur %.0f m)", Scn::STATION, train->head_distance(), stop.distance));
        co_return Ride{};
    }
    // A coarse test that this is the right station, since the loop ends at whichever platform
    // comes first. The precise 1 m check follows in run.
    if (std::abs(train->head_distance() - stop.distance) > 50.0) {
        r._fail(engine::format("le TER s'arrête ailleurs qu'à %s (%.0f m, gare à %.0f m)", Scn::STATION, train->head_distance(), stop.distance));
        co_return Ride{};
    }
    ride.distance = train->head_distance() - start;
    ride.ok = true;
    co_return ride;
}

// Reports the figures first, then checks them one by one, so that a failing value can be read next
// to the others. Speeds are in m/s and are multiplied by 3.6 for display.
void judge_ride(ScenarioLauncher& r, const Ride& ride, double cruise) {
    engine::log::report(engine::format(
        "ter_pont_rousseau : %.0f m en %.0f s (temps du jeu, %.0f km/h de moyenne), vitesse max %.0f km/h, pas max %.2f m, "
        "voie %.2f m au plus sous le sol, %.2f m d'un tablier, viaduc %s",
        ride.distance, ride.time, ride.time > 0.0 ? ride.distance / ride.time * 3.6 : 0.0, ride.max_speed * 3.6, ride.max_step,
        ride.max_below, ride.max_deck_gap, ride.viaduct ? "vu" : "non"));
    r._check(ride.time > Scn::RIDE_MIN && ride.time < Scn::RIDE_MAX,
             engine::format("temps de trajet plausible (%.0f s, de %.0f à %.0f)", ride.time, Scn::RIDE_MIN, Scn::RIDE_MAX));
    // Allows 0.05 m/s of rounding over the cruise speed. The lower bound of 10 m/s, or 36 km/h,
    // shows that the train really ran and did not crawl.
    r._check(ride.max_speed <= cruise + 0.05 && ride.max_speed > 10.0,
             engine::format("vitesse dans les bornes (max %.0f km/h, limite %.0f)", ride.max_speed * 3.6, cruise * 3.6));
    r._check(ride.aboard, "le joueur est resté à bord pendant tout le trajet");
    r._check(ride.jump_excess < 0.0,
             engine::format("aucun saut de position du joueur (pas de %.2f m au plus d'une image à l'autre)", ride.max_step));
    r._check(ride.max_below < Scn::BELOW_GROUND, engine::format("voie jamais sous le sol rendu (%.2f m au plus)", ride.max_below));
    // With no frame on a deck the gap stays 0 and this passes; the viaduct check below is the one
    // that needs at least one deck.
    r._check(ride.max_deck_gap < Scn::DECK_GAP,
             engine::format("voie à la hauteur des tabliers mesurés (écart %.2f m au plus, à %s ; %d images sur tablier)", ride.max_deck_gap,
                            ride.deck_worst.c_str(), ride.on_decks));
    r._check(ride.viaduct, engine::format("le TER passe sur un viaduc (tablier à plus de %.0f m du sol)", Scn::VIADUCT_CLEARANCE));
}

// Looks for the named stop on each line with the wanted ref and keeps the one nearest to the
// player, since the same name can occur on several lines and in both stop lists.
engine::Task<void> check_tram(ScenarioLauncher& r, engine::ObjectRef<Player> player) {
    const engine::ObjectRef<TramNetwork> trams = r.tree()->service<TramNetwork>(TramNetwork::NODE_NAME);
    if (!r._check(trams.alive(), "réseau de tram présent") || !player) co_return;
    const glm::vec3 at = player->global_position();
    const glm::dvec2 me(at.x, at.z);
    double best = Scn::INF;
    glm::dvec3 point(0.0);
    for (const std::shared_ptr<TramLine>& line : trams->lines) {
        if (line->ref != Scn::TRAM_LINE) continue;
        for (const auto* list : {&line->stops, &line->terminal_stops}) {
            for (const TramStop& s : *list) {
                if (s.name != Scn::TRAM_STOP) continue;
                const glm::dvec3 p = line->position_at(s.distance);
                const double d = horizontal(p, me);
                if (d < best) {
                    best = d;
                    point = p;
                }
            }
        }
    }
    // When nothing matched, the distance is still infinite, which fails here and is printed as -1.
    if (!r._check(best < Scn::TRAM_REACH,
                  engine::format("ligne %s du tram : arrêt « %s » à %.0f m", Scn::TRAM_LINE, Scn::TRAM_STOP, std::isfinite(best) ? best : -1.0))) {
        co_return;
    }
    const engine::map::MapStreamer* map = r._map();
    const engine::map::TileNode* tile = map ? map->tile_at(point.x, point.z) : nullptr;
    r._check(tile && tile->is_loaded(), "arrêt du tram sur une tuile construite");
    const double rise = point.y - TerrainMesher::height_at({point.x, point.z});
    r._check(std::abs(rise) <= 1.5, engine::format("voie du tram au sol à l'arrêt (%.2f m)", rise));
    // Within a metre the direction to the stop is close to undefined, so the view is left alone.
    // The target takes the player's own height, not that of the track.
    if (best > 1.0 && player) {
        face(*player.get(), glm::vec3(static_cast<float>(point.x), at.y, static_cast<float>(point.z)));
    }
    co_await r._wait_sim(0.5);
    co_await r._capture("ter_5_correspondance_tram");
}

}  // namespace

std::optional<TerRouteChoice> TerPontRousseauScenario::find_route(const TrainNetwork& net) {
    // routes and route_info are parallel arrays, and the shorter one bounds the index.
    for (size_t i = 0; i < net.routes.size() && i < net.route_info.size(); ++i) {
        const RouteInfo& info = net.route_info[i];
        if (info.origin != ORIGIN) continue;
        int service = -1;
        for (const int s : info.services) {
            // Service entries are indices into net.services; one out of range is skipped and not
            // followed.
            if (s >= 0 && s < static_cast<int>(net.services.size()) && net.services[static_cast<size_t>(s)].ref == SERVICE_REF) {
                service = s;
                break;
            }
        }
        if (service < 0) continue;
        // Regular stops are searched before terminal ones, so a station present in both lists
        // gives its regular stop.
        for (const TramStop& stop : net.routes[i]->stops) {
            if (stop.name == STATION) return TerRouteChoice{static_cast<int>(i), service, stop};
        }
        for (const TramStop& stop : net.routes[i]->terminal_stops) {
            if (stop.name == STATION) return TerRouteChoice{static_cast<int>(i), service, stop};
        }
    }
    return std::nullopt;
}

glm::dvec2 TerPontRousseauScenario::station_position(const TrainNetwork& net) {
    for (const TrainStation& s : net.stations) {
        if (s.name == STATION) return TerrainManager::gps_to_world(s.lon, s.lat);
    }
    // An infinite point makes the later distance checks fail without a separate flag.
    return {INF, INF};
}

double TerPontRousseauScenario::platform_distance(const TramLine& route, glm::dvec2 point) {
    double best = INF;
    for (const engine::geom::Ring& ring : route.platforms) {
        // Writing i + 1 < size, and not size - 1, keeps an empty ring from wrapping round. Four
        // points give three segments, as the last is not joined to the first.
        for (size_t i = 0; i + 1 < ring.size(); ++i) best = std::min(best, segment_distance(point, ring[i], ring[i + 1]));
        // A lone point forms no segment and would otherwise be ignored.
        if (ring.size() == 1) best = std::min(best, glm::length(point - ring.front()));
    }
    return best;
}

double TerPontRousseauScenario::track_distance(const TrainNetwork& net, glm::dvec2 point) {
    double best = INF;
    for (const TrainTrack& track : net.tracks) {
        // Tracks without a line or points are skipped, as there is nothing to project on.
        if (!track.line || track.line->points.empty()) continue;
        best = std::min(best, horizontal(track.line->position_at(track.line->project(point)), point));
    }
    return best;
}

engine::Task<void> TerPontRousseauScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<TrainNetwork> net = tree.service<TrainNetwork>(TrainNetwork::NODE_NAME);
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    if (!r._check(net && player, "réseau ferré et joueur présents")) co_return;
    // The condition also holds once the network is gone, so the wait ends early and the next check
    // reports it.
    co_await r._wait_until([net] { return !net || net->ready_all(); }, 120.0);
    if (!r._check(net && net->ready_all() && !net->routes.empty(), "voies et trajets chargés")) co_return;
    // The roads and the railway run as this ride starts, whatever ran before it in the same game.
    co_await expect_city_running(r, "ter_pont_rousseau", CITY_RUNNING_WAIT);

    const std::optional<TerRouteChoice> choice = find_route(*net.get());
    if (!r._check(choice.has_value(), engine::format("trajet du %s au départ de %s, arrêt à %s", SERVICE_REF, ORIGIN, STATION))) co_return;
    const std::shared_ptr<TramLine> route = net->routes[static_cast<size_t>(choice->route)];
    // The route, info and stop are kept as copies, so the many suspensions below do not depend on
    // the network's own arrays.
    const RouteInfo info = net->route_info[static_cast<size_t>(choice->route)];
    const TramStop stop = choice->stop;
    // The stop must not be the end of the route, because the last check expects the train to leave
    // again.
    r._check(stop.distance < info.end - 1.0, engine::format("%s avant le bout du trajet (%.0f m sur %.0f m)", STATION, stop.distance, info.end));
    const glm::dvec3 stop_point = route->position_at(stop.distance);
    const glm::dvec2 station = station_position(*net.get());
    r._check(horizontal(stop_point, station) <= STATION_MATCH,
             engine::format("arrêt du trajet à la gare (%.0f m du point OSM)", std::isfinite(station.x) ? horizontal(stop_point, station) : -1.0));
    const glm::dvec3 first = route->position_at(0.0);
    if (!co_await r._wait_area({first.x, first.z}, AREA, "gare de Nantes")) co_return;
    if (!co_await r._wait_area({stop_point.x, stop_point.z}, AREA, "gare de Pont-Rousseau")) co_return;
    if (!net || !player) co_return r._fail("réseau ferré ou joueur disparu");

    // Dispatch suspended while the TER is ridden, given back whichever way the scenario ends.
    RailwayHold hold(tree, *net.get(), NO_DISPATCH, false);
    const TrainService& service = net->services[static_cast<size_t>(choice->service)];
    // A service that names no train type gets the default one.
    const std::string kind = service.train.empty() ? std::string("agc") : service.train;
    const engine::ObjectRef<TrainVehicle> train(net->_new_train(kind, choice->service));
    // Starting one body length plus 1 m along the route leaves room for the whole train behind its
    // head. A 57 m body starts at 58 m.
    net->_start(*train.get(), choice->route, train->body_length() + 1.0);
    train->hold(6.0);
    const TrainService* runs = net->service_of(*train.get());
    r._check(runs && runs->ref == SERVICE_REF,
             engine::format("rame du %s (%.*s) à quai à Nantes", SERVICE_REF, static_cast<int>(train->kind().size()), train->kind().data()));
    set_clock(tree, 10.0, false);

    // Placed half a metre above the exit point with no speed left, the player drops on the
    // platform; the wait after it gives the floor contact time to settle.
    player->set_global_position(train->exit_position() + glm::vec3(0.0f, 0.5f, 0.0f));
    player->set_velocity(glm::vec3(0.0f));
    co_await r._wait_sim(1.0);
    if (!player || !train) co_return r._fail("joueur ou train disparu");
    {
        const glm::vec3 at = player->global_position();
        const double above = at.y - ScenarioLauncher::_drawn_ground(at);
        r._check(player->is_on_floor() && above > -0.5,
                 engine::format("le joueur est debout sur le quai à Nantes (%.2f m au-dessus du sol rendu)", above));
    }
    r._progress("ter_pont_rousseau : à quai à Nantes");
    co_await r._capture("ter_1_quai_nantes");

    r._press_interact();
    // This pointer is only compared by address in the condition and is not dereferenced there.
    const engine::Node* ridden = train.get();
    co_await r._wait_until([player, ridden] { return player && player->is_aboard() && player->riding_tram() == ridden; }, 10.0);
    if (!r._check(rides(player.get(), train.get()), "le joueur monte dans le TER à Nantes")) co_return;
    r._check(player->take_seat(), "le joueur s'assoit à la fenêtre");
    co_await r._capture("ter_2_montee_nantes");
    if (!co_await r._wait_until([train] { return train && train->motion_state() == TramMotionState::RUNNING; }, 20.0)) {
        co_return r._fail("le TER ne part pas de Nantes");
    }

    // Read before the ride, so that the judgement does not depend on the train afterwards.
    const double cruise = train->motion.settings.cruise_speed;
    const Ride ride = co_await ride_to_station(r, net, train, route, stop, info, player);
    if (!ride.ok) co_return;
    judge_ride(r, ride, cruise);

    // Arrival.
    const double arrived = r._sim_time();
    set_clock(tree, 10.0, false);
    r._check(std::abs(train->head_distance() - stop.distance) <= 1.0,
             engine::format("arrêt précis à %s (%.2f m de l'arrêt)", STATION, train->head_distance() - stop.distance));
    const glm::vec3 door = train->exit_position();
    const double to_platform = platform_distance(*route, {door.x, door.z});
    r._check(to_platform < 4.0, engine::format("portes le long du quai (%.1f m du bord de quai)", std::isfinite(to_platform) ? to_platform : -1.0));
    const std::string said = net->last_announcement;
    r._check(announces_connection(said, STATION, TRAM_LINE), engine::format("annonce « %s »", said.c_str()));
    if (const TrainAnnouncementLabel* label = net->label()) {
        r._check(label->is_visible() && label->text() == said, "annonce affichée à l'écran");
    }
    co_await r._capture("ter_3_arrivee_pont_rousseau");
    r._press_interact();
    co_await r._wait_until([player] { return player && !player->riding_tram(); }, 10.0);
    if (!r._check(player && !player->riding_tram(), engine::format("le joueur descend à %s", STATION))) co_return;
    co_await r._wait_sim(1.0);
    if (!player || !train || !net) co_return r._fail("joueur, train ou réseau disparu");
    // Two heights 2 s apart tell standing from sinking: a player slowly falling through the
    // platform moves more than 0.3 m.
    const float before = player->global_position().y;
    co_await r._wait_sim(2.0);
    if (!player || !train || !net) co_return r._fail("joueur, train ou réseau disparu");
    const glm::vec3 at = player->global_position();
    r._check(std::abs(at.y - before) < 0.3f && player->is_on_floor(),
             engine::format("debout sur une surface solide (%.2f m en 2 s)", at.y - before));
    const double above = at.y - ScenarioLauncher::_drawn_ground(at);
    r._check(above > -0.5 && above < 1.5, engine::format("sur le sol ou le quai, pas dessous (%.2f m au-dessus)", above));
    const double off_track = track_distance(*net.get(), {at.x, at.z});
    r._check(off_track > TRACK_CLEARANCE, engine::format("pas sur les voies (%.1f m de l'axe le plus proche)", std::isfinite(off_track) ? off_track : -1.0));
    // The rail height is taken at the player's own projection on the route, so a slope along the
    // platform does not distort the comparison.
    const double rail = route->position_at(route->project({at.x, at.z})).y;
    r._check(at.y - rail > TrainTracks::PLATFORM_HEIGHT - 0.25,
             engine::format("sur le quai : %.2f m au-dessus du rail (quai à %.2f m)", at.y - rail, TrainTracks::PLATFORM_HEIGHT));
    r._check(train->distance_to_body(at) > 0.3f, "le joueur n'est pas dans la caisse");
    const double from_station = std::isfinite(station.x) ? horizontal(glm::dvec3(at), station) : INF;
    r._check(from_station <= AT_STATION, engine::format("le joueur est à la gare (%.0f m)", std::isfinite(from_station) ? from_station : -1.0));
    co_await r._capture("ter_4_descente_pont_rousseau");
    co_await check_tram(r, player);

    // The limit exceeds DWELL_MAX so that a late departure is measured as such. Arriving at 700 s
    // and running at 755 s gives 55 s, inside 45 to 90. The steps since the arrival must fit in
    // the stop, or their duration would be counted instead.
    co_await r._wait_until([train] { return train && train->motion_state() == TramMotionState::RUNNING; }, 120.0);
    const double dwell = r._sim_time() - arrived;
    const bool left = train && train->motion_state() == TramMotionState::RUNNING;
    r._check(left && dwell > DWELL_MIN && dwell < DWELL_MAX,
             engine::format("le TER repart après %.0f s d'arrêt (de %.0f à %.0f)", dwell, DWELL_MIN, DWELL_MAX));
}

}  // namespace game
