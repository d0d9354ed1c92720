#include "src/traffic/traffic_sim.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/traffic/parked_cars.h"

namespace game {

namespace {

constexpr float LEADER_REACH = 120.0F;    // m before the stop line where the junction is looked at
constexpr float CREEP_GAP = TrafficSim::MIN_GAP + 1.5F;  // m
constexpr float LEAVE_CLEAR = 0.3F;       // m past the out-edge's start that frees the junction

void keep_nearer(TrafficSim::Gap& g, float gap, float speed = 0.0F, int slot = -1) {
    if (gap < g.gap) g = {gap, speed, slot};
}

}  // namespace

TrafficSim::TrafficSim(std::shared_ptr<RoadGraph> graph, std::shared_ptr<const TrafficSignals> signals, uint64_t seed)
    : graph_(graph ? std::move(graph) : std::make_shared<RoadGraph>()), signals_(std::move(signals)), rng_(seed) {
    if (!signals_) {
        auto plan = std::make_shared<TrafficSignals>();
        plan->build(*graph_);
        signals_ = plan;
    }
    graph_->reserve_heights(HEIGHT_STEP);
    const RoadGraph& g = *graph_;
    int most_samples = 0;
    for (int e = 0; e < g.edge_count(); ++e) most_samples = std::max(most_samples, RoadGraph::height_samples(g.e_length(e), HEIGHT_STEP));
    height_scratch_.reserve(static_cast<size_t>(most_samples));
    on_edge_.resize(g.edge_count());
    in_node_.resize(g.node_count());
    for (auto& l : on_edge_) l.reserve(4);
    for (auto& l : in_node_) l.reserve(4);
    turn_speed_.resize(g.move_count());
    for (int m = 0; m < g.move_count(); ++m) {
        if (g.m_turn(m) == 0) {
            turn_speed_[m] = 50.0F;
            continue;
        }
        const int a = g.m_from(m), b = g.m_to(m);
        const glm::vec2 da = g.e_direction(a, g.e_length(a) - 0.01F), db = g.e_direction(b, 0.01F);
        const float angle = std::fabs(std::atan2(da.x * db.y - da.y * db.x, glm::dot(da, db)));
        const float radius = g.m_length(m) / std::max(angle, 0.1F);
        turn_speed_[m] = std::max(std::sqrt(LATERAL * radius), MIN_TURN_SPEED);
    }
    for (int e = 0; e < g.edge_count(); ++e) {
        for (const CrossingEntry& cr : g.e_crossings(e)) {
            if ((cr.kind == CrossingKind::ROAD || cr.kind == CrossingKind::BEND) && cr.road >= 0) {
                hold_keys_.push_back(_cross_key(e, cr.road));
            }
            if (cr.kind == CrossingKind::LINE && cr.line >= static_cast<int>(by_line_.size())) by_line_.resize(cr.line + 1);
            if (cr.kind == CrossingKind::LINE && cr.against && cr.tram) {
                const float enter = std::min(cr.at, g.e_stop_at(e) + 0.5F) - CROSSING_SETBACK;
                const auto same = [&](const AgainstStretch& st) { return st.e == e && st.line == cr.line && st.enter == enter; };
                if (std::none_of(stretches_.begin(), stretches_.end(), same)) {
                    stretches_.push_back({e, cr.line, enter, cr.at + cr.clear, cr.stretch_wait});
                }
            }
        }
        for (const LineJoin& j : g.e_joins(e)) {
            if (j.line >= static_cast<int>(by_line_.size())) by_line_.resize(j.line + 1);
        }
    }
    // A street leaving the stretch across the track just past it, or running on along it
    // further back: the tram waits before that crossing or that stretch too, or its body stood
    // across the way out of the cars it waited for.
    for (AgainstStretch& st : stretches_) {
        for (const int m : g.e_moves(st.e)) {
            const int out = g.m_to(m);
            for (const CrossingEntry& cr : g.e_crossings(out)) {
                if (cr.kind != CrossingKind::LINE || cr.line != st.line || cr.at - g.e_start_at(out) > STRETCH_EXIT_REACH) continue;
                const float before = cr.against ? cr.stretch_wait : cr.s - STRETCH_EXIT_CLEAR;
                if (before < st.wait && before >= st.wait - STRETCH_EXIT_BACK) st.wait = before;
            }
        }
    }
    std::sort(hold_keys_.begin(), hold_keys_.end());
    hold_keys_.erase(std::unique(hold_keys_.begin(), hold_keys_.end()), hold_keys_.end());
    hold_car_.assign(hold_keys_.size(), -1);
    hold_id_.assign(hold_keys_.size(), -1);
}

void TrafficSim::draw_look(Car& car, int model) {
    if (model < 0 || model >= static_cast<int>(LENGTHS.size())) {
        const double r = rng_.next_double();
        double sum = 0.0;
        model = static_cast<int>(LENGTHS.size()) - 1;
        for (int i = 0; i < static_cast<int>(ParkedCars::MODEL_SHARE.size()); ++i) {
            sum += ParkedCars::MODEL_SHARE[i];
            if (r < sum) {
                model = i;
                break;
            }
        }
    }
    car.model = model;
    car.length = LENGTHS[model];
    const double r = rng_.next_double();
    double sum = 0.0;
    glm::vec3 rgb = ParkedCars::PALETTE[0].rgb;
    for (const auto& c : ParkedCars::PALETTE) {
        sum += c.share;
        if (r < sum) {
            rgb = c.rgb;
            break;
        }
    }
    car.color = rgb * static_cast<float>(rng_.range(0.94, 1.02));
}

namespace {

// m a car takes in a queue at the least: the shortest model and the gap a stop keeps, rounded down.
constexpr float PACKED = 3.5F;
// Drivers' tempers, their share of the speed limit, are drawn up to this.
constexpr double FASTEST_TEMPER = 1.06;

size_t lane_room(float length) { return static_cast<size_t>(std::max(length, 0.0F) / PACKED) + 2; }

}  // namespace

void TrafficSim::reserve_fleet(int cars) {
    const RoadGraph& g = *graph_;
    const auto n = static_cast<size_t>(std::max(cars, 0));
    fleet_ = std::max(fleet_, cars);
    // The car store: slots made and freed once.
    if (g.edge_count() > 0) {
        std::vector<int> made;
        made.reserve(n);
        for (size_t i = 0; i < n; ++i) made.push_back(add_car(static_cast<int>(i % g.edge_count()), 0.0F, 0, 0.0F, 0).slot);
        for (const int slot : made) remove_car(slots_[slot]);
    }
    cars_.reserve(n);
    removed_.reserve(n);
    car_cells_.reserve(n);
    despawn_scratch_.reserve(n);
    const auto edge_room = [&](int e) { return static_cast<size_t>(std::max(g.e_lanes(e), 1)) * lane_room(g.e_length(e)); };
    for (int e = 0; e < g.edge_count(); ++e) on_edge_[e].reserve(std::min(n, edge_room(e)));
    // A junction lists the cars bound for it (those that chose their way, within the distance a
    // car at the approach's fastest decides from), on its curves, and those just out on an exit
    // (two per lane at most).
    for (int node = 0; node < g.node_count(); ++node) {
        size_t room = 0;
        for (const int m : g.node_moves(node)) room += lane_room(g.m_length(m));
        for (const int e : g.node_in(node)) {
            const float v = g.e_speed(e) * static_cast<float>(FASTEST_TEMPER);
            const float decides = std::max(DECIDE_MIN, v * v / (2.0F * COMFORT_DECEL) + DECIDE_MARGIN);
            room += static_cast<size_t>(std::max(g.e_lanes(e), 1)) * lane_room(std::min(g.e_length(e), decides));
        }
        for (const int e : g.node_out(node)) room += 2 * static_cast<size_t>(std::max(g.e_lanes(e), 1));
        in_node_[node].reserve(std::min(n, room));
    }
    untangle_.reserve(cars);
}

TrafficSim::Car& TrafficSim::add_car(int edge_id, float s, int lane, float v, int model) {
    int slot = -1;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
        slots_[slot] = Car{};
        alive_[slot] = 1;
    } else {
        slot = static_cast<int>(slots_.size());
        slots_.emplace_back();
        alive_.push_back(1);
    }
    Car& car = slots_[slot];
    car.slot = slot;
    car.id = next_id_++;
    draw_look(car, model);
    if (edge_id < 0 || edge_id >= graph_->edge_count()) {
        // Kept out of every list: the record exists but never moves.
        engine::log::warning("TrafficSim", engine::format("arête %d inconnue, voiture %d laissée à l'écart", edge_id, car.id));
        alive_[slot] = 0;
        free_slots_.push_back(slot);
        return car;
    }
    car.edge = edge_id;
    car.lane = std::clamp(lane, 0, std::max(graph_->e_lanes(edge_id) - 1, 0));
    car.lane_from = car.lane;
    car.s = s;
    car.v = v;
    car.temper = static_cast<float>(rng_.range(0.88, FASTEST_TEMPER));
    car.step = rng_.range(0.0, 0.1);
    car.born = time_;
    cars_.push_back(slot);
    on_edge_[edge_id].push_back(slot);
    _plan(car);
    return car;
}

