/*
 * Fills the streets with morning traffic near a signal-controlled junction, then checks that no
 * cars overlap, that none appears in view and that enough get through. run() waits for the road
 * graph, picks an entry edge near the player and stands the player on its kerb. A second coroutine
 * observes each physics tick into a shared Watch while run() waits and reports progress; clearing
 * Watch::on ends it. Overlap is the area left when one car's rectangle is clipped by the other's.
 * A theft at a red light comes last, on the same traffic and player.
 */
#include "src/traffic/scenarios/traffic_scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/surface_height.h"
#include "src/systems/water_zones.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_view.h"

namespace game {

namespace {

using Poly = std::vector<glm::vec2>;

// Positive when b points to the counter-clockwise side of a, zero when they are parallel. The
// area, the clipping and the choice of winding all rest on this sign.
float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Goes round the rectangle counter-clockwise while both half-sizes are positive. Half-sizes 2 and
// 1 with forward (1, 0) give (2, 1), (-2, 1), (-2, -1), (2, -1), whose signed area is +8.
Poly corners(const TrafficScenario::Rect& r) {
    const glm::vec2 f = r.forward * r.half_length;
    const glm::vec2 s = glm::vec2(-r.forward.y, r.forward.x) * r.half_width;
    return {r.centre + f + s, r.centre - f + s, r.centre - f - s, r.centre + f - s};
}

// Shoelace sum: positive for counter-clockwise corners, negative for clockwise ones. The modulo
// closes the polygon from its last point to its first.
float signed_area(const Poly& p) {
    float a = 0.0F;
    for (size_t i = 0; i < p.size(); ++i) a += cross2(p[i], p[(i + 1) % p.size()]);
    return 0.5F * a;
}

// The part of `subject` inside the convex polygon `clip` (counter-clockwise).
Poly clip_convex(Poly subject, const Poly& clip) {
    // Cuts the subject by one clip edge after the other, keeping what lies to the left of each
    // edge. That is the inside only because `clip` is convex and counter-clockwise. An emptied
    // subject ends the loop early.
    for (size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
        const glm::vec2 a = clip[i];
        const glm::vec2 b = clip[(i + 1) % clip.size()];
        const auto inside = [&](glm::vec2 p) { return cross2(b - a, p - a) >= 0.0F; };
        Poly out;
        for (size_t j = 0; j < subject.size(); ++j) {
            const glm::vec2 p = subject[j];
            const glm::vec2 q = subject[(j + 1) % subject.size()];
            const bool pin = inside(p), qin = inside(q);
            if (pin) out.push_back(p);
            // The side from p to q crosses the clip line, so the crossing point is added. For a =
            // (0, 0), b = (1, 0), p = (0, -1) and q = (0, 3), den is 4 and the share 1/4, which
            // gives (0, 0).
            if (pin != qin) {
                const float den = cross2(b - a, q - p);
                // A side almost parallel to the clip line has no usable crossing; skipping it
                // avoids a division by about zero.
                if (std::abs(den) > 1e-12F) out.push_back(p + (q - p) * (cross2(b - a, a - p) / den));
            }
        }
        subject = std::move(out);
    }
    return subject;
}

Poly ccw(Poly p) {
    if (signed_area(p) < 0.0F) std::reverse(p.begin(), p.end());
    return p;
}

// What the scenario watches every physics tick while the streets fill.
struct Watch {
    // Cleared by run() to stop the observing coroutine.
    bool on = true;
    // Ids of the cars already met, so that each car is judged for appearing in view once.
    std::unordered_set<int> seen;
    int appeared = 0;
    // Counts pairs per tick, not distinct pairs: two cars that overlap for 30 ticks add 30.
    int overlaps = 0;
    int pairs_printed = 0;
    // Distinct overlapping pairs, with the lower id in the high 32 bits; it keeps one lasting
    // overlap from being reported again at each tick.
    std::unordered_set<uint64_t> pairs;
    std::string last_pair = "-";
    int longest_queue = 0;
    // The edge whose queue is measured; -1 measures none.
    int edge = -1;
};

// Takes one sample of the traffic. The first loop sorts cars into a grid and spots new ones in
// view, the second compares neighbours for overlap, and the last line updates the longest queue.
void observe(TrafficCars& traffic, Watch& w) {
    TrafficSim* sim = traffic.sim();
    if (!sim) return;
    const engine::Camera3D* cam = engine::Camera3D::current();
    const std::optional<CameraView> view = cam ? std::optional<CameraView>(CameraView::of(*cam)) : std::nullopt;
    std::unordered_map<int64_t, std::vector<int>> cells;
    // Packs both cell indices into one key. The unsigned cast keeps a negative cz within the low
    // 32 bits, so the high half depends on cx alone.
    const auto key = [](int cx, int cz) { return (static_cast<int64_t>(cx) << 32) ^ static_cast<uint32_t>(cz); };
    constexpr float CELL = 8.0F;
    for (const int slot : sim->cars()) {
        const TrafficCar& car = sim->slot(slot);
        // A car without a valid pose is left out before it is marked as seen, so it is judged at
        // the first tick where it has a position.
        if (!car.pose_valid) continue;
        // floor keeps cells equal in size across zero: x = -0.5 falls in cell -1, where a plain
        // cast would put it in cell 0 with x = 0.5.
        cells[key(static_cast<int>(std::floor(car.pos.x / CELL)), static_cast<int>(std::floor(car.pos.z / CELL)))].push_back(slot);
        // The insert comes first in the condition, so a car met while there is no camera is still
        // marked as seen and does not count later.
        if (w.seen.insert(car.id).second && view) {
            const glm::vec3 up = car.pos + glm::vec3(0.0F, TrafficCars::SIGHT_LIFT, 0.0F);
            if (glm::distance(car.pos, view->position()) < 0.9F * traffic.ranges().far && view->contains(up)) ++w.appeared;
        }
    }
    for (const auto& [k, slots] : cells) {
        for (const int s : slots) {
            const TrafficCar& a = sim->slot(s);
            const int cx = static_cast<int>(std::floor(a.pos.x / CELL));
            const int cz = static_cast<int>(std::floor(a.pos.z / CELL));
            // Two cars whose centres are at most 8 m apart on each axis lie in the same or in
            // adjoining cells, so the nine cells around a car are enough for them.
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dz = -1; dz <= 1; ++dz) {
                    // find, not the index operator: inserting an empty cell could rehash the map
                    // while the outer loop walks it.
                    const auto it = cells.find(key(cx + dx, cz + dz));
                    if (it == cells.end()) continue;
                    for (const int o : it->second) {
                        const TrafficCar& b = sim->slot(o);
                        // Requiring the higher id skips the car itself and takes each pair once
                        // per tick. The 2 m height limit leaves out cars on different levels, such
                        // as a bridge above a road.
                        if (b.id <= a.id || std::abs(b.pos.y - a.pos.y) > 2.0F) continue;
                        if (!TrafficScenario::overlap(a, b, TrafficScenario::SHRINK)) continue;
                        ++w.overlaps;
                        const uint64_t pair = (static_cast<uint64_t>(a.id) << 32) | static_cast<uint32_t>(b.id);
                        if (w.pairs.insert(pair).second && w.pairs_printed < 6) {
                            ++w.pairs_printed;
                            engine::log::report(engine::format("Scenario: recouvrement à %.1f s : %s | %s", sim->time(),
                                                               sim->describe(a).c_str(), sim->describe(b).c_str()));
                        }
                        w.last_pair = engine::format("%d et %d en (%.1f, %.1f, %.1f)", a.id, b.id, a.pos.x, a.pos.y, a.pos.z);
                    }
                }
            }
        }
    }
    if (w.edge >= 0) w.longest_queue = std::max(w.longest_queue, sim->queue_on(w.edge));
}

