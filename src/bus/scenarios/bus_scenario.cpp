/*
 * Sets a bus running toward a named stop with the player waiting beside the road, then checks its
 * arrival, doors, departure and distance from other buses. place_before_stop does the setting up,
 * also for the C4 scenario: it looks for a free head position in the window of run_in_window, then
 * in that of past_junctions, and gets the player's place from platform_spot. run follows the ride
 * by waits with limits, while watch_overlaps runs beside it as a second coroutine and shares its
 * counter. A wait that fails prints what surrounds the bus before the run ends.
 */
#include "src/bus/scenarios/bus_scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/bus/bus_kinds.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_vehicle.h"
#include "src/bus/scenarios/bus_c4_diagnosis.h"
#include "src/bus/scenarios/bus_c4_scenario.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/systems/surface_height.h"
#include "src/traffic/road_graph.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_sim.h"
#include "src/tram/tram_traffic.h"

namespace game {

namespace {

using Quad = std::array<glm::vec2, 4>;

// Whether two convex quads share some area: no edge normal of either separates them, touching
// edges included.
bool quads_overlap(const Quad& a, const Quad& b) {
    // An overlap of up to 0.1 mm along an axis still counts as separated, so rounding does not
    // turn a shared edge into a collision.
    constexpr float TOUCH = 1e-4f;  // m
    for (const Quad* q : {&a, &b}) {
        for (size_t i = 0; i < 4; ++i) {
            const glm::vec2 e = (*q)[(i + 1) % 4] - (*q)[i];
            const glm::vec2 axis(-e.y, e.x);
            // A zero-length edge has no normal, and normalizing it would fill the projections with
            // NaN.
            if (glm::dot(axis, axis) < 1e-12f) continue;
            // Unit length keeps the projections in metres, the unit of TOUCH.
            const glm::vec2 n = glm::normalize(axis);
            float amin = std::numeric_limits<float>::max(), amax = -amin, bmin = amin, bmax = -amin;
            for (const glm::vec2& p : a) {
                amin = std::min(amin, glm::dot(n, p));
                amax = std::max(amax, glm::dot(n, p));
            }
            for (const glm::vec2& p : b) {
                bmin = std::min(bmin, glm::dot(n, p));
                bmax = std::max(bmax, glm::dot(n, p));
            }
            // One axis with disjoint intervals proves two convex shapes apart, so the other edges
            // need no look.
            if (amax <= bmin + TOUCH || bmax <= amin + TOUCH) return false;
        }
    }
    return true;
}

// Overlapping footprints between running buses, counted every physics tick until `on` goes false.
struct OverlapWatch {
    bool on = true;
    // An overlap that lasts ten ticks adds at least ten, so this grows with duration and sections
    // touched; run compares it with zero.
    int count = 0;
};

// Both parameters are taken by value: the coroutine keeps its own hold on the counter after the
// caller's frame is gone. It ends at the first tick that finds `on` false or the network lost.
engine::Task<void> watch_overlaps(engine::ObjectRef<BusNetwork> net, std::shared_ptr<OverlapWatch> watch) {
    std::vector<std::vector<Quad>> rects;
    std::vector<glm::vec3> fronts;
    while (watch->on && net) {
        // Buses can be parked or added between ticks, so both lists are rebuilt each time. They
        // are filled together: index i means the same bus in both.
        rects.clear();
        fronts.clear();
        for (const BusVehicle* bus : net->buses) {
            if (bus->parked() || bus->part_count() == 0) continue;
            rects.push_back(bus->body_rects(BusScenario::FOOTPRINT_SHRINK));
            fronts.push_back(bus->part_transform(0).origin);
        }
        for (size_t i = 0; i < rects.size(); ++i) {
            // Starting at i + 1 takes each pair once and never a bus against itself.
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const glm::vec2 d(fronts[i].x - fronts[j].x, fronts[i].z - fronts[j].z);
                // Buses whose fronts are this far apart on the ground plane skip the section by
                // section test.
                if (glm::length(d) > BusScenario::WATCH_REACH) continue;
                watch->count += BusScenario::overlapping_footprints(rects[i], rects[j]);
            }
        }
        co_await engine::physics_frame();
    }
}

// The second point is a ground position, whose y component holds the world z; height is ignored.
double flat_distance(glm::vec3 a, glm::dvec2 b) { return std::hypot(a.x - b.x, a.z - b.y); }

// Whether the obstacle probe of a car whose front stands at `front`, heading `dir` (unit), takes
// in a body of `half` m round p: the probe's box, from just behind the front to the reach a car
// in a junction looks, as wide as the car plus the body plus the probe's side margin.
bool probe_meets(glm::vec2 front, glm::vec2 dir, glm::vec2 p, float half) {
    // The heading is unit or zero, so its square is 1 or 0 and 0.5 tells the two apart.
    if (glm::dot(dir, dir) < 0.5f) return false;  // no heading there: the samples round it judge
    const glm::vec2 rel = p - front;
    const float along = glm::dot(rel, dir);
    // Measured along the heading from the car's front, with the lane margin added at both ends.
    if (along < -0.5f - BusScenario::LANE_MARGIN || along > TrafficSim::OBSTACLE_REACH_TURN + half + BusScenario::LANE_MARGIN) {
        return false;
    }
    const glm::vec2 right(-dir.y, dir.x);
    return std::abs(glm::dot(rel, right)) <= TrafficSim::WIDTH / 2.0f + half + TrafficSim::OBSTACLE_SIDE + BusScenario::LANE_MARGIN;
}

// Vectors shorter than 1e-6 become zero rather than being divided by almost nothing; probe_meets
// reads zero as "no heading".
glm::vec2 unit_or_zero(glm::vec2 v) {
    const float n = glm::length(v);
    return n > 1e-6f ? v / n : glm::vec2(0.0f);
}

}  // namespace