void TrafficSim::erase_slot(std::vector<int>& list, int slot) {
    const auto it = std::find(list.begin(), list.end(), slot);
    if (it != list.end()) list.erase(it);
}

void TrafficSim::remove_car(Car& car) {
    const int slot = car.slot;
    if (!is_alive(slot)) return;
    erase_slot(cars_, slot);
    erase_slot(on_edge_[car.edge], slot);
    if (car.next_move >= 0) erase_slot(in_node_[graph_->m_node(car.next_move)], slot);
    if (car.leaving >= 0) erase_slot(in_node_[graph_->m_node(car.leaving)], slot);
    while (car.hold_count > 0) _release_cross(car, car.cross_holds[0].key);
    removed_.push_back(car);
    alive_[slot] = 0;
    free_slots_.push_back(slot);
}

void TrafficSim::set_priority_vehicles(std::vector<PriorityFleet> fleets) {
    fleets_ = std::move(fleets);
    size_t count = 0;
    for (const PriorityFleet& f : fleets_) count += f.vehicles ? static_cast<size_t>(std::max(f.vehicles->priority_count(), 0)) : 0;
    for (auto& l : by_line_) {
        l.clear();
        l.reserve(count);
    }
    cells_time_ = std::numeric_limits<double>::infinity();
}

