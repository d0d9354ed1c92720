/*
 * Watches the trams serving one stop over a stretch of game time and checks that none of its
 * platforms waits too long and that no vehicle stands still near it. The run waits for the
 * network, gathers one Platform per line direction, puts the player beside the first line's stop
 * and speeds time up. On each physics frame it then records arrivals and standstills, and the
 * checks on waits and standstills come after the loop. The network may vanish while the coroutine
 * is suspended, so its reference is tested again after the waits.
 */
#include "src/tram/scenarios/tram_attente_scenario.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/bus/contracts/guided_bus_network.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/tram/blockage_guard.h"
#include "src/tram/contracts/guided_network.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_traffic.h"
#include "src/tram/tram_vehicle.h"

namespace game {

namespace {

using S = TramAttenteScenario;

// One line direction's stop at Commerce and the trams seen dwelling there.
struct Platform {
    std::shared_ptr<TramLine> line;
    double stop = 0.0;
    std::vector<double> arrivals;             // s of game time since the watch began
    // Keeps a tram from being counted again on each frame of the same dwell. The pointers own
    // nothing, so they are looked up in the network's list before being followed.
    std::vector<const TramVehicle*> present;  // dwelling there now
};

// A running vehicle: where it last moved and since when.
struct Standing {
    // Position of the first section when the clock was last restarted, not on the previous frame.
    glm::dvec3 at{0.0};
    double since = 0.0;
    // Limits the log to one report per standstill; cleared when the clock restarts.
    bool reported = false;
};

std::string blocker_text(const GuidedVehicle& v) {
    const engine::ObjectRef<engine::Node> b = v.blocker();
    if (!b) return "rien";
    return engine::format("%s (%s)", b->name().c_str(), std::string(BlockageGuard::kind_of(*b.get())).c_str());
}

// The longest wait of a platform over the watch: before its first tram, between two, after the last.
double longest_wait(const Platform& p, double watched) {
    // Starting at 0 makes the time before the first tram count as a wait. Arrivals at 100 and 250
    // s in a 600 s watch give gaps of 100, 150 and 350, so 350; with no arrivals the result is the
    // whole watch.
    double last = 0.0, most = 0.0;
    for (const double t : p.arrivals) {
        most = std::max(most, t - last);
        last = t;
    }
    return std::max(most, watched - last);
}

// Where the player waits: beside the stop, on the side farther from every line.
glm::dvec3 waiting_spot(const TramNetwork& network, const Platform& p) {
    const glm::dvec3 at = p.line->position_at(p.stop);
    const glm::dvec3 dir = p.line->direction_at(p.stop);
    // A quarter turn of the direction on the ground plane: heading along -z gives +x. The vector
    // holds world x and z, so its y is a world z from here on.
    const glm::dvec2 right(-dir.z, dir.x);
    glm::dvec2 best(at.x, at.z);
    // Below any distance, so the first side is accepted at once; the second replaces it only when
    // strictly clearer.
    double clear = -1.0;
    for (const double side : {1.0, -1.0}) {
        const glm::dvec2 q = glm::dvec2(at.x, at.z) + right * (side * S::PLAYER_ASIDE);
        double nearest = INFINITY;
        // Takes in the whole length of each line, the platform's own included, so the spot is
        // judged by the closest track of all.
        for (const auto& line : network.lines) nearest = std::min(nearest, line->closest_between(q, 0.0, line->length()).second);
        if (nearest > clear) {
            clear = nearest;
            best = q;
        }
    }
    // The ground is looked up from 3 m above the stop's height, and the player is set half a metre
    // over the result.
    return {best.x, ScenarioLauncher::_drawn_ground(glm::vec3(best.x, at.y + 3.0, best.y)) + 0.5, best.y};
}

}  // namespace

engine::Task<void> TramAttenteScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<TramNetwork> network = tree.service<TramNetwork>(TramNetwork::NODE_NAME);
    if (!network) co_return r._fail("réseau de tram introuvable");
    // The predicate also ends the wait when the network is gone, instead of holding on until
    // READY_WAIT runs out. The test below then covers a lost network, one still not ready and one
    // without lines.
    co_await r._wait_until([network] { return !network || network->ready_all(); }, READY_WAIT);
    if (!network || !network->ready_all() || network->lines.empty()) co_return r._fail("réseau de tram pas prêt");

