/*
 * Explains standing traffic by asking, car after car, which slot each one waits for. waits_for
 * gives a single link, first on the edge and then at the junction; follow strings the links
 * together until a car waits for nobody, waits for a moving car, or the chain closes.
 * blocked_heads runs this for each long-stopped car, groups the chains by head, drops the heads
 * that have a good reason to stand and lists the queue behind those that remain. The results are
 * slots, so they hold only while the simulation keeps the same cars in them.
 */
#include "src/traffic/traffic_jam.h"

#include <algorithm>

#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

bool is_road(const CrossingEntry& cr) { return cr.kind == CrossingKind::ROAD || cr.kind == CrossingKind::BEND; }

}  // namespace

// Finds the nearest car ahead in the same lane, then falls back on whoever holds a road crossing
// ahead. Gives -1 when neither is close enough.
int TrafficJam::waits_on_edge(const TrafficSim& sim, const TrafficCar& car) {
    int best = -1;
    float best_s = 0.0F;
    for (int slot : sim.on_edge(car.edge)) {
        const TrafficCar& o = sim.slot(slot);
        if (slot == car.slot || o.s <= car.s || !TrafficSim::_same_lane(o, car.lane)) continue;
        if (best < 0 || o.s < best_s) {
            best = slot;
            best_s = o.s;
        }
    }
    // The leader's length is taken off to get the free gap: a leader at s = 40, 4 m long, is 14 m
    // from a car at s = 22 and is waited for; from s = 21 the gap is 15 and it is not.
    if (best >= 0 && best_s - sim.slot(best).length - car.s < LEADER_REACH) return best;
    // Nobody close ahead: the holder of a road crossing just ahead.
    for (const CrossingEntry& cr : sim.graph().e_crossings(car.edge)) {
        // The setback widens the reach, as cars halt that much before the crossing: with a setback
        // of 3 m a crossing counts when it is less than 18 m ahead.
        if (!is_road(cr) || cr.road < 0 || cr.at <= car.s || cr.at - car.s >= LEADER_REACH + cr.setback) continue;
        const int holder = sim.road_holder(TrafficSim::_cross_key(car.edge, cr.road));
        if (holder >= 0 && holder != car.slot && sim.is_live(holder)) return holder;
    }
    return -1;
}

// The order sets the priority: a car or crossing holder on the edge, then a rival holding a move
// at the junction, then the last car on the exit. A car already on a move skips the first step.
int TrafficJam::waits_for(const TrafficSim& sim, const TrafficCar& car) {
    const RoadGraph& g = sim.graph();
    if (!car.on_move) {
        const int ahead = waits_on_edge(sim, car);
        if (ahead >= 0) return ahead;
    }
    const int m = car.next_move;
    if (m < 0) return -1;
    // Far from the stop line the junction is not yet what holds the car: with the line at s = 100,
    // a car at 91 waits for nobody there and one at 92 goes on to the junction tests.
    if (!car.on_move && g.e_stop_at(car.edge) - car.s > LINE_REACH) return -1;
    // A holder of a move at this junction or a near one that takes the same exit or conflicts.
    auto holder_at = [&](int node) {
        for (int slot : sim.in_node(node)) {
            if (slot == car.slot) continue;
            const int h = TrafficSim::held_move(sim.slot(slot), node, g);
            if (h >= 0 && (g.m_to(h) == g.m_to(m) || g.conflict(h, m))) return slot;
        }
        return -1;
    };
    const int n = g.m_node(m);
    int holder = holder_at(n);
    // The car's own junction was asked first; its neighbours are tried only until one of them
    // yields a holder.
    for (int near : g.node_near(n)) {
        if (holder >= 0) break;
        holder = holder_at(near);
    }
    if (holder >= 0) return holder;
    // The last car on the exit, when it is still near its start.
    const int out = g.m_to(m);
    int last = -1;
    for (int slot : sim.on_edge(out)) {
        // The smallest s on the exit is the car that entered it last, the one that can still block
        // the way in.
        if (last < 0 || sim.slot(slot).s < sim.slot(last).s) last = slot;
    }
    if (last < 0) return -1;
    const TrafficCar& o = sim.slot(last);
    // With the exit starting at 0 and a last car 4 m long, s = 22 leaves 18 m, under the limit of
    // 19, so it is waited for; s = 23 leaves 19 and it is not.
    return o.s - o.length - g.e_start_at(out) < o.length + LEADER_REACH ? last : -1;
}