void TrafficSim::rebuild_indexes() {
    car_cells_.clear();
    for (int slot : cars_) {
        const Car& c = slots_[slot];
        if (!c.pose_valid) continue;
        const auto cx = static_cast<int64_t>(std::floor(c.pos.x / CAR_CELL));
        const auto cz = static_cast<int64_t>(std::floor(c.pos.z / CAR_CELL));
        car_cells_.emplace_back((cx << 32) ^ (cz & 0xffffffff), slot);
    }
    std::sort(car_cells_.begin(), car_cells_.end());
    for (auto& l : by_line_) l.clear();
    const int lines = static_cast<int>(by_line_.size());
    for (const PriorityFleet& f : fleets_) {
        if (!f.vehicles) continue;
        for (int i = 0, n = f.vehicles->priority_count(); i < n; ++i) {
            const GuidedVehicle* v = f.vehicles->priority_vehicle(i);
            if (!v || v->parked() || v->line() < 0 || v->line() >= f.line_count) continue;
            const int line = f.first_line + v->line();
            if (line < lines) by_line_[line].push_back(v);
        }
    }
}

void TrafficSim::step(double delta, glm::vec3 cam) {
    time_ += delta;
    removed_.clear();
    cells_time_ += delta;
    if (cells_time_ >= CELLS_PERIOD) {
        cells_time_ = 0.0;
        rebuild_indexes();
    }
    for (size_t i = 0; i < cars_.size(); ++i) {
        Car& c = slots_[cars_[i]];
        c.since += delta;
        const float dx = c.pos.x - cam.x, dz = c.pos.z - cam.z;
        c.dist2 = c.pose_valid ? dx * dx + dz * dz : 0.0F;
        double period = c.dist2 < NEAR * NEAR ? NEAR_STEP : c.dist2 < MID * MID ? MID_STEP : FAR_STEP;
        if (c.v < 0.05F && c.acc <= 0.0F) period = std::max(period, STOPPED_STEP);
        if (c.since + c.step < period) continue;
        c.step = 0.0;
        const auto dt = static_cast<float>(c.since);
        c.since = 0.0;
        update_car(c, dt);
        update_pose(c);
    }
}

