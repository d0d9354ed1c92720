// TrafficSim: what a car watches on its way besides the car ahead: cars of other lanes and
// junction curves standing in its path (the corridor), outside obstacles (the player,
// pedestrians, buses and trams...), and the lane it should be in.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

int64_t cell_key(int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xffffffff); }

int64_t cell_of(float v, float size) { return static_cast<int64_t>(std::floor(v / size)); }

glm::vec2 unit(glm::vec2 d) {
    const float l = glm::length(d);
    return l > 1e-6F ? d / l : glm::vec2(0.0F, 1.0F);
}

}  // namespace

void TrafficSim::add_obstacle(glm::vec3 p, float half, bool is_player, bool zone, bool priority, uint64_t owner) {
    const int64_t key = cell_key(cell_of(p.x, OBSTACLE_CELL), cell_of(p.z, OBSTACLE_CELL));
    // Kept sorted by cell, in the order of registration within a cell.
    const auto at = std::upper_bound(obstacles_.begin(), obstacles_.end(), key,
                                     [](int64_t k, const CellObstacle& o) { return k < o.key; });
    obstacles_.insert(at, CellObstacle{key, Obstacle{p, half, is_player, zone, priority, owner}});
}

void TrafficSim::clear_obstacles() { obstacles_.clear(); }

void TrafficSim::flag_in_way(Car& car) { car.flagged_until = time_ + IN_WAY_FLAG; }

TrafficSim::ObstacleGap TrafficSim::_obstacle_gap(const Car& car, bool clearing) const {
    ObstacleGap best;
    if (obstacles_.empty()) return best;
    const glm::vec2 front = front_point(car), dir = heading(car), right{-dir.y, dir.x};
    const float reach = car.on_move ? OBSTACLE_REACH_TURN : std::min(OBSTACLE_REACH, 8.0F + 2.5F * car.v);
    const glm::vec2 tip = front + dir * reach;
    constexpr float GROW = WIDTH / 2.0F + 1.5F;
    const glm::vec2 lo = glm::min(front, tip) - GROW, hi = glm::max(front, tip) + GROW;
    for (int64_t cx = cell_of(lo.x, OBSTACLE_CELL); cx <= cell_of(hi.x, OBSTACLE_CELL); ++cx) {
        for (int64_t cz = cell_of(lo.y, OBSTACLE_CELL); cz <= cell_of(hi.y, OBSTACLE_CELL); ++cz) {
            const int64_t key = cell_key(cx, cz);
            auto it = std::lower_bound(obstacles_.begin(), obstacles_.end(), key,
                                       [](const CellObstacle& o, int64_t k) { return o.key < k; });
            for (; it != obstacles_.end() && it->key == key; ++it) {
                const Obstacle& ob = it->obstacle;
                if (clearing && ob.priority) continue;
                if (car.pose_valid && std::fabs(ob.pos.y - car.pos.y) > OBSTACLE_LEVEL) continue;
                const glm::vec2 rel = glm::vec2(ob.pos.x, ob.pos.z) - front;
                if (ob.zone && glm::length(rel) < ob.half) continue;
                const float along = glm::dot(rel, dir);
                if (along < -0.5F || along > reach) continue;
                if (std::fabs(glm::dot(rel, right)) > WIDTH / 2.0F + ob.half + OBSTACLE_SIDE) continue;
                const float gap = std::max(along - ob.half, 0.0F);
                if (gap < best.gap) best = {gap, ob.is_player, static_cast<int>(it - obstacles_.begin())};
            }
        }
    }
    return best;
}

TrafficSim::PathAhead TrafficSim::_path_ahead(const Car& car) const {
    const RoadGraph& g = *graph_;
    PathAhead path;
    float d = 0.0F;
    auto push = [&](glm::vec2 p, glm::vec2 dir) {
        if (path.count < static_cast<int>(path.at.size())) path.at[path.count++] = {p, unit(dir), d};
        d += CORRIDOR_STEP;
    };
    // A curve sampled from curve distance `from` on, the running distance standing for that
    // point; gives the running distance of the curve's end.
    auto sample_curve = [&](const std::array<glm::vec2, 3>& c, float len, float from) {
        const float base = d - from;
        while (d <= CORRIDOR_REACH && d - base <= len) {
            const float t = std::clamp((d - base) / std::max(len, 0.01F), 0.0F, 1.0F);
            push(RoadGraph::bezier(c[0], c[1], c[2], t), RoadGraph::bezier_dir(c[0], c[1], c[2], t));
        }
        return base + len;
    };
    if (car.next_move < 0 && car.on_move) return path;
    float end = 0.0F;
    if (car.on_move) {
        end = sample_curve(car.curve, car.curve_len, car.u);
    } else {
        const int e = car.edge;
        const float off = _offset(car, e);
        while (d <= CORRIDOR_REACH && car.s + d < g.e_stop_at(e)) push(g.e_lane_point(e, car.s + d, off), g.e_direction(e, car.s + d));
        if (car.next_move < 0 || d > CORRIDOR_REACH) return path;
        d = g.e_stop_at(e) - car.s;
        const auto c = g.move_curve_ids(e, static_cast<float>(car.lane), g.m_to(car.next_move), static_cast<float>(car.next_lane));
        end = sample_curve(c, RoadGraph::curve_length(c[0], c[1], c[2]), 0.0F);
    }
    const int out = g.m_to(car.next_move);
    const float off = g.e_lane_offset(out, static_cast<float>(std::clamp(car.next_lane, 0, std::max(g.e_lanes(out) - 1, 0))));
    const float base = end - g.e_start_at(out);  // running distance of the out-edge's s = 0
    d = std::max(d, end);
    while (d <= CORRIDOR_REACH && d - base <= g.e_length(out)) push(g.e_lane_point(out, d - base, off), g.e_direction(out, d - base));
    return path;
}

