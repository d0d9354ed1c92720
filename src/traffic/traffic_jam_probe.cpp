/*
 * Turns the simulation's own gap and crossing queries into French text, and walks from a car to
 * the one ahead of it. limits describes a single car; queue repeats car_ahead, and describe_queue
 * and jam_ahead both build on that queue, one reporting each car and the other summing up the
 * ordinary ones that stand. Unlike the jam analysis, the walk follows position and does not ask
 * whether one car really waits for the other. The pointers returned refer to the simulation's
 * records.
 */
#include "src/traffic/traffic_jam_probe.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "src/traffic/traffic_routed_sim.h"
#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

[[nodiscard]] glm::vec2 ground(glm::vec3 p) { return {p.x, p.z}; }

// The car of an edge list with the smallest s above `above`, other than `self`.
[[nodiscard]] const TrafficCar* first_beyond(const TrafficSim& sim, std::span<const int> list, const TrafficCar& self, float above) {
    // Comparing addresses excludes the car itself. The strict test on s means a car level with the
    // bound is not ahead of it.
    const TrafficCar* best = nullptr;
    for (const int slot : list) {
        const TrafficCar& o = sim.slot(slot);
        if (&o == &self || o.s <= above) continue;
        if (!best || o.s < best->s) best = &o;
    }
    return best;
}

}  // namespace

bool TrafficJamProbe::routed(const TrafficSim& sim, const TrafficCar& car) {
    // In a plain TrafficSim the cast gives null, so no car counts as routed.
    const auto* r = dynamic_cast<const TrafficRoutedSim*>(&sim);
    return r && r->is_routed(car);
}

std::string TrafficJamProbe::limits(const TrafficSim& sim, const TrafficCar& car) {
    // The leader is looked up differently inside a junction, where the position along the edge no
    // longer describes the car.
    const TrafficSim::Gap lead = car.on_move ? sim._leader_on_move(car) : sim._leader_on_edge(car, car.edge);
    const TrafficSim::ObstacleGap ob = sim._obstacle_gap(car, car.in_way > TrafficSim::IN_WAY_CLEAR);
    // The dash stays when the simulation is not a routed one or the car has no halt edge.
    std::string halt = "-";
    if (const auto* r = dynamic_cast<const TrafficRoutedSim*>(&sim); r && r->halt_edge_of(car) >= 0) {
        halt = engine::format("%d à %.1f", r->halt_edge_of(car), static_cast<double>(r->halt_s_of(car)));
    }
    std::string out = engine::format(
        "meneur à %.1f m (v %.1f), couloir %.1f m, obstacle %.1f m%s, immobile %.0f s, en travers %.0f s, arrêt imposé %s",
        static_cast<double>(lead.gap), static_cast<double>(lead.speed), static_cast<double>(sim._corridor_gap(car)),
        static_cast<double>(ob.gap), ob.is_player ? " (joueur)" : "", static_cast<double>(car.stuck),
        static_cast<double>(car.in_way), halt.c_str());
    // An obstacle gap that is not finite means nothing was measured ahead, and the details are
    // left out. The obstacle named is the nearest in a straight line, so it may differ from the
    // one that set the gap.
    if (std::isfinite(ob.gap)) out += " ; " + nearest_obstacle(sim, car);
    out += crossings(sim, car);
    return out;
}

// Lists each crossing of the car's edge, including those it has already passed. Line and gate
// crossings get a word; road ones show the road's number and, when the holder is live, its id.
std::string TrafficJamProbe::crossings(const TrafficSim& sim, const TrafficCar& car) {
    std::string out;
    for (const CrossingEntry& cr : sim.graph().e_crossings(car.edge)) {
        std::string crossed = cr.kind == CrossingKind::LINE ? "tram/bus" : cr.kind == CrossingKind::GATE ? "passage" : std::to_string(cr.road);
        if (cr.kind == CrossingKind::ROAD || cr.kind == CrossingKind::BEND) {
            const int holder = sim.road_holder(TrafficSim::_cross_key(car.edge, cr.road));
            if (sim.is_live(holder)) crossed += engine::format(", tenu par %d", sim.slot(holder).id);
        }
        out += engine::format(" ; croisement à %.1f (%s)", static_cast<double>(cr.at), crossed.c_str());
    }
    return out;
}