float TrafficSim::decide_distance(const Car& car) const {
    return std::max(DECIDE_MIN, car.v * car.v / (2.0F * COMFORT_DECEL) + DECIDE_MARGIN);
}

void TrafficSim::commit(Car& car) {
    car.committed = true;
    car.wait = 0.0F;
    in_node_[graph_->m_node(car.next_move)].push_back(car.slot);
    ++stats_.commits;
}

void TrafficSim::withdraw(Car& car) {
    erase_slot(in_node_[graph_->m_node(car.next_move)], car.slot);
    car.committed = false;
}

void TrafficSim::update_car(Car& car, float dt) {
    const RoadGraph& g = *graph_;
    ++stats_.updates;
    const int e = car.edge;
    float vd = g.e_speed(e) * car.temper;
    Gap gap;
    int followed = -1;  // the car ahead, kept even when something nearer stops this one
    if (car.on_move) {
        vd = std::min(vd, _turn_speed(car));
        gap = _leader_on_move(car);
        followed = gap.slot;
    } else {
        const float to_stop = g.e_stop_at(e) - car.s;
        if (car.next_move >= 0) {
            const float vt = _turn_speed(car);
            vd = std::min(vd, std::sqrt(vt * vt + 2.0F * COMFORT_DECEL * std::max(to_stop, 0.0F)));
        }
        gap = _leader_on_edge(car, e);
        followed = gap.slot;
        // Let in, then a car came in front of it that is not (a lane change, a car appearing):
        // this one gives its place back rather than hold the junction while it waits behind.
        if (car.committed && before_in_junction(car)) withdraw(car);
        if (!car.committed) {
            if (car.next_move < 0) {
                keep_nearer(gap, to_stop);
            } else if (to_stop <= decide_distance(car)) {
                if (_try_commit(car, e, to_stop)) {
                    commit(car);
                } else {
                    if (car.v < STOPPED) car.wait += dt;
                    keep_nearer(gap, to_stop);
                }
            }
        }
        keep_nearer(gap, _crossing_gap(car, e));
        _try_lane_change(car, e, gap.gap, gap.speed, to_stop, car.in_way > IN_WAY_CLEAR);
    }
    // Cars of other lanes and curves that stand in the path matter where paths meet.
    if (car.on_move || g.e_stop_at(e) - car.s < CORRIDOR_REACH + 6.0F || car.s - g.e_start_at(e) < CORRIDOR_REACH) {
        keep_nearer(gap, _corridor_gap(car));
    }
    bool held_by_player = false;
    if (!obstacles_.empty()) {
        const ObstacleGap og = _obstacle_gap(car, car.in_way > IN_WAY_CLEAR);
        if (og.gap < gap.gap) {
            gap = {og.gap, 0.0F};
            held_by_player = og.is_player;
        }
    }
    float a = _idm(car.v, vd, gap.gap, gap.speed);
    if (gap.gap < CREEP_GAP && gap.speed < STOPPED && car.v < 2.5F) a = std::min(a, -car.v / std::max(dt, 0.01F));
    car.acc = a;
    car.braking = a < -0.8F || (car.v < 0.5F && gap.gap < 8.0F);
    float v_new = std::max(car.v + a * dt, 0.0F);
    float ds = (car.v + v_new) / 2.0F * dt;
    if (std::isfinite(gap.gap)) {
        ds = std::clamp(ds, 0.0F, std::max(gap.gap - 0.2F, 0.0F));
        if (gap.gap < 0.3F) v_new = 0.0F;
    }
    if (followed >= 0 && ds > 0.0F) ds = std::min(ds, bend_room(car, slots_[followed]));
    car.v = v_new;
    car.stuck = car.v < STOPPED ? car.stuck + dt : 0.0F;
    const bool across = car.on_move || car.flagged_until > time_;
    if (!across) {
        car.in_way = 0.0F;
    } else if (car.v < STOPPED) {
        car.in_way += dt;
    }
    // Held up by the player: a horn after 1.5 s, then every 7.5 s while it lasts.
    if (held_by_player && car.v < 1.0F) {
        car.blocked_by_player += dt;
        if (car.blocked_by_player > 1.5F) {
            car.honk = true;
            car.blocked_by_player = -6.0F;
        }
    } else {
        car.blocked_by_player = 0.0F;
    }
    if (car.lane_t < 1.0F) car.lane_t = std::min(car.lane_t + dt / LANE_CHANGE_TIME, 1.0F);
    _advance(car, ds);
}