// Walks the links from the car, keeping each slot passed in chain, at most MAX_HOPS of them. The
// chain is cleared first, so a caller can reuse one vector for many cars.
int TrafficJam::follow(const TrafficSim& sim, const TrafficCar& car, std::vector<int>& chain, bool& cycle) {
    chain.clear();
    cycle = false;
    int cur = car.slot;
    chain.push_back(cur);
    for (;;) {
        const int next = waits_for(sim, sim.slot(cur));
        // A moving car is not part of the jam: the car waiting for it becomes the head, which
        // blocked_heads later marks as starved.
        if (next < 0 || sim.slot(next).v >= TrafficSim::STOPPED) return cur;
        const auto seen = std::find(chain.begin(), chain.end(), next);
        if (seen != chain.end()) {
            cycle = true;
            // Only the part of the chain from the repeated slot on forms the loop; the cars before
            // it merely lead in. Taking the lowest id in the loop gives the same head whichever
            // car the walk began from.
            int head = *seen;
            for (auto it = seen; it != chain.end(); ++it) {
                if (sim.slot(*it).id < sim.slot(head).id) head = *it;
            }
            return head;
        }
        // At the cap the car returned as head is not in the chain itself.
        if (static_cast<int>(chain.size()) >= MAX_HOPS) return next;
        chain.push_back(next);
        cur = next;
    }
}

TrafficJam::Head TrafficJam::head_of(const TrafficSim& sim, const TrafficCar& car) {
    Head out;
    out.head = follow(sim, car, out.chain, out.cycle);
    return out;
}

const char* TrafficJam::legitimate_cause(const TrafficSim& sim, const TrafficCar& car) {
    const RoadGraph& g = sim.graph();
    if (car.dead_end) return "impasse";
    if (!car.on_move) {
        const int e = car.edge;
        // A light that is not green excuses a car near its line for up to LIGHT_MAX seconds; a car
        // stuck for 120 s or more no longer has it as a cause.
        if (g.e_control(e) == EdgeControl::SIGNAL && g.e_stop_at(e) - car.s < LINE_REACH &&
            sim.signals().light(e, sim.time()) != TrafficSignals::Light::GREEN && car.stuck < LIGHT_MAX) {
            return "feu";
        }
        for (const CrossingEntry& cr : g.e_crossings(e)) {
            // Road crossings are left out because their holders are cars, which waits_on_edge
            // already follows as links of the chain.
            if (is_road(cr) || cr.at <= car.s || cr.at - car.s >= LEADER_REACH + cr.setback) continue;
            if (sim._priority_near(cr)) return "priorité";
        }
    }
    if (sim.has_obstacles() && sim._obstacle_gap(car).gap < OBSTACLE_REACH) return "obstacle";
    return "";
}

void TrafficJam::Analysis::reserve(int cars) {
    // A negative count would become a huge size_t, so it is raised to zero first.
    const auto n = static_cast<size_t>(std::max(cars, 0));
    heads.reserve(n);
    found.reserve(n);
    chain.reserve(MAX_HOPS + 1);
    queue.reserve(n * MAX_HOPS);
    members.reserve(n * MAX_HOPS);
}