// Holds its own share of the Watch, so the counters outlive whichever of the two coroutines ends
// first. It stops at the first tick where `on` is false or the traffic is gone.
engine::Task<void> watch_every_tick(engine::ObjectRef<TrafficCars> traffic, std::shared_ptr<Watch> w) {
    while (w->on && traffic) {
        observe(*traffic.get(), *w);
        co_await engine::physics_frame();
    }
}

std::string refusals_text(const TrafficSim& sim) {
    std::string out = "{";
    for (size_t i = 0; i < TrafficSim::SPAWN_REFUSALS.size(); ++i) {
        if (i > 0) out += ", ";
        // The loop index is used both for the label and as the SpawnRefusal value, so the labels
        // must stay in the enum's order.
        out += engine::format("%s: %ld", TrafficSim::SPAWN_REFUSALS[i], sim.spawn_fail(static_cast<TrafficSim::SpawnRefusal>(i)));
    }
    return out + "}";
}

// The entry edge: signal-controlled, a main axis, 60 m or more to its stop line, not on a
// bridge nor over water, whose stop line is nearest to p within SEARCH.
int entry_edge(const RoadGraph& g, glm::vec2 p, const WaterZones* water) {
    int best = -1;
    // Starting from SEARCH makes one variable both the search radius and the best distance so far.
    // An edge at exactly that distance is refused, and on a tie the lower index stays.
    float best_d = TrafficScenario::SEARCH;
    for (int e = 0; e < g.edge_count(); ++e) {
        if (g.e_control(e) != EdgeControl::SIGNAL || (g.e_flags(e) & road_flag::AXIS) == 0 || (g.e_flags(e) & road_flag::BRIDGE) != 0) continue;
        if (g.e_stop_at(e) - g.e_start_at(e) < 60.0F) continue;
        const glm::vec2 stop = g.e_point(e, g.e_stop_at(e));
        const float d = glm::distance(stop, p);
        if (d >= best_d) continue;
        // A point 3 m beyond the road's edge at the stop line, near where run() places the player;
        // an edge is refused if this point or its start is over water. Without water zones this
        // test is skipped.
        const glm::vec2 kerb = g.e_lane_point(e, g.e_stop_at(e), g.e_half_width(e) + 3.0F);
        const glm::vec2 start = g.e_point(e, g.e_start_at(e));
        if (water && (water->map().is_position_over_water(start.x, start.y) || water->map().is_position_over_water(kerb.x, kerb.y))) continue;
        best = e;
        best_d = d;
    }
    return best;
}

