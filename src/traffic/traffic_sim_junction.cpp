// TrafficSim: when a car may enter a junction, and who goes first.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

using Light = TrafficSignals::Light;

bool is_minor(EdgeControl c) { return c == EdgeControl::STOP || c == EdgeControl::GIVE_WAY; }
bool is_ring(const RoadGraph& g, int e) { return (g.e_flags(e) & road_flag::ROUNDABOUT) != 0; }

}  // namespace

bool TrafficSim::_try_commit(Car& car, int e, float to_stop) {
    const RoadGraph& g = *graph_;
    const int m = car.next_move;
    if (m < 0) return false;
    const int n = g.m_node(m);
    const EdgeControl control = g.e_control(e);
    if (control == EdgeControl::SIGNAL) {
        const Light light = signals_->light(e, time_);
        if (light == Light::RED) return false;
        // Amber stops a car that can still stop gently.
        if (light == Light::AMBER && car.v * car.v / (2.0F * std::max(to_stop, 0.1F)) < AMBER_DECEL) return false;
    }
    if (control == EdgeControl::STOP && !car.stopped_at_sign) {
        if (to_stop > STOP_LINE_REACH || car.v >= STOPPED) return false;
        car.stopped_at_sign = true;
    }
    // The car ahead in its lane goes in first, and so does a car ahead in the other lane bound
    // for the same exit lane: let in before it, this one would take its room in the exit.
    if (before_in_junction(car)) return false;
    if (_starving_rival(car, m, n)) return false;
    if (!_exit_room(car, m)) return false;
    if (_line_at_exit(e, m)) return false;
    if (g.node_pass_through(n)) return true;
    if (_conflict_held(car, m, n)) return false;
    if (!_path_clear(car, e, m)) return false;
    if (car.wait > DEADLOCK_WAIT) return true;
    for (int ie : g.node_in(n)) {
        if (ie == e) continue;
        for (int slot : on_edge_[ie]) {
            const Car& o = slots_[slot];
            if (o.committed || o.next_move < 0 || g.m_node(o.next_move) != n || !g.conflict(o.next_move, m)) continue;
            const float d = g.e_stop_at(ie) - o.s;
            if (d < 0.0F || d > o.v * APPROACH_TIME + APPROACH_MARGIN) continue;
            if (_has_priority(o, car, n)) return false;
        }
    }
    return true;
}

bool TrafficSim::_line_at_exit(int e, int m) const {
    const RoadGraph& g = *graph_;
    // A guided line joining the exit, unless it already runs along the car.
    const auto own = g.e_joins(e);
    for (const LineJoin& j : g.e_joins(g.m_to(m))) {
        const bool along = std::any_of(own.begin(), own.end(), [&](const LineJoin& o) { return o.line == j.line; });
        if (!along && _priority_near(j.line, j.s, j.tram)) return true;
    }
    return false;
}

int TrafficSim::held_move(const Car& o, int node_id, const RoadGraph& g) {
    if (o.committed && o.next_move >= 0 && g.m_node(o.next_move) == node_id) return o.next_move;
    if (o.leaving >= 0 && g.m_node(o.leaving) == node_id) return o.leaving;
    return -1;
}

bool TrafficSim::_conflict_held(const Car& car, int m, int node_id) const {
    const RoadGraph& g = *graph_;
    auto held_at = [&](int node) {
        for (int slot : in_node_[node]) {
            if (slot == car.slot) continue;
            const Car& o = slots_[slot];
            const int h = held_move(o, node, g);
            if (h < 0 || !g.conflict(h, m)) continue;
            // A car waiting at the line of the next junction with its rear still in this one (on
            // a link too short to clear it) does not hold its move against the way back, which
            // waits only for where that body stands (_path_clear): held, two cars meeting on such
            // a link, each turning into the street the other left, would wait for each other for
            // good. Anywhere else the way back waits until the rear is out: a tight turn swings
            // its tail across the mouth of the street beside the one it left.
            if (h == o.leaving && waits_on_link(o) && g.is_way_back(h, m)) continue;
            return true;
        }
        return false;
    };
    if (held_at(node_id)) return true;
    const auto near = g.node_near(node_id);
    return std::any_of(near.begin(), near.end(), held_at);
}

bool TrafficSim::waits_on_link(const Car& o) const {
    return !o.on_move && !o.committed && o.next_move >= 0 && graph_->e_stop_at(o.edge) - o.s <= decide_distance(o);
}

bool TrafficSim::_starving_rival(const Car& car, int m, int n) const {
    const RoadGraph& g = *graph_;
    auto rival_at = [&](int node) {
        for (int ie : g.node_in(node)) {
            if (ie == car.edge) continue;
            if (g.e_control(ie) == EdgeControl::SIGNAL && signals_->light(ie, time_) != Light::GREEN) continue;
            for (int slot : on_edge_[ie]) {
                const Car& o = slots_[slot];
                if (o.wait < STARVE_WAIT || o.wait <= car.wait || o.committed || o.next_move < 0) continue;
                // This car still stands with its rear in a junction of the group, on a move that the
                // rival's crosses: the rival waits for this car to go, and giving way to it would
                // hold both for good.
                if (car.leaving >= 0 && g.conflict(car.leaving, o.next_move)) continue;
                if (g.m_to(o.next_move) == g.m_to(m) || g.conflict(o.next_move, m)) return true;
            }
        }
        return false;
    };
    if (rival_at(n)) return true;
    const auto near = g.node_near(n);
    return std::any_of(near.begin(), near.end(), rival_at);
}