    std::vector<Platform> platforms;
    std::set<std::string> refs;
    for (const std::shared_ptr<TramLine>& line : network->lines) {
        for (const TramStop& s : line->stops) {
            // A stop lying exactly at an end of the line is passed over. The break below keeps one
            // platform per line direction, while refs merges directions that share a reference.
            if (s.name != STOP || s.distance <= 0.0 || s.distance >= line->length()) continue;
            platforms.push_back({line, s.distance, {}, {}});
            refs.insert(line->ref);
            break;
        }
    }
    if (!r._check(refs.count("1") && refs.count("2") && refs.count("3"), "les lignes 1, 2 et 3 desservent Commerce")) co_return;
    // The reference stays valid because platforms does not grow after this point.
    const Platform& first = *std::find_if(platforms.begin(), platforms.end(), [](const Platform& p) { return p.line->ref == "1"; });
    const glm::dvec3 middle = first.line->position_at(first.stop);
    if (!co_await r._wait_area({middle.x, middle.z}, AREA, "quais de Commerce")) co_return;
    if (!network) co_return r._fail("réseau de tram disparu");

    // The run goes on without a player. Clearing the velocity keeps earlier movement from carrying
    // the player off the spot; the yaw is kept.
    if (const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP)); player) {
        player->place_at(waiting_spot(*network.get(), first), player->global_transform().yaw());
        player->set_velocity(glm::vec3(0.0f));
    }

    tree.set_time_scale(SPEED);
    // Waits are measured on the traffic's own clock, not in frames, so the limits are in game time
    // whatever the time scale.
    const double t0 = network->traffic().time;
    std::map<const GuidedVehicle*, Standing> standing;
    std::vector<std::string> stood;
    uint64_t frames = 0;
    double elapsed = 0.0;
    // The network is tested before its clock is read. elapsed keeps its last value after the loop,
    // where it serves as the watched time.
    while (network && (elapsed = network->traffic().time - t0) < WATCH) {
        for (Platform& p : platforms) {
            std::erase_if(p.present, [&](const TramVehicle* t) {
                // The list lookup comes first, so a tram already removed from the network is
                // dropped without being dereferenced. Dropping a tram that has left lets its next
                // dwell count as a new arrival.
                return std::find(network->trams.begin(), network->trams.end(), t) == network->trams.end() || t->parked() ||
                       t->guided_line() != p.line || t->motion_state() != TramMotionState::DWELLING;
            });
            for (const TramVehicle* t : network->trams) {
                if (t->parked() || t->guided_line() != p.line || t->motion_state() != TramMotionState::DWELLING) continue;
                // The platform is matched by the head's distance along the line, so a tram
                // dwelling at another stop of the same line is ignored.
                if (std::abs(t->head_distance() - p.stop) > AT_STOP) continue;
                if (std::find(p.present.begin(), p.present.end(), t) != p.present.end()) continue;
                p.present.push_back(t);
                p.arrivals.push_back(elapsed);
            }
        }
        // Trams and buses: one that runs but stands still for a minute away from a stop is held by something.
        for (const char* name : {GuidedNetwork::TRAM_NODE, GuidedNetwork::BUS_NODE}) {
            auto* guarded = dynamic_cast<GuardedNetwork*>(tree.registered(name));
            if (!guarded) continue;
            for (const GuidedVehicle* v : guarded->guard_vehicles()) {
                // A vehicle out of service or without sections loses its record, so its clock
                // starts afresh when it returns. The part count must be tested before section 0 is
                // read below.
                if (!v || v->parked() || v->part_count() == 0) {
                    standing.erase(v);
                    continue;
                }
                const glm::dvec3 at(v->part_transform(0).origin);
                // An existing record is left untouched; only a vehicle not yet followed gets a new
                // one, and fresh tells which happened.
                auto [it, fresh] = standing.try_emplace(v, Standing{at, elapsed, false});
                Standing& s = it->second;
                // Movement is measured from the stored position, so slow creeping adds up over
                // frames until it passes STAND_MOVE. Dwelling restarts the clock on each frame, so
                // time spent at a stop does not count once the vehicle leaves.
                if (fresh || glm::length(at - s.at) > STAND_MOVE || v->motion_state() == TramMotionState::DWELLING) {
                    s = {at, elapsed, false};
                    continue;
                }
                if (s.reported || elapsed - s.since <= STAND_LIMIT) continue;
                s.reported = true;
                // Distance on the ground plane, height ignored. A vehicle farther off is still
                // logged, but does not reach the final check.
                const bool near = glm::length(glm::dvec2(at.x - middle.x, at.z - middle.z)) <= NEAR;
                const std::string line = engine::format("%s immobile depuis %.0f s à (%.0f, %.0f), %s, retenu par %s%s",
                                                        std::string(v->vehicle_name()).c_str(), elapsed - s.since, at.x, at.z,
                                                        std::string(v->motion_state_name()).c_str(), blocker_text(*v).c_str(),
                                                        near ? "" : " (loin des quais)");
                engine::log::report("TRAM_ATTENTE " + line);
                // Bus networks explain a wait themselves; for the tram network the causes are
                // gathered here from its traffic: free distance, signal holder, leader and
                // junctions.
                if (const auto* buses = dynamic_cast<const GuidedBusNetwork*>(guarded)) {
                    engine::log::report("TRAM_ATTENTE   " + buses->wait_reason(*v));
                } else if (guarded == network.get()) {
                    const TramTraffic& traffic = network->traffic();
                    const GuidedVehicle* holder = traffic.signal_holder_ahead(*v);
                    const GuidedVehicle* leader = traffic.leader_of(*v, LEADER_REACH);
                    engine::log::report(engine::format("TRAM_ATTENTE   %s à %.0f m, libre devant : rames %.1f m (%s), total %.1f m, "
                                                       "carrefour devant tenu par %s",
                                                       std::string(v->vehicle_name()).c_str(), v->head_distance(),
                                                       traffic.free_to_trams(*v),
                                                       leader ? std::string(leader->vehicle_name()).c_str() : "aucune rame",
                                                       traffic.free_distance(*v),
                                                       holder ? std::string(holder->vehicle_name()).c_str() : "personne"));
                    if (leader) {
                        engine::log::report(engine::format("TRAM_ATTENTE     devant : %s à %.0f m de sa ligne, %s, %.1f m/s, retenue par %s",
                                                           std::string(leader->vehicle_name()).c_str(), leader->head_distance(),
                                                           std::string(leader->motion_state_name()).c_str(), leader->speed(),
                                                           blocker_text(*leader).c_str()));
                    }
                    // The index is checked at both ends because a vehicle may have no line or one
                    // without a cluster list.
                    const int li = v->line();
                    if (li >= 0 && static_cast<size_t>(li) < traffic.clusters_by_line.size()) {
                        for (const auto& [c, span] : traffic.clusters_by_line[static_cast<size_t>(li)]) {
                            // Spans are metres along the line. With the head at 500, a span from
                            // 450 to 490 is behind and skipped, while one from 480 to 520 is under
                            // the vehicle and reported.
                            if (span.second < v->head_distance() || span.first > v->head_distance() + LEADER_REACH) continue;
                            const JunctionCluster& cluster = traffic.clusters[static_cast<size_t>(c)];
                            engine::log::report(engine::format("TRAM_ATTENTE     carrefour %d [%.0f, %.0f] : %d tenant(s), %d demande(s)", c,
                                                               span.first, span.second, static_cast<int>(cluster.holders.size()),
                                                               static_cast<int>(cluster.requests.size())));
                        }
                    }
                }
                if (near) stood.push_back(line);
            }
        }
        if (++frames % 240 == 0) r._progress(engine::format("tram_attente : %.0f s", elapsed));
        // Hands control back for one physics frame; the loop condition then tests the network
        // again before its next use.
        co_await engine::physics_frame();
    }
    // Restored before the network test, so that the early return below does not leave the game
    // running at SPEED.
    tree.set_time_scale(1.0);
    if (!network) co_return r._fail("réseau de tram disparu");

    for (const Platform& p : platforms) {
        std::string times;
        for (const double t : p.arrivals) times += engine::format("%s%.0f", times.empty() ? "" : ", ", t);
        // A platform that no tram reached gets the whole watch as its wait.
        const double most = longest_wait(p, elapsed);
        engine::log::report(engine::format("TRAM_ATTENTE quai %s de %s : %d rames en %.0f s (à %s s), attente la plus longue %.0f s",
                                           STOP, p.line->name.c_str(), static_cast<int>(p.arrivals.size()), elapsed,
                                           times.empty() ? "-" : times.c_str(), most));
        // The result is not acted on, so a late platform does not stop the remaining ones from
        // being reported.
        r._check(most <= MAX_WAIT, engine::format("une rame au quai %s de la ligne %s (%s) en %.0f s au plus (%.0f s)", STOP,
                                                  p.line->ref.c_str(), p.line->name.c_str(), MAX_WAIT, most));
    }
    // Counts standstills rather than vehicles: one that moves on and gets stuck again near the
    // platforms is listed twice.
    r._check(stood.empty(), engine::format("aucune rame ni aucun bus immobile plus de %.0f s hors d'un arrêt à moins de %.0f m "
                                           "des quais (%d)", STAND_LIMIT, NEAR, static_cast<int>(stood.size())));
}

}  // namespace game