// Kept in a function static so that it outlasts one run: the first run stores the player's
// position, and later runs go back there so that the search for a junction starts from the same
// place.
std::optional<glm::dvec3>& home() {
    static std::optional<glm::dvec3> h;
    return h;
}

}  // namespace

TrafficScenario::Rect TrafficScenario::rect(const TrafficCar& car, float shrink) {
    Rect r;
    r.centre = {car.pos.x, car.pos.z};
    // Yaw 0 faces +z and a quarter turn faces +x; the second component of these plan vectors is
    // the world z.
    r.forward = {std::sin(car.yaw), std::cos(car.yaw)};
    // The shrink is taken off each end: a 4.2 m car with a shrink of 0.1 gets a half-length of
    // 2.0, so cars that barely touch do not count.
    r.half_length = car.length * 0.5F - shrink;
    r.half_width = TrafficSim::WIDTH * 0.5F - shrink;
    return r;
}

// Fewer than three points left means no common surface. Two aligned rectangles of 4 by 2, shifted
// by 3 along their length, share 1 by 2, so the result is 2.
float TrafficScenario::common_area(const Rect& a, const Rect& b) {
    const Poly inter = clip_convex(ccw(corners(a)), ccw(corners(b)));
    return inter.size() < 3 ? 0.0F : std::abs(signed_area(inter));
}