float TrafficSim::_idm(float v, float vd, float gap, float lv) {
    const float r = v / std::max(vd, 0.1F);
    const float free = 1.0F - r * r * r * r;
    if (!std::isfinite(gap)) return std::clamp(ACCEL * free, -MAX_DECEL, ACCEL);
    const float want = MIN_GAP + std::max(0.0F, v * HEADWAY + v * (v - lv) / (2.0F * std::sqrt(ACCEL * COMFORT_DECEL)));
    const float q = want / std::max(gap, 0.05F);
    return std::clamp(ACCEL * (free - q * q), -MAX_DECEL, ACCEL);
}

float TrafficSim::ahead_in_node(const Car& o, int m, int lane) const {
    const RoadGraph& g = *graph_;
    const int node = g.m_node(m);
    if (o.on_move && o.next_move >= 0 && g.m_node(o.next_move) == node) {
        const bool same_exit = g.m_to(o.next_move) == g.m_to(m) && o.next_lane == lane;
        return same_exit || g.m_from(o.next_move) == g.m_from(m) ? o.u : -INF;
    }
    if (o.leaving >= 0 && g.m_node(o.leaving) == node && g.m_from(o.leaving) == g.m_from(m) && g.m_to(o.leaving) != g.m_to(m)) {
        return o.curve_len + (o.s - g.e_start_at(o.edge));
    }
    return -INF;
}

glm::vec2 TrafficSim::rear_point(const Car& o) const {
    const float h = o.length / 2.0F;
    return {o.pos.x - h * std::sin(o.yaw), o.pos.z - h * std::cos(o.yaw)};
}

bool TrafficSim::runs_against(const Car& a, const Car& b) {
    return a.pose_valid && b.pose_valid && std::cos(a.yaw - b.yaw) < AGAINST;
}

float TrafficSim::straight_to_rear(const Car& car, const Car& o) const {
    // The last car out of a U-turn stands beside the lane that comes to it, running the other
    // way: the straight line across the road is not the way there, and a car held by it would
    // wait for good behind a queue that waits for it.
    if (!car.pose_valid || !o.pose_valid || runs_against(car, o)) return INF;
    return glm::length(rear_point(o) - front_point(car));
}