// Works in three passes: collect heads and chain members, reduce the members to one per car and
// head, then filter the heads and write their queues. The lists are cleared but keep their
// capacity, so a reserved Analysis can be used again without growing.
void TrafficJam::blocked_heads(const TrafficSim& sim, float after, Analysis& out) {
    out.heads.clear();
    out.queue.clear();
    out.found.clear();
    out.members.clear();
    for (int slot : sim.cars()) {
        const TrafficCar& c = sim.slot(slot);
        if (c.stuck < after) continue;
        bool cycle = false;
        const int head = follow(sim, c, out.chain, cycle);
        auto it = std::find_if(out.found.begin(), out.found.end(), [&](const Analysis::Entry& f) { return f.head == head; });
        if (it == out.found.end()) {
            out.found.push_back({head, false, false, 0, 0});
            it = out.found.end() - 1;
        }
        // One chain that closes is enough to mark the head as circular, whatever the other chains
        // leading to it found.
        it->cycle = it->cycle || cycle;
        const int idx = static_cast<int>(it - out.found.begin());
        const int n = static_cast<int>(out.chain.size());
        for (int i = 0; i < n; ++i) {
            // For a chain A, B, H with head H, A is stored at distance 3 and B at 2; H is the head
            // and does not queue behind itself.
            if (out.chain[i] != head) out.members.push_back({idx, out.chain[i], n - i});
        }
    }
    // Each car once per head, at its smallest distance; then nearest to the head first.
    auto by_car = [](const Analysis::Member& a, const Analysis::Member& b) {
        return a.head != b.head ? a.head < b.head : a.slot != b.slot ? a.slot < b.slot : a.distance < b.distance;
    };
    // unique keeps the first of equal neighbours, so sorting by distance last within a car makes
    // the smallest distance the one that stays.
    std::sort(out.members.begin(), out.members.end(), by_car);
    out.members.erase(std::unique(out.members.begin(), out.members.end(),
                                  [](const Analysis::Member& a, const Analysis::Member& b) { return a.head == b.head && a.slot == b.slot; }),
                      out.members.end());
    std::sort(out.members.begin(), out.members.end(), [](const Analysis::Member& a, const Analysis::Member& b) {
        return a.head != b.head ? a.head < b.head : a.distance != b.distance ? a.distance < b.distance : a.slot < b.slot;
    });
    // Members are now grouped in the order of found, so one cursor serves all heads. It has to
    // move past a head's members even when that head is skipped below, or the next head would get
    // an empty queue.
    size_t m = 0;
    for (int idx = 0; idx < static_cast<int>(out.found.size()); ++idx) {
        const size_t first = m;
        while (m < out.members.size() && out.members[m].head == idx) ++m;
        Analysis::Entry e = out.found[idx];
        const TrafficCar& h = sim.slot(e.head);
        // A loop is reported whatever its head's own excuse; any other head needs to have no
        // cause. In both cases the head itself must have stood long enough.
        if (h.stuck < after || (!e.cycle && *legitimate_cause(sim, h) != '\0')) continue;
        if (!e.cycle) {
            const int w = waits_for(sim, h);
            e.starved = w >= 0 && sim.slot(w).v >= TrafficSim::STOPPED;
        }
        e.queue_begin = static_cast<int>(out.queue.size());
        for (size_t k = first; k < m; ++k) out.queue.push_back(out.members[k].slot);
        e.queue_end = static_cast<int>(out.queue.size());
        out.heads.push_back(e);
    }
}

// Convenience form that copies each flat range into a vector of its own, at the price of
// allocating on each call.
std::vector<TrafficJam::BlockedHead> TrafficJam::blocked_heads(const TrafficSim& sim, float after) {
    Analysis a;
    blocked_heads(sim, after, a);
    std::vector<BlockedHead> out;
    for (const Analysis::Entry& e : a.heads) {
        out.push_back({e.head, e.cycle, e.starved, std::vector<int>(a.queue.begin() + e.queue_begin, a.queue.begin() + e.queue_end)});
    }
    return out;
}

}  // namespace game