// Tries car fronts along the lanes near p, then along the turning curves of the junctions those
// lanes touch, and gives up at the first probe that takes in the body. With no edge near p the
// answer is true.
bool BusScenario::clear_of_traffic(const RoadGraph& g, glm::vec2 p, float half) {
    constexpr float STEP = 0.5f;  // m between the fronts tried
    // No probe starting farther away than this can count: it is the probe's longest reach ahead
    // plus 1 m of slack.
    const float reach = TrafficSim::OBSTACLE_REACH_TURN + half + LANE_MARGIN + 1.0f;
    const std::vector<int> edges = g.edges_in(GroundRect{p - glm::vec2(reach), glm::vec2(2.0f * reach)});
    std::vector<int> nodes;
    for (const int e : edges) {
        for (int lane = 0; lane < g.e_lanes(e); ++lane) {
            const float off = g.e_lane_offset(e, static_cast<float>(lane));
            // The small tolerance keeps the sample at the lane's end when the added steps land a
            // hair beyond it.
            for (float s = g.e_start_at(e); s <= g.e_stop_at(e) + 1e-3f; s += STEP) {
                const glm::vec2 front = g.e_lane_point(e, s, off);
                if (glm::distance(front, p) > reach) continue;
                if (probe_meets(front, unit_or_zero(g.e_direction(e, s)), p, half)) return false;
            }
        }
        for (const int n : {g.e_from(e), g.e_to(e)}) {
            // Two edges that meet share a node; noting it once avoids walking its curves twice.
            if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
        }
    }
    for (const int n : nodes) {
        // A curve can pass nearer to p than its node lies, hence the 40 m on top; the test on each
        // sample makes the real decision.
        if (glm::distance(g.node_position(n), p) > reach + 40.0f) continue;
        for (const int m : g.node_moves(n)) {
            const int from = g.m_from(m), to = g.m_to(m);
            for (int li = 0; li < g.e_lanes(from); ++li) {
                for (int lo = 0; lo < g.e_lanes(to); ++lo) {
                    const auto c = g.move_curve_ids(from, static_cast<float>(li), to, static_cast<float>(lo));
                    const float len = RoadGraph::curve_length(c[0], c[1], c[2]);
                    // A curve of 3.2 m gets 7 steps, thus 8 samples. The minimum of 1 keeps t from
                    // dividing by zero on a curve without length.
                    const int steps = std::max(1, static_cast<int>(std::ceil(len / STEP)));
                    for (int i = 0; i <= steps; ++i) {
                        const float t = static_cast<float>(i) / static_cast<float>(steps);
                        const glm::vec2 front = RoadGraph::bezier(c[0], c[1], c[2], t);
                        if (glm::distance(front, p) > reach) continue;
                        if (probe_meets(front, unit_or_zero(RoadGraph::bezier_dir(c[0], c[1], c[2], t)), p, half)) return false;
                    }
                }
            }
        }
    }
    return true;
}