bool TrafficSim::merges_ahead(const Car& car, const Car& o) const {
    // Two lanes of an edge going into one lane of the exit: over a short curve the car from the
    // other lane swings its body across the nose of the one standing at its line, still short of
    // its curve and out of every junction check. They go in one after the other, the one ahead
    // first, once it is let in or deciding at its line (a car standing farther back, broken down,
    // is gone round). Of two standing on their lines side by side, the one on the inside of the
    // exit's bend goes first: the other's curve into the one lane would sweep across its nose,
    // while its own tighter curve keeps clear of the other's body.
    const RoadGraph& g = *graph_;
    if (car.next_move < 0 || car.on_move || o.on_move || o.edge != car.edge || o.slot == car.slot) return false;
    if (o.next_move != car.next_move || o.next_lane != car.next_lane) return false;
    if (!o.committed && !waits_on_link(o)) return false;
    // With its rear still in the junction behind (a link shorter than a car), this car's body
    // stands in the other's curve, so the other is not let in before this one has gone: waiting
    // for it, the two would stand for good, the one a few centimetres ahead on the outside of
    // the bend. This one goes first.
    if (!o.committed && blocks_curve(car, o)) return false;
    if (o.s != car.s) return o.s > car.s;
    if (o.lane == car.lane) return o.id < car.id;
    const int out = g.m_to(car.next_move);
    const glm::vec2 din = g.e_direction(car.edge, g.e_stop_at(car.edge)), dout = g.e_direction(out, g.e_start_at(out));
    const bool bends_right = glm::dot(dout, glm::vec2(-din.y, din.x)) > 0.0F;
    return bends_right ? o.lane < car.lane : o.lane > car.lane;
}

bool TrafficSim::goes_in_before(const Car& car, const Car& o) const {
    if (o.slot == car.slot || o.edge != car.edge || o.on_move || o.committed || o.next_move < 0 || car.next_move < 0) return false;
    return merges_ahead(car, o) || (_shares_lane(car, o) && o.s > car.s);
}

bool TrafficSim::before_in_junction(const Car& car) const {
    const auto& on_edge = on_edge_[car.edge];
    return std::any_of(on_edge.begin(), on_edge.end(), [&](int slot) { return goes_in_before(car, slots_[slot]); });
}

TrafficSim::Gap TrafficSim::_leader_on_edge(const Car& car, int e) const {
    const RoadGraph& g = *graph_;
    Gap best;
    bool found = false;
    for (int slot : on_edge_[e]) {
        const Car& o = slots_[slot];
        if (slot == car.slot) continue;
        if (_shares_lane(car, o) ? o.s <= car.s : !merges_ahead(car, o)) continue;
        found = true;
        keep_nearer(best, o.s - o.length - car.s, o.v, slot);
    }
    if (found || car.next_move < 0) return best;
    const float to_stop = g.e_stop_at(e) - car.s;
    if (to_stop > LEADER_REACH) return best;
    const int m = car.next_move;
    for (int slot : in_node_[g.m_node(m)]) {
        if (slot == car.slot) continue;
        const Car& o = slots_[slot];
        const float at = ahead_in_node(o, m, car.next_lane);
        if (at == -INF) continue;
        found = true;
        keep_nearer(best, to_stop + at - o.length, o.v, slot);
    }
    if (found) return best;
    const LaneEnd last = exit_leader(g.m_to(m), car.next_lane);
    if (last.slot < 0) return best;
    const Car& o = slots_[last.slot];
    float gap = to_stop + g.m_length(m) + last.gap;
    gap = std::min(gap, straight_to_rear(car, o));
    return {gap, last.speed, last.slot};
}