float TrafficSim::_corridor_gap(const Car& car) const {
    if (!car.pose_valid) return INF;
    const PathAhead path = _path_ahead(car);
    if (path.count == 0) return INF;
    glm::vec2 lo = path.at[0].p, hi = lo;
    for (int i = 1; i < path.count; ++i) {
        lo = glm::min(lo, path.at[i].p);
        hi = glm::max(hi, path.at[i].p);
    }
    lo -= 4.0F;
    hi += 4.0F;
    const glm::vec2 centre{car.pos.x, car.pos.z}, fwd = heading(car);
    // A car still before the line of the edge this one turns off, for the same junction, follows
    // this one through it (the junction's order, _leader_on_edge): its nose beside the turn is
    // not in the way, or each would wait for the other for good. So it stays once this one is
    // out of its curve with its rear still in the junction: out of a bend, this car's body lies
    // along the exit, and the nose of the car beside it, at its line, may sit just ahead of its
    // middle.
    const RoadGraph& g = *graph_;
    const int turn = car.on_move ? car.next_move : car.leaving;
    const int turn_from = turn >= 0 ? g.m_from(turn) : -1;
    const int turn_node = turn_from >= 0 ? g.m_node(turn) : -1;
    const auto follows_through = [&](const Car& o) {
        return turn_from >= 0 && !o.on_move && o.edge == turn_from && o.next_move >= 0 && g.m_node(o.next_move) == turn_node;
    };
    float best = INF;
    for (int64_t cx = cell_of(lo.x, CAR_CELL); cx <= cell_of(hi.x, CAR_CELL); ++cx) {
        for (int64_t cz = cell_of(lo.y, CAR_CELL); cz <= cell_of(hi.y, CAR_CELL); ++cz) {
            const int64_t key = cell_key(cx, cz);
            auto it = std::lower_bound(car_cells_.begin(), car_cells_.end(), std::pair<int64_t, int>{key, -1});
            for (; it != car_cells_.end() && it->first == key; ++it) {
                if (it->second == car.slot || !is_alive(it->second)) continue;
                const Car& o = slots_[it->second];
                const glm::vec2 oc{o.pos.x, o.pos.z};
                if (glm::dot(oc - centre, fwd) <= 0.0F || follows_through(o)) continue;
                const glm::vec2 ofwd{std::sin(o.yaw), std::cos(o.yaw)};
                const glm::vec2 half = ofwd * (o.length / 2.0F);
                for (const glm::vec2 q : {oc + half, oc, oc - half}) {
                    for (int i = 0; i < path.count && path.at[i].d < best; ++i) {
                        const PathSample& ps = path.at[i];
                        if (glm::dot(ps.dir, ofwd) < 0.3F) continue;
                        if (glm::length(q - ps.p) < CORRIDOR_HALF) {
                            best = ps.d;
                            break;
                        }
                    }
                }
            }
        }
    }
    return best;
}

int TrafficSim::wanted_lane(const Car& car, int e, float gap, float lead_v, float to_stop, bool clear) const {
    const RoadGraph& g = *graph_;
    const int lanes = g.e_lanes(e);
    if (clear) return car.lane + 1 < lanes ? car.lane + 1 : car.lane - 1;
    const int turn = car.next_move >= 0 ? g.m_turn(car.next_move) : 0;
    if (turn != 0 && to_stop <= TURN_LANE_REACH) return turn == 1 ? 0 : lanes - 1;
    if (gap < OVERTAKE_GAP && lead_v < OVERTAKE_SLOW * g.e_speed(e) && to_stop > 50.0F) {
        return car.lane + 1 < lanes ? car.lane + 1 : car.lane - 1;
    }
    return car.lane;
}

bool TrafficSim::lane_has_room(const Car& car, int e, int target) const {
    for (int slot : on_edge_[e]) {
        if (slot == car.slot) continue;
        const Car& o = slots_[slot];
        if (!_same_lane(o, target)) continue;
        if (o.s > car.s) {
            if (o.s - o.length - car.s < CHANGE_AHEAD) return false;
        } else if (car.s - car.length - o.s < CHANGE_BEHIND + std::max(o.v - car.v, 0.0F) * 1.5F) {
            return false;
        }
    }
    return true;
}

void TrafficSim::_try_lane_change(Car& car, int e, float gap, float lead_v, float to_stop, bool clear) {
    const RoadGraph& g = *graph_;
    const int lanes = g.e_lanes(e);
    if (lanes < 2 || car.lane_t < 1.0F || (to_stop < 25.0F && !clear)) return;
    const int want = std::clamp(wanted_lane(car, e, gap, lead_v, to_stop, clear), 0, lanes - 1);
    if (want == car.lane) return;
    const int target = car.lane + (want > car.lane ? 1 : -1);
    if (!lane_has_room(car, e, target)) return;
    car.lane_from = car.lane;
    car.lane = target;
    car.lane_t = 0.0F;
    if (car.next_move >= 0 && g.m_turn(car.next_move) == 0) {
        car.next_lane = std::min(target, std::max(g.e_lanes(g.m_to(car.next_move)) - 1, 0));
    }
}

}  // namespace game