// Returns player_spot if no car's probe would take the player in there, otherwise the nearest
// moved spot that is clear of both the traffic and the bus's own path. If none is found it returns
// player_spot all the same and sets `clear` to false. Without a graph the traffic test passes and
// the first spot stands.
glm::dvec2 BusScenario::platform_spot(const RoadGraph* graph, const BusRoute& route, const BusStopPoint& stop, bool* clear) {
    const glm::dvec2 base = player_spot(route, stop);
    const auto traffic_clear = [&](glm::dvec2 at) {
        return !graph || clear_of_traffic(*graph, glm::vec2(at), TrafficCars::PLAYER_HALF);
    };
    // Off the bus's own path as far as a spot beside its doors is.
    const double abreast = stop.distance - BusRoute::STOP_AHEAD;
    const auto path_clear = [&](glm::dvec2 at) {
        // The path is sampled each metre on both sides of the point abreast of the stop, cut off
        // at the route's start.
        for (double d = std::max(abreast - PATH_REACH, 0.0); d <= abreast + PATH_REACH; d += 1.0) {
            const glm::dvec3 q = route.position_at(d);
            if (std::hypot(at.x - q.x, at.y - q.z) < BusVehicle::WIDTH / 2.0 + BusVehicle::NPC_CLEARANCE) return false;
        }
        return true;
    };
    if (clear) *clear = true;
    // The first spot is judged by the traffic alone; the path test applies to the spots tried
    // afterwards.
    if (traffic_clear(base)) return base;
    const glm::dvec3 road = route.position_at(abreast);
    const glm::dvec3 d = route.direction_at(abreast);
    // Outward means from the road toward the first spot. If the two coincide there is no such
    // direction, and the x axis stands in for the NaN a normalize would give.
    const glm::dvec2 out = glm::length(base - glm::dvec2(road.x, road.z)) > 1e-6 ? glm::normalize(base - glm::dvec2(road.x, road.z))
                                                                               : glm::dvec2(1.0, 0.0);
    glm::dvec2 back(-d.x, -d.z);
    // A route direction without horizontal part leaves this zero, so the backward moves then
    // change nothing.
    back = glm::length(back) > 1e-9 ? glm::normalize(back) : glm::dvec2(0.0);
    // The spots tried, nearest to player_spot first.
    std::vector<glm::dvec2> moves;
    // Both offsets start at zero and grow, so the player is moved away from the road or back along
    // the route, not forward or onto it. The 1e-9 keeps the last step despite rounding.
    for (double a = 0.0; a <= PLATFORM_OUT + 1e-9; a += PLATFORM_STEP) {
        for (double b = 0.0; b <= PLATFORM_BACK + 1e-9; b += PLATFORM_STEP) moves.emplace_back(a, b);
    }
    // Sorting by squared length gives the order of distance. The sort is stable, so of two equally
    // long moves the one going less outward comes first: one step back before one step out.
    std::stable_sort(moves.begin(), moves.end(), [](glm::dvec2 x, glm::dvec2 y) { return glm::dot(x, x) < glm::dot(y, y); });
    for (const glm::dvec2 m : moves) {
        const glm::dvec2 at = base + out * m.x + back * m.y;
        if (path_clear(at) && traffic_clear(at)) return at;
    }
    if (clear) *clear = false;
    return base;
}