TrafficSim::Gap TrafficSim::_leader_on_move(const Car& car) const {
    const RoadGraph& g = *graph_;
    Gap best;
    const int m = car.next_move;
    if (m < 0) return best;
    for (int slot : in_node_[g.m_node(m)]) {
        if (slot == car.slot) continue;
        const Car& o = slots_[slot];
        const float at = ahead_in_node(o, m, car.next_lane);
        if (at > car.u) keep_nearer(best, at - o.length - car.u, o.v, slot);
    }
    const LaneEnd last = exit_leader(g.m_to(m), car.next_lane);
    if (last.slot >= 0) {
        const Car& o = slots_[last.slot];
        float gap = car.curve_len - car.u + last.gap;
        gap = std::min(gap, straight_to_rear(car, o));
        keep_nearer(best, gap, last.speed, last.slot);
    }
    return best;
}

TrafficSim::LaneEnd TrafficSim::_first_on(int edge_id, int lane) const {
    LaneEnd best;
    const float start = graph_->e_start_at(edge_id);
    for (int slot : on_edge_[edge_id]) {
        const Car& o = slots_[slot];
        if (!_same_lane(o, lane)) continue;
        const float gap = o.s - o.length - start;
        if (gap < best.gap) best = {gap, o.v, slot};
    }
    return best;
}

TrafficSim::LaneEnd TrafficSim::exit_leader(int edge_id, int lane) const {
    const LaneEnd last = _first_on(edge_id, lane);
    return last.slot >= 0 ? last : _just_left(edge_id, lane);
}

TrafficSim::LaneEnd TrafficSim::_just_left(int edge_id, int lane) const {
    const RoadGraph& g = *graph_;
    LaneEnd best;
    const int node = g.e_to(edge_id);
    const float start = g.e_start_at(edge_id), stop = g.e_stop_at(edge_id);
    for (int slot : in_node_[node]) {
        const Car& o = slots_[slot];
        float u = -INF;
        if (o.on_move && o.edge == edge_id && _same_lane(o, lane)) {
            u = o.u;
        } else if (!o.on_move && o.leaving >= 0 && g.m_node(o.leaving) == node && g.m_from(o.leaving) == edge_id) {
            // Through the junction and out, its rear still in it: over an edge shorter than a
            // step, a car coming in sights it only from here. Its lane on this edge is gone, so
            // it counts for every lane, as a car leaving by another exit does for a car inside.
            u = o.curve_len + (o.s - g.e_start_at(o.edge));
        }
        if (u == -INF) continue;
        const float gap = stop + u - o.length - start;
        if (gap < best.gap) best = {gap, o.v, slot};
    }
    return best;
}

void TrafficSim::count_down_holds(Car& car, float driven) {
    for (int i = car.hold_count - 1; i >= 0; --i) {
        car.cross_holds[i].left -= driven;
        if (car.cross_holds[i].left <= 0.0F) _release_cross(car, car.cross_holds[i].key);
    }
}

void TrafficSim::_advance(Car& car, float ds) {
    if (ds <= 0.0F) return;
    const RoadGraph& g = *graph_;
    float driven = ds;
    if (!car.on_move) {
        car.s += ds;
        const int e = car.edge;
        if (car.leaving >= 0 && car.s - car.length > g.e_start_at(e) + LEAVE_CLEAR) {
            erase_slot(in_node_[g.m_node(car.leaving)], car.slot);
            car.leaving = -1;
        }
        if (car.s < g.e_stop_at(e)) {
            count_down_holds(car, driven);
            return;
        }
        if (!car.committed || car.next_move < 0) {
            car.s = g.e_stop_at(e);
            car.v = 0.0F;
            count_down_holds(car, driven);
            return;
        }
        erase_slot(on_edge_[e], car.slot);
        car.on_move = true;
        car.curve = g.move_curve_ids(e, static_cast<float>(car.lane), g.m_to(car.next_move), static_cast<float>(car.next_lane));
        car.curve_len = std::max(RoadGraph::curve_length(car.curve[0], car.curve[1], car.curve[2]), 0.01F);
        car.u = car.s - g.e_stop_at(e);
        car.lane_t = 1.0F;
        car.lane_from = car.lane;
    } else {
        car.u += ds;
    }
    if (car.u < car.curve_len) {
        count_down_holds(car, driven);
        return;
    }
    // Out of the curve, the car is not yet let into the junction at the end of the next edge: a
    // step longer than that edge (a short link, a far car's quarter second) ends on its stop
    // line, never with the nose in the junction beyond.
    const int out = g.m_to(car.next_move);
    const float farthest = car.curve_len + std::max(g.e_stop_at(out) - g.e_start_at(out), 0.0F);
    if (car.u > farthest) {
        driven -= car.u - farthest;
        car.u = farthest;
    }
    count_down_holds(car, driven);
    leave_curve(car);
}

