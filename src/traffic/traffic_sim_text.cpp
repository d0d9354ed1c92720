// TrafficSim: one-line French diagnostics of a car, for scenarios and the jam probe.
#include <algorithm>
#include <cstdio>
#include <string>

#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

// Formats one car's state as text in two ways. One takes the car's planned move, reports what the
// simulation's own junction tests answer for it at this moment, then lists the cars holding a
// conflicting move; the other prints position, lane, crossings and reserved holds without testing
// anything. Both grow a string piece by piece through one bounded formatter, and both are const,
// so asking about a car changes nothing in the simulation.
const char* yes_no(bool b) { return b ? "true" : "false"; }

template <class... A>
void append(std::string& out, const char* format, A... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof(buf), format, args...);
    // snprintf returns the length the whole text would have had, so 300 for a piece cut to 255
    // bytes; the clamp keeps the append inside buf. A negative return, a formatting error, adds
    // nothing.
    if (n > 0) out.append(buf, static_cast<size_t>(std::min(n, static_cast<int>(sizeof(buf)) - 1)));
}

}  // namespace

std::string TrafficSim::why(const Car& car) const {
    const RoadGraph& g = *graph_;
    const int e = car.edge;
    std::string out;
    append(out, "voiture %d way %lld s %.1f/%.1f v %.1f attente %.0f s engagée %s impasse %s", car.id,
           static_cast<long long>(g.e_osm_id(e)), car.s, g.e_stop_at(e), car.v, car.wait, yes_no(car.committed),
           yes_no(car.dead_end));
    const int m = car.next_move;
    // Without a planned move there is no node to ask about, and m would be no valid index below.
    if (m < 0) return out;
    const int n = g.m_node(m);
    std::string light = "-";
    if (g.e_control(e) == EdgeControl::SIGNAL) light = std::to_string(static_cast<int>(signals_->light(e, time_)));
    append(out, " ; carrefour %d (feu %s, contrôle %d)", n, light.c_str(), static_cast<int>(g.e_control(e)));
    append(out, " place en sortie %s", yes_no(_exit_room(car, m)));
    // The other holds of a car at the mouth of a junction, each of which lets it in or not.
    append(out, " devant dans le carrefour %s rival qui attend %s ligne guidée à la sortie %s chemin %s", yes_no(before_in_junction(car)),
           yes_no(_starving_rival(car, m, n)), yes_no(_line_at_exit(e, m)), _path_clear(car, e, m) ? "libre" : "occupé");
    auto holders_at = [&](int node) {
        for (int slot : in_node_[node]) {
            if (slot == car.slot) continue;
            const Car& o = slots_[slot];
            const int h = held_move(o, node, g);
            if (h < 0 || !g.conflict(h, m)) continue;
            // The gap comes from the path the holder is on: its move inside a junction, its edge
            // otherwise.
            const float lead = o.on_move ? _leader_on_move(o).gap : _leader_on_edge(o, o.edge).gap;
            append(out, " ; tenu par %d (way %lld, s %.1f, u %.1f/%.1f, v %.1f, dans le carrefour %s, sortant %s, meneur à %.1f m)",
                   o.id, static_cast<long long>(g.e_osm_id(o.edge)), o.s, o.u, o.curve_len, o.v, yes_no(o.on_move),
                   yes_no(o.leaving >= 0 && g.m_node(o.leaving) == node), lead);
        }
    };
    holders_at(n);
    // A conflicting move can also be held at a neighbouring node, so those are searched with the
    // same m.
    for (int near : g.node_near(n)) holders_at(near);
    return out;
}

std::string TrafficSim::describe(const Car& car) const {
    const RoadGraph& g = *graph_;
    const int e = car.edge;
    std::string out;
    append(out, "%d way %lld arête %d s %.1f [%.1f-%.1f] voie %d/%.1f carrefour %s u %.1f/%.1f vers %d sortant de %d v %.1f apparue à %.1f s",
           car.id, static_cast<long long>(g.e_osm_id(e)), e, car.s, g.e_start_at(e), g.e_stop_at(e), car.lane, car.lane_t,
           yes_no(car.on_move), car.u, car.curve_len, car.next_move < 0 ? -1 : g.m_to(car.next_move),
           car.leaving < 0 ? -1 : g.m_node(car.leaving), car.v, car.born);
    out += " ; croisements [";
    bool first = true;
    for (const CrossingEntry& cr : g.e_crossings(e)) {
        std::string crossed = cr.kind == CrossingKind::LINE ? "tram/bus" : cr.kind == CrossingKind::GATE ? "passage" : std::to_string(cr.road);
        append(out, "%s%.1f->%s(%.1f, recul %.1f)", first ? "" : ", ", cr.at, crossed.c_str(), cr.oat, cr.setback);
        first = false;
    }
    out += "] ; réservés {";
    for (int i = 0; i < car.hold_count; ++i) {
        const CrossHold& h = car.cross_holds[i];
        // The key packs two 32-bit numbers: (7 << 32) | 12 prints as 7-12.
        append(out, "%s%u-%u: %.1f", i == 0 ? "" : ", ", static_cast<unsigned>(h.key >> 32), static_cast<unsigned>(h.key & 0xffffffffU), h.left);
    }
    out += "}";
    return out;
}

}  // namespace game