// The right-hand side follows from the direction of travel: heading (x 0, z -1) gives (1, 0). A
// stop point far enough out on that side is kept and the player stands PLAYER_OUT beyond it;
// otherwise the place is measured from the road itself.
glm::dvec2 BusScenario::player_spot(const BusRoute& route, const BusStopPoint& stop) {
    const glm::dvec3 road = route.position_at(stop.distance - BusRoute::STOP_AHEAD);
    const glm::dvec3 d = route.direction_at(stop.distance - BusRoute::STOP_AHEAD);
    glm::dvec2 right(-d.z, d.x);
    right = glm::length(right) > 1e-9 ? glm::normalize(right) : glm::dvec2(1.0, 0.0);
    const glm::dvec2 from_road = stop.platform - glm::dvec2(road.x, road.z);
    if (glm::dot(from_road, right) >= BusVehicle::WIDTH / 2.0 + DOOR_SIDE_CLEAR) {
        return stop.platform + glm::normalize(from_road) * PLAYER_OUT;
    }
    // The stop's point lies on the road (a stop position rather than a pole), or left of the bus:
    // the player waits beside the doors all the same.
    return glm::dvec2(road.x, road.z) + right * (BusVehicle::WIDTH / 2.0 + PLAYER_OUT);
}

// Tests the live references, so a placement that was complete turns empty once its bus or network
// is gone.
bool BusPlacement::empty() const { return !net || !bus || !route; }

// Heads are tried between `start` and `lowest`, both pushed beyond earlier stops. Supposing RUN_IN
// 60, PLACE_BACK 30, STOP_MARGIN 5 and the stop at 300 m, the window is 240 to 210. An earlier
// stop at 220 m raises `lowest` to 225; one at 250 m raises both to 255.
RunInWindow BusScenario::run_in_window(std::span<const TramStop> stops, double stop_distance) {
    RunInWindow w{stop_distance - RUN_IN, stop_distance - RUN_IN - PLACE_BACK};
    for (const TramStop& s : stops) {
        // Leaves out the target stop itself and those after it.
        if (s.distance >= stop_distance - STOP_MARGIN) continue;
        if (s.distance > w.start - STOP_MARGIN) w.start = s.distance + STOP_MARGIN;
        if (s.distance > w.lowest - STOP_MARGIN) w.lowest = s.distance + STOP_MARGIN;
    }
    w.lowest = std::min(w.lowest, w.start);
    return w;
}

// Goes from the head nearest the stop backwards, so the first free one gives the shortest run-in.
// Returns -1 if the window has no free place, and callers take a negative value as "none".
double BusScenario::first_free_head(TramTraffic& traffic, const BusRoute& route, RunInWindow window,
                                    std::span<const GuidedVehicle* const> vehicles, const GuidedVehicle& bus) {
    for (double head = window.start; head >= window.lowest - 1e-9; head -= PLACE_STEP) {
        if (traffic.can_place(route, head, vehicles, &bus)) return head;
    }
    return -1.0;
}

RunInWindow BusScenario::past_junctions(const TramTraffic& traffic, const BusRoute& route, RunInWindow window,
                                        double stop_distance, double bus_length) {
    // With an infinite lower bound, the loop of first_free_head_ahead does not run at all.
    const RunInWindow none{0.0, std::numeric_limits<double>::infinity()};
    const int line = traffic.index_of(&route);
    // The traffic does not know this route, so there are no junction spans to go by.
    if (line < 0) return none;
    // The last junction span that the bodies of the window would touch, or that lies between the
    // window and the stop's shortest run-in.
    const double highest = stop_distance - MIN_RUN_IN;
    double clear_from = -1.0;
    for (const auto& [cluster, span] : traffic.clusters_by_line[static_cast<size_t>(line)]) {
        (void)cluster;
        // This span begins beyond what the front of the highest head would touch.
        if (span.first >= highest + TramTraffic::PLACE_FRONT) continue;
        // This span ends behind the tail of a bus standing at the window's lowest head, setback
        // included.
        if (span.second <= window.lowest - bus_length - TramTraffic::SIGNAL_SETBACK) continue;
        // The head must be a whole bus length past the span for the tail to be out of it: for a
        // span ending at 200 m and an 18 m bus, 218 m plus the setback and the margin. The maximum
        // keeps the last such junction.
        clear_from = std::max(clear_from, span.second + TramTraffic::SIGNAL_SETBACK + bus_length + STOP_MARGIN);
    }
    // The ordinary window already reaches past the junction, so a second one would add nothing.
    if (clear_from <= window.start) return none;
    // If the junction ends too near the stop, the lower bound lies above `highest` and the window
    // is empty.
    return {highest, clear_from};
}

