// TrafficSim: stopping before the crossings along an edge, road crossing reservations and the
// priority of trams and buses.
#include <algorithm>
#include <cmath>

#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

constexpr float CROSSING_LOOKAHEAD = 80.0F;  // m

float setback_of(const CrossingEntry& cr) { return cr.setback > 0.0F ? cr.setback : TrafficSim::CROSSING_SETBACK; }
float clear_of(const CrossingEntry& cr) { return cr.clear > 0.0F ? cr.clear : TrafficSim::CROSSING_CLEAR; }
bool is_road(const CrossingEntry& cr) { return cr.kind == CrossingKind::ROAD || cr.kind == CrossingKind::BEND; }

}  // namespace

uint64_t TrafficSim::_cross_key(int a, int b) {
    const auto lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

int TrafficSim::hold_index(uint64_t key) const {
    const auto it = std::lower_bound(hold_keys_.begin(), hold_keys_.end(), key);
    return it != hold_keys_.end() && *it == key ? static_cast<int>(it - hold_keys_.begin()) : -1;
}

int TrafficSim::road_holder(uint64_t key) const {
    const int i = hold_index(key);
    return i < 0 ? -1 : hold_car_[i];
}

bool TrafficSim::holds(const Car& car, uint64_t key) const {
    for (int i = 0; i < car.hold_count; ++i) {
        if (car.cross_holds[i].key == key) return true;
    }
    return false;
}

bool TrafficSim::stands_across(const Car& car, uint64_t key) const {
    for (int i = 0; i < car.hold_count; ++i) {
        if (car.cross_holds[i].key == key) return car.cross_holds[i].left < car.cross_holds[i].at_line;
    }
    return false;
}

void TrafficSim::_release_cross(Car& car, uint64_t key) {
    const int i = hold_index(key);
    if (i >= 0 && hold_car_[i] == car.slot && hold_id_[i] == car.id) {
        hold_car_[i] = -1;
        hold_id_[i] = -1;
    }
    for (int k = 0; k < car.hold_count; ++k) {
        if (car.cross_holds[k].key != key) continue;
        car.cross_holds[k] = car.cross_holds[car.hold_count - 1];
        --car.hold_count;
        return;
    }
}

bool TrafficSim::_road_occupied(const CrossingEntry& cr, const Car& car) const {
    if (cr.road < 0) return false;
    const float zone = graph_->e_half_width(car.edge) + 1.0F;
    for (int slot : on_edge_[cr.road]) {
        const Car& o = slots_[slot];
        if (o.s - o.length < cr.oat + zone && o.s > cr.oat - zone) return true;
    }
    return false;
}

bool TrafficSim::lacks_crossing_room(const Car& car, float to_cross, const CrossingEntry& cr) const {
    const Gap lead = _leader_on_edge(car, car.edge);
    return std::isfinite(lead.gap) && lead.speed < 2.0F && lead.gap < to_cross + clear_of(cr) + car.length;
}

bool TrafficSim::_priority_near(int line, float s, bool tram, bool on_road) const {
    if (line < 0 || line >= static_cast<int>(by_line_.size())) return false;
    for (const GuidedVehicle* v : by_line_[line]) {
        double reach = tram ? TRAM_AHEAD : BUS_AHEAD;
        if (v->has_motion()) {
            if (tram) reach = std::max<double>(TRAM_AHEAD, v->speed() * TRAM_WARN_TIME);
            // Held up elsewhere, it does not block the road; standing on the crossing itself, it
            // does (on a stretch run against the tram a car let by drove up to its front, the
            // tram then waiting for the car).
            const bool on_it = on_road && v->tail_distance() - PRIORITY_BACK <= s && s <= v->head_distance() + PRIORITY_BACK;
            if (v->speed() < 0.1 && !v->is_stopped_at_platform() && !on_it) continue;
        }
        if (v->tail_distance() - PRIORITY_BACK <= s && s <= v->head_distance() + reach) return true;
    }
    return false;
}

bool TrafficSim::_priority_near(const CrossingEntry& cr) const {
    if (cr.kind == CrossingKind::GATE) return graph_->gate_closed(cr.gate);
    // The points of a stretch run against the tram before the stretch itself only wait for one
    // coming to it.
    return _priority_near(cr.line, cr.s, cr.tram, !cr.against || cr.s >= cr.stretch_from);
}

// A car on a stretch run along a tram track against the tram, or too close to its line to stop
// short of it, drives it to its end: once past its line it no longer waits for the tram.
bool TrafficSim::on_stretch(const Car& car, const AgainstStretch& st) const {
    const RoadGraph& g = *graph_;
    // Half a metre past its line is where it stands waiting.
    const float stopping = car.v * car.v / (2.0F * MAX_DECEL) - 0.5F;
    if (car.edge == st.e) return car.s - car.length < st.leave && st.enter - car.s < stopping;
    if (car.next_move < 0 || g.m_to(car.next_move) != st.e) return false;
    const float to_end = car.on_move ? car.curve_len - car.u : g.e_stop_at(car.edge) - car.s + g.m_length(car.next_move);
    return to_end + st.enter - g.e_start_at(st.e) < stopping;
}

// A car that drove onto the stretch while the tram stood before it, held for something else,
// met the tram nose to nose once the tram went on: the tram's probe stopped it short of the car
// and the car stood for the tram's body. The tram waits before the stretch until the cars on it
// have left it.
TrafficSim::StretchWait TrafficSim::stretch_wait(const GuidedVehicle& tram) const {
    StretchWait best;
    if (tram.parked()) return best;
    int line = -1;
    for (size_t l = 0; l < by_line_.size() && line < 0; ++l) {
        if (std::find(by_line_[l].begin(), by_line_[l].end(), &tram) != by_line_[l].end()) line = static_cast<int>(l);
    }
    if (line < 0) return best;
    const double head = tram.head_distance();
    const double braking = tram.speed() * tram.speed() / (2.0 * TRAM_BRAKE);
    for (const AgainstStretch& st : stretches_) {
        if (st.line != line) continue;
        const double stop = st.wait - STRETCH_SETBACK - head;
        // Looked for about its braking point only: a car on it well ahead is gone before it comes.
        if (stop < -STRETCH_SLACK || stop > braking + STRETCH_LOOKAHEAD || stop >= best.distance || stop + STRETCH_SLACK < braking) continue;
        for (const int slot : cars_) {
            if (!on_stretch(slots_[slot], st)) continue;
            best = {std::max(stop, 0.0), slot};
            break;
        }
    }
    return best;
}

float TrafficSim::crossing_check(Car& car, const CrossingEntry& cr, float to_line, float to_cross, bool same_edge) {
    const RoadGraph& g = *graph_;
    if (!is_road(cr)) {
        if (_priority_near(cr)) return std::max(to_line, 0.0F);
        // Tracks just past the junction too: a car that drove on into a queue standing beyond
        // them stood across the rails, the tram waiting for it and the queue's head for the tram.
        if (lacks_crossing_room(car, to_cross, cr)) return std::max(to_line, 0.0F);
        return INF;
    }
    const int mine = same_edge ? car.edge : (car.next_move >= 0 ? g.m_to(car.next_move) : car.edge);
    const uint64_t key = _cross_key(mine, cr.road);
    if (holds(car, key)) return INF;
    const int i = hold_index(key);
    if (i < 0) return INF;
    if (hold_car_[i] >= 0) {
        const int h = hold_car_[i];
        const bool gone = !is_alive(h) || slots_[h].id != hold_id_[i];
        if (gone) {
            hold_car_[i] = -1;
            hold_id_[i] = -1;
        } else if (slots_[h].stuck > HOLD_TIMEOUT && !stands_across(slots_[h], key)) {
            // Held up for long before the crossing, it gives it up (a deadlock); one already across
            // it, standing in a queue out of the junction, keeps it while it stands there.
            _release_cross(slots_[h], key);
        } else if (!same_edge && merges_ahead(slots_[h], car)) {
            // The holder came up later in the other lane and goes into the exit after this car,
            // which stands at its line: it cannot reach the crossing first, and waiting for it
            // would hold both.
            _release_cross(slots_[h], key);
        }
    }
    if (hold_car_[i] >= 0 || _road_occupied(cr, car) || (same_edge && lacks_crossing_room(car, to_cross, cr))) {
        return std::max(to_line, 0.0F);
    }
    if (to_line <= decide_distance(car) && car.hold_count < Car::MAX_HOLDS) {
        hold_car_[i] = car.slot;
        hold_id_[i] = car.id;
        const float left = to_cross + clear_of(cr) + car.length;
        car.cross_holds[car.hold_count++] = {key, left, left - to_line};
    }
    return INF;
}

float TrafficSim::_crossing_gap(Car& car, int e) {
    const RoadGraph& g = *graph_;
    const float stop_at = g.e_stop_at(e);
    for (const CrossingEntry& cr : g.e_crossings(e)) {
        const float line = std::min(cr.at, stop_at + 0.5F) - setback_of(cr);
        if (car.s > line + 0.5F) {
            // Past the line: only a road crossing not yet cleared can still stop the car.
            if (is_road(cr) && car.s - car.length < cr.at + clear_of(cr)) {
                const float r = crossing_check(car, cr, 0.0F, cr.at - car.s, true);
                if (std::isfinite(r)) return r;
            }
            continue;
        }
        if (line - car.s > CROSSING_LOOKAHEAD) break;
        const float r = crossing_check(car, cr, line - car.s, cr.at - car.s, true);
        if (std::isfinite(r)) return r;
    }
    const float to_end = stop_at - car.s;
    if (car.on_move || car.next_move < 0 || car.dead_end || to_end >= CROSSING_LOOKAHEAD) return INF;
    const int out = g.m_to(car.next_move);
    const float start = g.e_start_at(out), through = g.m_length(car.next_move);
    // On a stretch that runs against a tram on its track, the car waited for the tram as far as
    // the stretch goes over the next edges: it does not stop again on the rails at their start.
    const auto on_shared = [&](int line) {
        for (const CrossingEntry& o : g.e_crossings(e)) {
            if (!o.against || o.line != line) continue;
            const float line = std::min(o.at, stop_at + 0.5F) - setback_of(o);
            if (car.s > line + 0.5F && car.s - car.length < o.at + clear_of(o)) return true;
        }
        return false;
    };
    float best = INF;
    for (const CrossingEntry& cr : g.e_crossings(out)) {
        const float line_on = cr.at - setback_of(cr) - start;
        if (line_on > NEXT_CROSSING_REACH) break;
        if (cr.against && line_on <= 0.5F && on_shared(cr.line)) continue;
        // A line in the junction moves back before it; one farther back still (a road passing
        // over the junction's mouth) stays where it is, the whole setback from the crossing.
        const float to_line = line_on > 0.5F ? to_end + through + line_on
                                             : std::max(std::min(to_end + through + line_on, to_end - 0.5F), 0.0F);
        best = std::min(best, crossing_check(car, cr, to_line, to_end + through + (cr.at - start), false));
    }
    return best;
}

}  // namespace game