std::string TrafficJamProbe::nearest_obstacle(const TrafficSim& sim, const TrafficCar& car) {
    const glm::vec2 front = sim.front_point(car);
    int best = -1;
    float best_d = 0.0F;
    for (int i = 0; i < sim.obstacle_count(); ++i) {
        const float d = glm::distance(ground(sim.obstacle(i).pos), front);
        // The first obstacle is taken whatever its distance; later ones must be strictly nearer,
        // so a tie keeps the earlier.
        if (best < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    if (best < 0) return "aucun obstacle connu";
    const TrafficSim::Obstacle& ob = sim.obstacle(best);
    return engine::format("obstacle le plus proche à %.1f m de l'avant, en (%.1f, %.1f), demi-largeur %.2f m%s%s",
                          static_cast<double>(best_d), static_cast<double>(ob.pos.x), static_cast<double>(ob.pos.z),
                          static_cast<double>(ob.half), ob.is_player ? ", le joueur" : "", ob.priority ? ", bus ou rame" : "");
}

// Searches in driving order: the rest of the edge, then the exit of the next move, then the
// junction between them. The exit comes before the junction, so a car already on it is returned
// even if another is still crossing.
const TrafficCar* TrafficJamProbe::car_ahead(const TrafficSim& sim, const TrafficCar& car) {
    if (!car.on_move) {
        if (const TrafficCar* o = first_beyond(sim, sim.on_edge(car.edge), car, car.s)) return o;
    }
    if (car.next_move < 0) return nullptr;
    const RoadGraph& g = sim.graph();
    // No finite s lies below this bound, so the whole exit edge is searched and the car nearest
    // its start is found.
    constexpr float ANY = -TrafficSim::INF;
    if (const TrafficCar* o = first_beyond(sim, sim.on_edge(g.m_to(car.next_move)), car, ANY)) return o;
    // The junction search compares world positions, which mean nothing without a pose.
    if (!car.pose_valid) return nullptr;
    // In the junction: the nearest of the cars driving through it or leaving it.
    const TrafficCar* best = nullptr;
    float best_d = 0.0F;
    for (const int slot : sim.in_node(g.m_node(car.next_move))) {
        const TrafficCar& o = sim.slot(slot);
        // A car listed at the node but neither on a move nor leaving is not in the junction's way
        // and is passed over.
        if (&o == &car || !o.pose_valid || (!o.on_move && o.leaving < 0)) continue;
        const float d = glm::distance(ground(o.pos), ground(car.pos));
        if (!best || d < best_d) {
            best = &o;
            best_d = d;
        }
    }
    return best;
}

std::vector<const TrafficCar*> TrafficJamProbe::queue(const TrafficSim& sim, const TrafficCar& car, int hops) {
    std::vector<const TrafficCar*> q{&car};
    while (static_cast<int>(q.size()) < hops) {
        const TrafficCar* next = car_ahead(sim, *q.back());
        // Stopping at a car already in the list ends a walk around a loop: A, B, C and back to A
        // gives three cars. The search is linear, which suits the few hops asked for.
        if (!next || std::find(q.begin(), q.end(), next) != q.end()) break;
        q.push_back(next);
    }
    return q;
}

std::vector<std::string> TrafficJamProbe::describe_queue(const TrafficSim& sim, const TrafficCar& car, int hops) {
    std::vector<std::string> lines;
    for (const TrafficCar* c : queue(sim, car, hops)) {
        // Each line joins the simulation's own reason, the limits and a mark for a car with an
        // imposed destination.
        lines.push_back(sim.why(*c) + " ; " + limits(sim, *c) + (routed(sim, *c) ? " ; à destination imposée" : ""));
    }
    return lines;
}

std::string TrafficJamProbe::jam_ahead(const TrafficSim& sim, const TrafficCar& car) {
    const std::vector<const TrafficCar*> q = queue(sim, car, HOPS);
    int standing = 0;
    const TrafficCar* oldest = nullptr;
    // Index 0 is the car that asks, so the count begins with the one ahead. Routed and moving cars
    // are skipped without ending the walk, and standing cars beyond them still count.
    for (size_t i = 1; i < q.size(); ++i) {
        const TrafficCar& o = *q[i];
        if (routed(sim, o) || o.v >= TrafficSim::STOPPED) continue;
        ++standing;
        if (!oldest || o.stuck > oldest->stuck) oldest = &o;
    }
    // The longest wait decides: cars standing for 4 s and 25 s make a jam of two, reported with 25
    // s, while 4 s and 9 s give an empty text.
    if (!oldest || oldest->stuck < JAM_AFTER) return "";
    return engine::format("bouchon de la circulation ordinaire : %d voiture(s) immobile(s) devant elle, la plus ancienne (way %lld) depuis %.0f s",
                          standing, static_cast<long long>(sim.graph().e_osm_id(oldest->edge)), static_cast<double>(oldest->stuck));
}

TrafficJamProbe::Frozen TrafficJamProbe::frozen_around(const TrafficSim& sim, glm::vec2 at, float radius) {
    Frozen f;
    for (const int slot : sim.cars()) {
        const TrafficCar& c = sim.slot(slot);
        // Routed cars are left out of both counts, so frozen can be compared with near as a share
        // of ordinary traffic.
        if (!c.pose_valid || routed(sim, c) || glm::distance(ground(c.pos), at) > radius) continue;
        ++f.near;
        // A car at exactly FROZEN_S is near but not yet frozen.
        if (c.stuck > FROZEN_S) ++f.frozen;
    }
    return f;
}

}  // namespace game