// Searches upward, unlike first_free_head: the first place past the junction leaves the longest
// run-in still possible.
double BusScenario::first_free_head_ahead(TramTraffic& traffic, const BusRoute& route, RunInWindow window,
                                          std::span<const GuidedVehicle* const> vehicles, const GuidedVehicle& bus) {
    for (double head = window.lowest; head <= window.start + 1e-9; head += PLACE_STEP) {
        if (traffic.can_place(route, head, vehicles, &bus)) return head;
    }
    return -1.0;
}

// Counts pairs of sections, not buses: two buses of two sections each can give up to 4.
int BusScenario::overlapping_footprints(std::span<const Quad> a, std::span<const Quad> b) {
    int n = 0;
    for (const Quad& qa : a) {
        for (const Quad& qb : b) n += quads_overlap(qa, qb) ? 1 : 0;
    }
    return n;
}

// The strings are taken by value so that they live in the coroutine's frame across its waits. A
// step that fails is reported on the launcher and an empty placement is returned, so callers need
// only test empty().
engine::Task<BusPlacement> BusScenario::place_before_stop(ScenarioLauncher& r, std::string ref, std::string stop_name,
                                                           std::string destination) {
    const engine::ObjectRef<BusNetwork> net = r.tree()->service<BusNetwork>(BusNetwork::NODE_NAME);
    if (!r._check(static_cast<bool>(net), "réseau de bus présent")) co_return BusPlacement{};
    const auto ready = [net] { return !net || net->ready_all(); };
    co_await r._wait_until(ready, READY_WAIT);
    if (!r._check(net && net->ready_all() && !net->routes.empty(),
                  engine::format("lignes de bus chargées (analyse %.0f ms)", net ? net->analyze_ms : 0.0))) {
        co_return BusPlacement{};
    }

    // The last stop of that name, in route order then stop order.
    BusPlacement p;
    p.net = net;
    int route_index = -1;
    for (size_t i = 0; i < net->routes.size(); ++i) {
        const BusRoute& route = *net->routes[i];
        if (route.ref != ref || !route.name.ends_with(destination)) continue;
        for (const BusStopPoint& s : route.stop_points) {
            if (s.name != stop_name) continue;
            route_index = static_cast<int>(i);
            p.stop = s;
        }
    }
    if (!r._check(route_index >= 0, engine::format("ligne %s : arrêt %s", ref.c_str(), stop_name.c_str()))) co_return BusPlacement{};
    p.route = net->routes[static_cast<size_t>(route_index)];
    const glm::dvec3 at = p.route->position_at(p.stop.distance);
    if (!co_await r._wait_area({at.x, at.z}, AREA, "arrêt " + stop_name)) co_return BusPlacement{};
    if (!net) {
        r._fail("réseau de bus disparu");
        co_return BusPlacement{};
    }

    // Clears the line of its running buses; those parked here can also be picked just below.
    for (BusVehicle* bus : net->buses) {
        if (bus->route() && bus->route()->ref == ref) net->park_bus(*bus);
    }
    const RunInWindow window = run_in_window(p.route->stops, p.stop.distance);

    BusVehicle* chosen = nullptr;
    for (BusVehicle* bus : net->buses) {
        // A parked bus serves only if its kind is the one the route asks for; otherwise the
        // network makes a new one.
        if (bus->parked() && bus->kind() == bus_kind(p.route->vehicle).name) {
            chosen = bus;
            break;
        }
    }
    if (!chosen) chosen = net->_new_bus(route_index);
    // The chosen bus must not keep an entry in the waiting list while it is set on the route by
    // hand.
    std::erase_if(net->waiting, [chosen](const BusNetwork::Waiting& w) { return w.bus == chosen; });
    p.bus = engine::ObjectRef<BusVehicle>(chosen);

    // A junction just before the stop can cover the whole window: the heads past it come next.
    const RunInWindow ahead = past_junctions(net->traffic(), *p.route, window, p.stop.distance, TramTraffic::length_of(*chosen));
    // The two windows depend on the route and stay fixed. The vehicles are read anew at each call,
    // since they move between retries.
    const auto free_head = [&](const GuidedVehicle& bus) {
        const double h = first_free_head(net->traffic(), *p.route, window, net->_vehicles(), bus);
        return h >= 0.0 ? h : first_free_head_ahead(net->traffic(), *p.route, ahead, net->_vehicles(), bus);
    };
    double head = free_head(*chosen);
    const double retries_until = r._sim_time() + PLACE_WAIT;
    while (head < 0.0 && r._sim_time() < retries_until) {
        co_await r._wait_sim(PLACE_RETRY);
        // Both may have gone during the wait, and free_head dereferences the network.
        if (!net || !p.bus) {
            r._fail("réseau de bus ou bus disparu");
            co_return BusPlacement{};
        }
        head = free_head(*p.bus.get());
    }
    if (!r._check(head >= 0.0, engine::format("bus %s posé hors des carrefours et des autres bus (%.0f m avant l'arrêt)", ref.c_str(),
                                              head >= 0.0 ? p.stop.distance - head : 0.0))) {
        co_return BusPlacement{};
    }
    p.bus->set_line_index(route_index);
    p.bus->start_on(p.route, head);

    // The player on the platform, looking back along the route at the coming bus.
    if (Player* player = r.tree()->first_in_group<Player>(Player::GROUP)) {
        const glm::dvec3 road = p.route->position_at(p.stop.distance - BusRoute::STOP_AHEAD);
        const TrafficCars* cars = TrafficCars::instance();
        // Holding the shared pointer keeps the graph alive while platform_spot uses the raw one.
        const std::shared_ptr<const RoadGraph> graph = cars ? cars->road_graph() : nullptr;
        bool clear = true;
        const glm::dvec2 xz = platform_spot(graph.get(), *p.route, p.stop, &clear);
        // A spot within reach of the cars is not fatal: the run goes on with a warning.
        if (!clear) {
            engine::log::warning("BusScenario", engine::format("aucune place hors des voies près de l'arrêt %s, le joueur attend au bord",
                                                                p.stop.name.c_str()));
        }
        const glm::dvec2 first = player_spot(*p.route, p.stop);
        if (glm::length(xz - first) > 1e-6) {
            engine::log::report(engine::format("Scenario: joueur écarté des voitures de %.1f m, à (%.1f, %.1f)", glm::length(xz - first), xz.x,
                                               xz.y));
        }
        // The ground is looked up from above the route's height at the stop, and the player is set
        // slightly over what is found.
        const double probe_y = p.route->height_at(p.stop.distance) + PROBE_LIFT;
        const double y = ScenarioLauncher::_drawn_ground(glm::vec3(xz.x, probe_y, xz.y)) + PLAYER_LIFT;
        const glm::dvec3 dir = p.route->direction_at(p.stop.distance);
        const glm::dvec3 look(road.x - dir.x * LOOK_BACK, y, road.z - dir.z * LOOK_BACK);
        // Yaw 0 faces -z: a point 5 m toward -z gives atan2(0, 5) = 0, one 5 m toward -x gives a
        // quarter turn.
        player->place_at({xz.x, y, xz.y}, std::atan2(-(look.x - xz.x), -(look.z - xz.y)));
        // Speed left from before the move would carry the player off the spot.
        player->set_velocity(glm::vec3(0.0f));
    }
    co_return p;
}

