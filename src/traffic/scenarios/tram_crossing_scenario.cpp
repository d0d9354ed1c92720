#include "src/traffic/scenarios/tram_crossing_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/surface_height.h"
#include "src/systems/tram_line.h"
#include "src/traffic/road_graph.h"
#include "src/traffic/traffic_cars.h"
#include "src/tram/contracts/guided_network.h"
#include "src/tram/contracts/priority_network.h"

namespace game {

namespace {

constexpr double KMH = 3.6;

// The tram can run clearly faster than over the crossing somewhere on its approach.
bool fast_approach(const TramLine& line, double s) {
    return TramCrossingScenario::approach_top(line, s) >= TramCrossingScenario::ZONE_SPEED + TramCrossingScenario::FAST_MARGIN;
}

// The tram's speed read from its front section's travel, tick by tick: the fastest on the
// approach to the crossing and over it.
struct Travel {
    glm::vec3 last{0.0F};
    double since = 0.0;
    bool started = false;
    double approach = 0.0;  // m/s, fastest on the approach
    double zone = 0.0;      // m/s, fastest over the crossing
    int zone_samples = 0;
    std::string marks;      // its speed as its front passed 150, 100, 60, 30 and 12 m before the crossing
    size_t next_mark = 0;
    static constexpr std::array<double, 5> MARKS{150.0, 100.0, 60.0, 30.0, 12.0};
    // Takes one tick: the speed since the front last moved, filed by where the front stands.
    void take(const GuidedVehicle& v, double dt, double s) {
        const glm::vec3 now = v.part_transform(0).origin;
        since += dt;
        if (!started) {
            started = true;
            last = now;
            since = 0.0;
            return;
        }
        const float moved = glm::length(glm::vec2(now.x - last.x, now.z - last.z));
        if (moved < 1e-4F) return;
        const double speed = moved / std::max(since, 1e-6);
        last = now;
        since = 0.0;
        const double to = s - v.head_distance();
        while (next_mark < MARKS.size() && to <= MARKS[next_mark]) {
            marks += engine::format("%s%.0f m : %.1f km/h", marks.empty() ? "" : ", ", MARKS[next_mark], v.speed() * 3.6);
            ++next_mark;
        }
        if (to <= TramCrossingScenario::APPROACH_FROM && to >= TramCrossingScenario::APPROACH_TO) approach = std::max(approach, speed);
        if (std::abs(to) <= TramCrossingScenario::ZONE_HALF) {
            zone = std::max(zone, speed);
            ++zone_samples;
        }
    }
};

}  // namespace

std::optional<TramCrossingScenario::Pick> TramCrossingScenario::pick(const PriorityNetwork& trams, int first_line, const RoadGraph& g) {
    const auto lines = trams.priority_lines();
    std::optional<Pick> best;
    double best_ahead = std::numeric_limits<double>::infinity();
    for (int i = 0, n = trams.priority_count(); i < n; ++i) {
        const GuidedVehicle* v = trams.priority_vehicle(i);
        if (!v || v->parked() || v->line() < 0 || v->line() >= static_cast<int>(lines.size())) continue;
        if (v->motion_state() == TramMotionState::DWELLING || v->motion_state() == TramMotionState::FINISHED) continue;
        const TramLine* line = lines[static_cast<size_t>(v->line())].get();
        if (!line) continue;
        const double head = v->head_distance();
        for (int e = 0; e < g.edge_count(); ++e) {
            if (g.e_flags(e) & road_flag::BRIDGE) continue;
            for (const CrossingEntry& cr : g.e_crossings(e)) {
                if (cr.kind != CrossingKind::LINE || !cr.tram || cr.line != first_line + v->line()) continue;
                if (cr.against) continue;  // a street along the track, not across it
                const double ahead = cr.s - head;
                if (ahead < AHEAD_MIN || ahead > AHEAD_MAX || ahead >= best_ahead) continue;
                // Room for the car on the edge before the crossing, the crossing before the
                // edge's own stop line, and the line running on well past it.
                if (cr.at - CAR_ROOM < g.e_start_at(e) + 0.5F || cr.at > g.e_stop_at(e) - 2.0F) continue;
                if (cr.s + 60.0 > line->length()) continue;
                const TramStop* stop = line->next_stop_after(std::max(head, cr.s - STOP_CLEAR));
                if (stop && stop->distance < cr.s + 40.0) continue;
                if (!fast_approach(*line, cr.s)) continue;
                // No road crossing or level crossing on the edge within the car's run (the
                // return track may cross beside this one).
                bool alone = true;
                for (const CrossingEntry& o : g.e_crossings(e)) {
                    if (o.kind != CrossingKind::LINE && o.at > cr.at - CAR_BEFORE - 10.0F && o.at < cr.at + 10.0F) {
                        alone = false;
                    }
                }
                if (!alone) continue;
                if (!kerb_spot(g.e_lane_point(e, cr.at, 0.0F), g.e_direction(e, cr.at), g.e_half_width(e), lines)) continue;
                best = Pick{i, e, cr.at, cr.s};
                best_ahead = ahead;
            }
        }
    }
    return best;
}

double TramCrossingScenario::approach_top(const TramLine& line, double s) {
    const auto profile = std::span<const float>(line.speed_profile());
    // From the limit STOP_CLEAR m back (no stop lies nearer), the tram's speed follows the
    // limit down at once and up only as fast as the tram gathers speed.
    double d = std::max(0.0, s - STOP_CLEAR);
    double v = TramLine::profile_at(profile, d);
    double top = 0.0;
    for (; d <= s - APPROACH_TO; d += TramLine::SPEED_STEP) {
        const double a = TRAM_ACCEL * std::min(1.0, TRAM_POWER_SPEED / std::max(v, 0.1));
        v = std::min(TramLine::profile_at(profile, d), std::sqrt(v * v + 2.0 * a * TramLine::SPEED_STEP));
        if (d >= s - APPROACH_FROM) top = std::max(top, v);
    }
    return top;
}

std::optional<glm::vec2> TramCrossingScenario::kerb_spot(glm::vec2 cross, glm::vec2 dir, float half_width,
                                                         std::span<const std::shared_ptr<const TramLine>> lines) {
    const glm::vec2 right(-dir.y, dir.x);
    for (const float back : {KERB_BACK, KERB_BACK + 10.0F, KERB_BACK + 20.0F}) {
        for (const float side : {1.0F, -1.0F}) {
            const glm::vec2 spot = cross - dir * back + right * (side * (half_width + KERB_OUT));
            bool clear = true;
            for (const std::shared_ptr<const TramLine>& line : lines) {
                if (line && line->closest_between(glm::dvec2(spot), 0.0, line->length()).second < OFF_TRACK) clear = false;
            }
            if (clear) return spot;
        }
    }
    return std::nullopt;
}

engine::Task<void> TramCrossingScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& t = *r.tree();
    engine::ObjectRef<TrafficCars> traffic(TrafficCars::instance());
    if (!r._check(traffic.alive(), "circulation présente")) co_return;
    (void)co_await r._wait_until([traffic] { return !traffic || traffic->ready_all(); }, 120.0);
    if (!r._check(traffic && traffic->ready_all() && traffic->sim(), "graphe routier chargé")) co_return;
    engine::ObjectRef<GuidedNetwork> network = t.service<GuidedNetwork>(GuidedNetwork::TRAM_NODE);
    (void)co_await r._wait_until([network] { return !network || network->ready_all(); }, 60.0);
    auto* tram_network = dynamic_cast<PriorityNetwork*>(network.get());
    if (!tram_network || !network->ready_all()) co_return r._fail("réseau de tram introuvable");
    engine::ObjectRef<PriorityNetwork> trams(tram_network);
    const int first_line = traffic->priority().first_line_of(*tram_network);
    if (!r._check(first_line >= 0 && traffic->priority().crossings() > 0,
                  engine::format("croisements tram/route vus de la circulation (%d)", traffic->priority().crossings()))) {
        co_return;
    }
    engine::ObjectRef<Player> player(t.first_in_group<Player>(Player::GROUP));
    if (!player) co_return r._fail("joueur introuvable");