float TrafficSim::exit_beyond(int to) const {
    const RoadGraph& g = *graph_;
    float best = 0.0F;
    for (int mm : g.e_moves(to)) {
        const int out = g.m_to(mm);
        for (int lane = 0; lane < g.e_lanes(out); ++lane) {
            const LaneEnd last = _first_on(out, lane);
            best = std::max(best, last.slot < 0 ? BEYOND_ROOM : std::min(last.gap, BEYOND_ROOM));
        }
    }
    return best;
}

bool TrafficSim::_exit_room(const Car& car, int m) const {
    const RoadGraph& g = *graph_;
    const int to = g.m_to(m);
    const LaneEnd last = _first_on(to, car.next_lane);
    if (is_ring(g, g.m_from(m)) && is_ring(g, to)) return last.slot < 0 || last.gap > 0.5F;
    float room = last.slot >= 0 ? last.gap : g.e_stop_at(to) - g.e_start_at(to) + exit_beyond(to);
    for (int slot : in_node_[g.m_node(m)]) {
        const Car& o = slots_[slot];
        if (slot == car.slot || !o.committed || o.on_move || o.next_move < 0) continue;
        if (g.m_to(o.next_move) == to && o.next_lane == car.next_lane) room -= o.length + MIN_GAP;
    }
    if (room >= car.length + EXIT_ROOM) return true;
    return last.slot >= 0 && last.speed > 4.0F && room > 0.0F;
}

bool TrafficSim::blocks_path(const Car& o, glm::vec2 p, glm::vec2 d) const {
    const glm::vec2 fwd{std::sin(o.yaw), std::cos(o.yaw)};
    if (glm::dot(fwd, d) > 0.7F) return false;
    const bool involved = o.on_move || o.committed || o.v >= STOPPED || o.leaving >= 0;
    if (!involved) return false;
    const glm::vec2 centre{o.pos.x, o.pos.z};
    const glm::vec2 half = fwd * (o.length / 2.0F);
    const float r2 = PATH_CLEAR * PATH_CLEAR;
    for (const glm::vec2 q : {centre + half, centre, centre - half}) {
        const glm::vec2 dq = q - p;
        if (glm::dot(dq, dq) <= r2) return true;
    }
    return false;
}

TrafficSim::CurveSamples TrafficSim::curve_samples(const Car& car, int e, int m) const {
    const RoadGraph& g = *graph_;
    const auto c = g.move_curve_ids(e, static_cast<float>(car.lane), g.m_to(m), static_cast<float>(car.next_lane));
    CurveSamples out{};
    for (int k = 0; k <= PATH_SAMPLES; ++k) {
        const float t = static_cast<float>(k) / PATH_SAMPLES;
        glm::vec2 d = RoadGraph::bezier_dir(c[0], c[1], c[2], t);
        const float dl = glm::length(d);
        out[static_cast<size_t>(k)] = {RoadGraph::bezier(c[0], c[1], c[2], t), dl > 1e-6F ? d / dl : glm::vec2(0.0F)};
    }
    return out;
}

bool TrafficSim::_path_clear(const Car& car, int e, int m) const {
    for (const auto& [p, d] : curve_samples(car, e, m)) {
        const auto cx = static_cast<int64_t>(std::floor(p.x / CAR_CELL));
        const auto cz = static_cast<int64_t>(std::floor(p.y / CAR_CELL));
        for (int64_t ix = cx - 1; ix <= cx + 1; ++ix) {
            for (int64_t iz = cz - 1; iz <= cz + 1; ++iz) {
                const int64_t key = (ix << 32) ^ (iz & 0xffffffff);
                auto it = std::lower_bound(car_cells_.begin(), car_cells_.end(), std::pair<int64_t, int>{key, -1});
                for (; it != car_cells_.end() && it->first == key; ++it) {
                    if (it->second == car.slot || !is_alive(it->second)) continue;
                    if (blocks_path(slots_[it->second], p, d)) return false;
                }
            }
        }
    }
    return true;
}

bool TrafficSim::blocks_curve(const Car& o, const Car& car) const {
    if (car.next_move < 0 || car.on_move || o.slot == car.slot) return false;
    for (const auto& [p, d] : curve_samples(car, car.edge, car.next_move)) {
        if (blocks_path(o, p, d)) return true;
    }
    return false;
}

bool TrafficSim::_has_priority(const Car& o, const Car& me, int n) const {
    const RoadGraph& g = *graph_;
    const int oe = o.edge, ee = me.edge;
    const EdgeControl oc = g.e_control(oe), ec = g.e_control(ee);
    if (oc == EdgeControl::SIGNAL || ec == EdgeControl::SIGNAL) {
        const Light ol = oc == EdgeControl::SIGNAL ? signals_->light(oe, time_) : Light::GREEN;
        const int my_turn = me.next_move >= 0 ? g.m_turn(me.next_move) : 0;
        const int o_turn = o.next_move >= 0 ? g.m_turn(o.next_move) : 0;
        return ol == Light::GREEN && my_turn == -1 && o_turn != -1;
    }
    if (is_minor(oc) != is_minor(ec)) return is_minor(ec);
    const bool entering = me.next_move >= 0 && is_ring(g, g.m_to(me.next_move)) && !is_ring(g, ee);
    if (entering && is_ring(g, oe)) return true;
    if (is_ring(g, ee) && !is_ring(g, oe)) return false;
    if (g.e_rank(oe) != g.e_rank(ee)) return g.e_rank(oe) > g.e_rank(ee);
    const glm::vec2 dir = g.e_direction(ee, g.e_length(ee) - 0.01F);
    const glm::vec2 right{-dir.y, dir.x};
    return glm::dot(g.e_point(oe, o.s) - g.node_position(n), right) > 0.0F;
}

}  // namespace game