namespace {

// "Scenario: DIAG devant" lines: the player, vehicles and pedestrians within the bus's reach
// ahead, with what the pedestrians are doing.
void print_findings(ScenarioLauncher& r, const BusVehicle& bus) {
    // The map of earlier positions is empty, as no first note was taken here; how far pedestrians
    // moved is thus unknown.
    for (const std::string& f : jam_findings(*r.tree(), bus, {})) engine::log::report("Scenario: DIAG devant : " + f);
}

// "Scenario: DIAG joueur" line: where the player stands against the stop and the road abreast of
// it (signed: positive on the doors' side).
void print_player(ScenarioLauncher& r, const BusPlacement& p) {
    const Player* player = r.tree()->first_in_group<Player>(Player::GROUP);
    if (!player) return engine::log::report("Scenario: DIAG joueur absent");
    const glm::vec3 at = player->global_position();
    const glm::dvec3 road = p.route->position_at(p.stop.distance - BusRoute::STOP_AHEAD);
    const glm::dvec3 d = p.route->direction_at(p.stop.distance - BusRoute::STOP_AHEAD);
    const glm::dvec2 right(-d.z, d.x);
    // Projects the player's offset from the road onto the right-hand side of travel; a route
    // direction without horizontal part gives 0.
    const double side = glm::length(right) > 1e-9 ? glm::dot(glm::dvec2(at.x - road.x, at.z - road.z), glm::normalize(right)) : 0.0;
    engine::log::report(engine::format("Scenario: DIAG joueur à (%.1f, %.1f, %.1f), point d'arrêt (%.1f, %.1f) à %.1f m, "
                                       "route au droit (%.1f, %.1f), à %.1f m de son axe",
                                       at.x, at.y, at.z, p.stop.platform.x, p.stop.platform.y, flat_distance(at, p.stop.platform),
                                       road.x, road.z, side));
}

}  // namespace