void TrafficSim::leave_curve(Car& car) {
    const RoadGraph& g = *graph_;
    if (car.leaving >= 0) erase_slot(in_node_[g.m_node(car.leaving)], car.slot);
    const int m = car.next_move;
    car.leaving = m;
    car.edge = g.m_to(m);
    car.lane = std::clamp(car.next_lane, 0, std::max(g.e_lanes(car.edge) - 1, 0));
    car.lane_from = car.lane;
    car.lane_t = 1.0F;
    car.s = g.e_start_at(car.edge) + (car.u - car.curve_len);
    car.on_move = false;
    car.committed = false;
    car.stopped_at_sign = false;
    car.wait = 0.0F;
    on_edge_[car.edge].push_back(car.slot);
    _plan(car);
}

float TrafficSim::move_weight(int from, int m, bool peak) const {
    const RoadGraph& g = *graph_;
    const int turn = g.m_turn(m), to = g.m_to(m);
    float w = turn == 0 ? 3.0F : turn == 2 ? 0.05F : 1.0F;
    if (peak && (g.e_flags(from) & road_flag::AXIS) != 0 && (g.e_flags(to) & road_flag::AXIS) != 0) w *= PEAK_AXIS_ROUTE;
    if ((g.e_flags(to) & road_flag::DESTINATION) != 0) w *= 0.15F;
    if (g.e_moves(to).empty()) w *= 0.2F;
    return w;
}

void TrafficSim::_plan(Car& car) {
    const RoadGraph& g = *graph_;
    car.next_move = -1;
    const auto moves = g.e_moves(car.edge);
    car.dead_end = moves.empty();
    if (car.dead_end) return;
    const bool peak = is_peak(hour_, weekday_);
    float sum = 0.0F;
    for (int m : moves) sum += move_weight(car.edge, m, peak);
    auto r = static_cast<float>(rng_.next_double()) * sum;
    int pick = moves.back();
    for (int m : moves) {
        r -= move_weight(car.edge, m, peak);
        if (r <= 0.0F) {
            pick = m;
            break;
        }
    }
    car.next_move = pick;
    const int turn = g.m_turn(pick), lanes = std::max(g.e_lanes(g.m_to(pick)), 1);
    car.next_lane = turn == 1 ? 0 : turn == 0 ? std::min(car.lane, lanes - 1) : lanes - 1;
}

int TrafficSim::queued_count() const {
    int n = 0;
    for (int slot : cars_) n += slots_[slot].v < STOPPED ? 1 : 0;
    return n;
}

int TrafficSim::queue_on(int edge_id, int lane) const {
    // Front first, by (s, slot) descending: count the leading cars below 1 m/s.
    std::pair<float, int> ahead{INF, 0};
    int count = 0;
    for (;;) {
        const Car* next = nullptr;
        for (int slot : on_edge_[edge_id]) {
            const Car& o = slots_[slot];
            if ((lane >= 0 && o.lane != lane) || std::pair<float, int>{o.s, slot} >= ahead) continue;
            if (!next || std::pair<float, int>{o.s, slot} > std::pair<float, int>{next->s, next->slot}) next = &o;
        }
        if (!next || next->v >= 1.0F) return count;
        ++count;
        ahead = {next->s, next->slot};
    }
}

}  // namespace game