bool TrafficScenario::overlap(const TrafficCar& a, const TrafficCar& b, float shrink) {
    const Rect ra = rect(a, shrink), rb = rect(b, shrink);
    const float area = common_area(ra, rb);
    if (area <= 1e-6F) return false;
    // A dot product below -0.3 means headings more than about 107 degrees apart, as for cars
    // passing each other; these may graze up to GRAZE_AREA. For other headings, any area above the
    // rounding limit counts.
    if (glm::dot(ra.forward, rb.forward) < -0.3F) return area > GRAZE_AREA;
    return true;
}

int TrafficScenario::routed_count(const TrafficCars& traffic) {
    const TrafficRoutedSim* sim = traffic.sim();
    if (!sim) return 0;
    int n = 0;
    for (const int slot : sim->cars()) n += sim->is_routed(sim->slot(slot)) ? 1 : 0;
    return n;
}

engine::Task<void> TrafficScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& t = *r.tree();
    engine::ObjectRef<TrafficCars> traffic(TrafficCars::instance());
    if (!r._check(traffic.alive(), "circulation présente")) co_return;
    // At most 30 rounds of 10 s, cut up so that progress is reported while the graph is being
    // built.
    for (int waited = 0; waited < 300 && traffic && !traffic->ready_all(); waited += 10) {
        r._progress("attente du graphe routier");
        co_await r._wait_until([traffic] { return !traffic || traffic->ready_all(); }, 10.0);
    }
    // sim() is tested as well, because ready_all() is also true while the traffic is switched off.
    const bool built = traffic && traffic->ready_all() && traffic->sim();
    if (!r._check(built, engine::format("graphe routier chargé (%.0f ms)", traffic ? traffic->setup_ms() : 0.0))) co_return;

    traffic->set_forced_hour(MORNING);
    traffic->_update_clock();
    traffic->clear_filled();

    engine::ObjectRef<Player> player(t.first_in_group<Player>(Player::GROUP));
    if (!player) co_return r._fail("joueur introuvable");
    if (!home()) {
        home() = player->world_origin();
    } else {
        // Read before exit_vehicle(), so that the vehicle can still be removed once the player has
        // left it.
        engine::Node3D* vehicle = player->current_vehicle();
        if (player->is_driving()) player->exit_vehicle();
        if (vehicle) vehicle->queue_free();
        player->place_at(*home(), player->world_yaw());
        if (!co_await r._wait_area({home()->x, home()->z}, 250.0, "point de départ")) co_return;
    }
    if (!player || !traffic) co_return r._fail("joueur ou circulation disparus");

    // g is a reference reached through the sim, so after each wait below the traffic and its sim
    // are tested before g is used again.
    const RoadGraph& g = traffic->sim()->graph();
    const glm::dvec3 at = player->world_origin();
    const int e = entry_edge(g, {static_cast<float>(at.x), static_cast<float>(at.z)}, WaterZones::find(t));
    if (!r._check(e >= 0, engine::format("carrefour à feux d'un axe à moins de %d m", static_cast<int>(SEARCH)))) co_return;
    const glm::vec2 stop = g.e_lane_point(e, g.e_stop_at(e), 0.0F);
    if (!co_await r._wait_area(glm::dvec2(stop), 250.0, "carrefour à feux")) co_return;
    if (!player || !traffic || !traffic->sim()) co_return r._fail("joueur ou circulation disparus");

    // On the kerb beside the stop line, looking up the approach.
    const glm::vec2 dir = g.e_direction(e, g.e_stop_at(e));
    // The right-hand side in x and z: heading (0, -1) gives (1, 0).
    const glm::vec2 right(-dir.y, dir.x);
    const glm::vec2 kerb = stop + right * (g.e_half_width(e) + 3.0F) + dir * 4.0F;
    const glm::vec2 look = g.e_lane_point(e, std::max(g.e_stop_at(e) - 40.0F, 0.0F), 0.0F) - kerb;
    const double y = SurfaceHeight::at(kerb.x, kerb.y) + 0.3;
    player->place_at({kerb.x, y, kerb.y}, std::atan2(-look.x, -look.y));
    co_await engine::next_frame();
    if (!player || !traffic || !traffic->sim()) co_return r._fail("joueur ou circulation disparus");
    r._check_posed(*player.get(), "placé au bord du carrefour");
    engine::log::report(engine::format("Scenario: carrefour à feux (way %lld, (%.1f, %.1f)), %d voitures voulues à 8 h 15",
                                       static_cast<long long>(g.e_osm_id(e)), stop.x, stop.y, traffic->budget()));

    auto watch = std::make_shared<Watch>();
    watch->edge = e;
    // Cars already on the road are marked as seen beforehand, so only those that come later can
    // count as appearing in view.
    for (const int slot : traffic->sim()->cars()) watch->seen.insert(traffic->sim()->slot(slot).id);
    r.start(watch_every_tick(traffic, watch));

    double elapsed = 0.0;
    while (elapsed < WATCH) {
        co_await r._wait_sim(10.0);
        elapsed += 10.0;
        if (!traffic || !player) break;
        r._check_posed(*player.get(), engine::format("joueur au bord du carrefour après %d s", static_cast<int>(elapsed)));
        r._progress(engine::format("circulation %d s : %d voitures, file %d", static_cast<int>(elapsed), traffic->active_count(),
                                   watch->longest_queue));
    }
    // Extra time in steps of 10 s, used only while fewer cars than FILL_SHARE of the budget are
    // running, and at most until FILL_EXTRA is spent.
    while (traffic && traffic->sim() && elapsed < WATCH + FILL_EXTRA && traffic->active_count() < FILL_SHARE * traffic->budget()) {
        co_await r._wait_sim(10.0);
        elapsed += 10.0;
        if (!traffic || !traffic->sim()) break;
        r._progress(engine::format("circulation %d s : %d voitures (échecs d'apparition %s)", static_cast<int>(elapsed),
                                   traffic->active_count(), refusals_text(*traffic->sim()).c_str()));
    }
    // Stops the observing before the picture and the checks, so the counters no longer change
    // while they are reported.
    watch->on = false;
    if (!traffic || !traffic->sim()) co_return r._fail("circulation disparue");
    TrafficSim& sim = *traffic->sim();
    // Count and budget are read before the capture waits, so the check below judges the same
    // moment as the log line.
    const int count = traffic->active_count();
    const int budget = traffic->budget();
    engine::log::report(engine::format("Scenario: %d voitures sur %d après %d s de jeu ; apparitions refusées : %s sur %d essais", count,
                                       budget, static_cast<int>(elapsed), refusals_text(sim).c_str(),
                                       static_cast<int>(sim.spawn_tries())));
    co_await r._capture("traffic_bouchon");
    if (!traffic || !traffic->sim()) co_return r._fail("circulation disparue");

    r._check(count >= FILL_SHARE * budget, engine::format("voitures en circulation (%d / %d en %d s de jeu ; apparitions refusées %s)", count,
                                                         budget, static_cast<int>(elapsed), refusals_text(sim).c_str()));
    r._check(watch->overlaps == 0,
             engine::format("aucune voiture n'en traverse une autre (%d : %s)", watch->overlaps, watch->last_pair.c_str()));
    r._check(watch->appeared == 0, engine::format("aucune apparition dans le champ (%d)", watch->appeared));
    const int routed = routed_count(*traffic.get());
    r._check(routed == 0, engine::format("aucune voiture à destination imposée hors d'une course commandée (%d)", routed));
    r._check(sim.stats().commits > MIN_COMMITS, engine::format("voitures passées aux carrefours (%ld)", sim.stats().commits));
    engine::log::report(engine::format("Scenario: file la plus longue au feu : %d voitures, %d à l'arrêt en tout", watch->longest_queue,
                                       sim.queued_count()));
    // Comes after the checks above, so what it does to the traffic cannot change their results.
    co_await steal_at_red_light(r, traffic, player);
    if (traffic) traffic->set_forced_hour(-1.0);
}

}  // namespace game