engine::Task<void> BusScenario::run(ScenarioLauncher& r) {
    const BusPlacement p = co_await place_before_stop(r, ROUTE_REF, STOP_NAME);
    if (p.empty()) co_return;
    const engine::ObjectRef<BusVehicle> bus = p.bus;
    const engine::ObjectRef<BusNetwork> net = p.net;
    auto overlaps = std::make_shared<OverlapWatch>();
    // Started without being awaited, so it counts alongside the checks below.
    r.start(watch_overlaps(net, overlaps));
    struct StopWatch {
        std::shared_ptr<OverlapWatch> w;
        // Any way out of run, the early returns included, tells the watcher to end; it would
        // otherwise go on counting as long as the network lives.
        ~StopWatch() { w->on = false; }
    } stop_watch{overlaps};

    const double placed_at = r._sim_time();
    const auto at_platform = [bus] { return bus && bus->is_stopped_at_platform(); };
    // Waited for in legs, each late one saying what holds the bus, for the runs slower than usual.
    bool arrived = false;
    for (double waited = 0.0; !arrived && waited < ARRIVE_LIMIT - 1e-9;) {
        // Supposing LATE_AFTER 60, LATE_EVERY 30 and ARRIVE_LIMIT 140, the legs last 60, 30, 30
        // and 20 s. The last is cut so that the sum meets the limit.
        const double leg = std::min(waited < LATE_AFTER ? LATE_AFTER : LATE_EVERY, ARRIVE_LIMIT - waited);
        arrived = co_await r._wait_until(at_platform, leg);
        waited += leg;
        // After the final leg nothing is reported here, as the failure below gives the same
        // reason.
        if (!arrived && waited < ARRIVE_LIMIT - 1e-9 && bus && net) {
            engine::log::report(engine::format("Scenario: bus pas encore à l'arrêt %.0f s après sa pose : %s", waited,
                                               net->wait_reason(*bus.get()).c_str()));
        }
    }
    if (!arrived) {
        if (bus && net) {
            print_jam_lines(*net.get(), *bus.get());
            print_findings(r, *bus.get());
        }
        print_player(r, p);
        co_return r._fail(engine::format("le bus ne s'arrête pas à %s en %d s (avant à %.0f m, arrêt à %.0f m, état %s ; %s)", STOP_NAME,
                                         static_cast<int>(ARRIVE_LIMIT), bus ? bus->head_distance() : 0.0, p.stop.distance,
                                         bus ? std::string(bus->motion_state_name()).c_str() : "?",
                                         bus && net ? net->wait_reason(*bus.get()).c_str() : "bus disparu"));
    }
    const double arrived_at = r._sim_time();
    // Positive when the front stands past the stop, negative when it falls short.
    const double gap = bus->head_distance() - p.stop.distance;
    r._check(std::abs(gap) < STOP_TOLERANCE, engine::format("arrêt précis (%.2f m)", gap));
    const double door = flat_distance(bus->front_door_position(), p.stop.platform);
    r._check(door <= DOOR_REACH, engine::format("porte avant au droit du quai (%.1f m)", door));
    const auto open = [bus] { return bus && bus->door_open() > 0.95; };
    r._check(co_await r._wait_until(open, DOOR_WAIT), "portes ouvertes");
    if (!bus) co_return r._fail("bus disparu");
    double worst = 0.0;
    for (int i = 0; i < bus->part_count(); ++i) {
        const glm::vec3 o = bus->part_transform(i).origin;
        // Takes the greatest height error of the sections, whether above or below the surface.
        worst = std::max(worst, std::abs(o.y - SurfaceHeight::at(o.x, o.z)));
    }
    r._check(worst <= ROAD_TOLERANCE, engine::format("caisses posées sur la chaussée (écart %.2f m)", worst));
    // Not awaited, so the wait for the departure begins at once.
    r.start(r._capture("bus_1_arret"));

    const auto departed = [bus] { return bus && bus->motion_state() == TramMotionState::RUNNING && bus->speed() > DEPART_SPEED; };
    if (!co_await r._wait_until(departed, DEPART_LIMIT)) {
        // What keeps it at the stop: its dwell and doors, the player holding them, the obstacle
        // or junction it waits for, and the cars and buses standing round it.
        if (!bus || !net) co_return r._fail("le bus ne repart pas (bus disparu)");
        print_jam_lines(*net.get(), *bus.get());
        print_findings(r, *bus.get());
        print_player(r, p);
        const Player* player = r.tree()->first_in_group<Player>(Player::GROUP);
        co_return r._fail(engine::format("le bus ne repart pas (état %s, %.1f m/s, arrêt restant %.1f s, "
                                         "portes %.2f, portes tenues %s ; %s ; %s)",
                                         std::string(bus->motion_state_name()).c_str(), bus->speed(), bus->dwell_left(),
                                         bus->door_open(), bus->hold_doors() ? "oui" : "non",
                                         BusC4Scenario::_boarding_state(*r.tree(), player, *bus.get()).c_str(),
                                         net->wait_reason(*bus.get()).c_str()));
    }
    // How long the ride's two legs took in game time, for runs slower than the usual minute.
    engine::log::report(engine::format("Scenario: bus à l'arrêt %.1f s après sa pose, reparti %.1f s plus tard", arrived_at - placed_at,
                                       r._sim_time() - arrived_at));
    // Half closed is enough: the bus is already moving at this point and the doors may still be
    // finishing.
    r._check(bus->door_open() < 0.5, "portes fermées au départ");
    // The distance is counted from where the bus is now, already under way, not from the stop.
    const double from = bus->head_distance();
    const auto away = [bus, from] { return bus && bus->head_distance() - from > LEAVE_DISTANCE; };
    const bool left = co_await r._wait_until(away, LEAVE_LIMIT);
    r._check(left, engine::format("le bus s'éloigne de l'arrêt (%.0f m ; %s)", bus ? bus->head_distance() - from : 0.0,
                                  left ? "roule" : (bus && net ? net->wait_reason(*bus.get()).c_str() : "bus disparu")));
    r.start(r._capture("bus_2_depart"));
    // Ends the watch before its total is judged; the count covers the time from the placement up
    // to here.
    overlaps->on = false;
    r._check(overlaps->count == 0, engine::format("aucun bus n'en recouvre un autre (%d)", overlaps->count));
}

}  // namespace game