    // The walkers, who spawn about the player, would gather at the very crossing it watches
    // and hold the tram short of it: what is measured here is the tram and the car alone.
    r._clear_pedestrians();

    // A tram far enough from the crossing for the player to get there first.
    std::optional<Pick> chosen;
    for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
        if (!traffic || !trams || !player) co_return r._fail("circulation, tram ou joueur disparus");
        const RoadGraph& g = traffic->sim()->graph();
        const std::optional<Pick> p = pick(*trams.get(), first_line, g);
        if (!p) {
            co_await r._wait_sim(20.0);
            continue;
        }
        // On the kerb up the road from the crossing, off the tracks, looking at it.
        const glm::vec2 cross = g.e_lane_point(p->edge, p->at, 0.0F);
        const std::optional<glm::vec2> spot = kerb_spot(cross, g.e_direction(p->edge, p->at), g.e_half_width(p->edge), trams->priority_lines());
        if (!r._check(spot.has_value(), "une bordure hors des voies près du croisement")) co_return;
        const glm::vec2 kerb = *spot;
        const glm::vec2 look = cross - kerb;
        player->place_at({kerb.x, SurfaceHeight::at(kerb.x, kerb.y) + 0.3, kerb.y}, std::atan2(-look.x, -look.y));
        if (!co_await r._wait_area(glm::dvec2(kerb), 250.0, "croisement tram/route")) co_return;
        if (!traffic || !trams || !player) co_return r._fail("circulation, tram ou joueur disparus");
        const GuidedVehicle* v = trams->priority_vehicle(p->vehicle);
        if (v && !v->parked() && v->head_distance() < p->s - SEND_AT - 20.0) chosen = p;
    }
    if (!r._check(chosen.has_value(), "une rame en route vers un croisement tram/route")) co_return;
    const Pick p = *chosen;
    const RoadGraph& g = traffic->sim()->graph();
    const glm::vec2 cross = g.e_lane_point(p.edge, p.at, 0.0F);
    engine::log::report(engine::format("Scenario: rame %d à %.0f m du croisement (arête %d, way %lld, (%.1f, %.1f), %.0f m de sa ligne)",
                                       p.vehicle, p.s - trams->priority_vehicle(p.vehicle)->head_distance(), p.edge,
                                       static_cast<long long>(g.e_osm_id(p.edge)), cross.x, cross.y, p.s));

    const auto tram_of = [trams, p]() -> const GuidedVehicle* {
        const PriorityNetwork* n = trams.get();
        const GuidedVehicle* v = n ? n->priority_vehicle(p.vehicle) : nullptr;
        return v && !v->parked() && v->part_count() > 0 ? v : nullptr;
    };
    // What the line lets the tram reach on its approach, for the report.
    double allowed = 0.0;
    if (const GuidedVehicle* v = tram_of()) {
        const auto lines = trams->priority_lines();
        if (v->line() >= 0 && v->line() < static_cast<int>(lines.size()) && lines[static_cast<size_t>(v->line())]) {
            allowed = approach_top(*lines[static_cast<size_t>(v->line())], p.s);
        }
    }
    Travel travel;
    double before = t.physics_time();
    double waited = 0.0;
    while (waited < WAIT_TRAM) {
        const GuidedVehicle* v = tram_of();
        if (!v || !traffic || !traffic->sim()) break;
        if (v->head_distance() >= p.s - SEND_AT) break;
        co_await engine::physics_frame();
        const double now = t.physics_time();
        const double dt = now - before;
        waited += dt;
        before = now;
        if (const GuidedVehicle* w = tram_of()) travel.take(*w, dt, p.s);
    }
    if (!traffic || !traffic->sim()) co_return r._fail("circulation disparue");
    const GuidedVehicle* v = tram_of();
    if (!r._check(v && v->head_distance() >= p.s - SEND_AT && v->head_distance() < p.s,
                  engine::format("la rame approche du croisement (%.0f m en %.0f s)", v ? p.s - v->head_distance() : -1.0, waited))) {
        co_return;
    }

    // The car, sent down the road toward the rails.
    TrafficRoutedSim& sim = *traffic->sim();
    const TrafficCar& sent = sim.add_car(p.edge, std::max(p.at - CAR_BEFORE, g.e_start_at(p.edge) + 0.5F), 0, CAR_SPEED, 1);
    sim.update_pose(sim.slot(sent.slot));
    const int slot = sent.slot, id = sent.id;
    const float stop_line = p.at - TrafficSim::CROSSING_SETBACK;
    float furthest_while_claimed = -std::numeric_limits<float>::infinity();
    bool stood = false, on_rails = false, drove_on = false, gone = false;
    std::string held;  // where the tram first stood away from a platform, and what held it
    double watched = 0.0;
    while (watched < WATCH) {
        co_await engine::physics_frame();
        const double now = t.physics_time();
        const double dt = now - before;
        before = now;
        watched += dt;
        if (!traffic || !traffic->sim()) co_return r._fail("circulation disparue");
        const TrafficRoutedSim& s = *traffic->sim();
        if (!s.is_live(slot) || s.slot(slot).id != id) {
            gone = true;
            break;
        }
        const TrafficCar& car = s.slot(slot);
        const GuidedVehicle* w = tram_of();
        if (w) travel.take(*w, dt, p.s);
        if (w && held.empty() && w->speed() < 0.1 && !w->is_stopped_at_platform() && w->head_distance() < p.s) {
            const engine::Node* b = w->blocker().get();
            held = engine::format("; rame arrêtée à %.0f m du croisement après %.0f s, obstacle : %s", p.s - w->head_distance(), watched,
                                  b ? std::string(b->name()).c_str() : "aucun (signal ou voie devant)");
        }
        // The road is the tram's from 5 m behind its rear to 70 m (or 8 s) ahead of its front,
        // unless it stands held up away from a platform.
        const bool claimed = w && (w->speed() >= 0.1 || w->is_stopped_at_platform()) &&
                             w->tail_distance() - TrafficSim::PRIORITY_BACK <= p.s &&
                             p.s <= w->head_distance() + std::max<double>(TrafficSim::TRAM_AHEAD, w->speed() * TrafficSim::TRAM_WARN_TIME);
        const bool tram_on_crossing = w && w->tail_distance() <= p.s && w->head_distance() >= p.s;
        if (car.edge == p.edge) {
            if (claimed) furthest_while_claimed = std::max(furthest_while_claimed, car.s);
            if (claimed && car.v < TrafficSim::STOPPED && car.s <= stop_line + 0.5F) stood = true;
            if (tram_on_crossing && car.s > p.at - 1.0F && car.s - car.length < p.at + 1.0F) on_rails = true;
            if (!claimed && car.s > p.at + CLEAR_PAST) drove_on = true;
        } else if (!claimed) {
            drove_on = true;  // on to the next road
        }
        // A walker on the track may hold the tram short of the crossing after the car has gone
        // on: the watch lasts until the tram is over it too, so that its speed there is measured.
        const bool tram_past = !w || w->tail_distance() > p.s;
        if (drove_on && !claimed && tram_past) break;
    }
    r._check(!gone, "la voiture envoyée reste en circulation");
    r._check(stood, engine::format("la voiture s'arrête avant les rails pour la rame (au plus loin %.1f m, ligne d'arrêt %.1f m)",
                                   furthest_while_claimed, stop_line));
    r._check(furthest_while_claimed <= stop_line + 0.5F && !on_rails, "la voiture reste hors des rails pendant le passage de la rame");
    r._check(drove_on, engine::format("la voiture repart après la rame (%.0f s)", watched));
    r._check(travel.zone_samples > 0 && travel.zone <= ZONE_SPEED + SPEED_MARGIN,
             engine::format("la rame passe le croisement à %.1f km/h au plus (%d mesures, limite 35%s)", travel.zone * KMH,
                            travel.zone_samples, held.c_str()));
    r._check(travel.approach > travel.zone + 0.5,
             engine::format("la rame ralentit pour le croisement (%.1f km/h avant, %.1f km/h dessus ; %s ; permis au plus %.1f km/h)",
                            travel.approach * KMH, travel.zone * KMH, travel.marks.c_str(), allowed * KMH));
}

}  // namespace game
