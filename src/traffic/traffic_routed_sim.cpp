/*
 * Keeps orders in a map by car id and bends the base simulation to them through its overrides.
 * _plan swaps the randomly drawn move for the route's next one, _crossing_gap and _try_commit
 * bring a car to its halt point and hold it there, and remove_car refuses pinned cars while
 * despawn_far runs. An order starts with the first set_route, halt_at or pin and ends with
 * release, which remove_car also calls.
 */
#include "src/traffic/traffic_routed_sim.h"

#include <algorithm>

namespace game {

const TrafficRoutedSim::Order* TrafficRoutedSim::order_of(const Car& car) const {
    const auto it = orders_.find(car.id);
    return it == orders_.end() ? nullptr : &it->second;
}

TrafficRoutedSim::Order* TrafficRoutedSim::order_of(const Car& car) {
    const auto it = orders_.find(car.id);
    return it == orders_.end() ? nullptr : &it->second;
}

TrafficRoutedSim::Order& TrafficRoutedSim::order(const Car& car) { return orders_[car.id]; }

TrafficRoutedSim::Origin TrafficRoutedSim::route_origin(const Car& car) const {
    // A committed car is already listed in the junction of next_move, so that move stands and a
    // new route can only begin on its out-edge.
    if ((car.committed || car.on_move) && car.next_move >= 0) {
        const int out = graph().m_to(car.next_move);
        return {out, graph().e_start_at(out)};
    }
    return {car.edge, car.s};
}

void TrafficRoutedSim::set_route(Car& car, std::vector<int> edges) {
    Order& o = order(car);
    o.route = std::move(edges);
    o.route_i = 0;
    // For a car already committed or on its curve, the route is taken up by the _plan that
    // leave_curve calls on the next edge.
    if (!car.committed && !car.on_move) _plan(car);
}

std::span<const int> TrafficRoutedSim::route_of(const Car& car) const {
    const Order* o = order_of(car);
    return o ? std::span<const int>(o->route) : std::span<const int>();
}

void TrafficRoutedSim::halt_at(Car& car, int edge_id, float s) {
    Order& o = order(car);
    o.halt_edge = edge_id;
    o.halt_s = s;
}

int TrafficRoutedSim::halt_edge_of(const Car& car) const {
    const Order* o = order_of(car);
    return o ? o->halt_edge : -1;
}

float TrafficRoutedSim::halt_s_of(const Car& car) const {
    const Order* o = order_of(car);
    return o && o->halt_edge >= 0 ? o->halt_s : 0.0F;
}

void TrafficRoutedSim::resume(Car& car) {
    if (Order* o = order_of(car)) o->halt_edge = -1;
}

bool TrafficRoutedSim::halted(const Car& car) const {
    const Order* o = order_of(car);
    // The car's following gap stops it short of the point, hence the margin; a car slightly past
    // the point counts too.
    return o && o->halt_edge >= 0 && car.edge == o->halt_edge && !car.on_move && car.v < STOPPED &&
           o->halt_s - car.s < MIN_GAP + 2.0F;
}

void TrafficRoutedSim::pin(Car& car) {
    order(car).pinned = true;
    untangle().protect(car);
}

bool TrafficRoutedSim::is_pinned(const Car& car) const {
    const Order* o = order_of(car);
    return o && o->pinned;
}

bool TrafficRoutedSim::is_routed(const Car& car) const {
    const Order* o = order_of(car);
    return o && (o->pinned || !o->route.empty() || o->halt_edge >= 0);
}

void TrafficRoutedSim::release(Car& car) {
    untangle().release(car);
    orders_.erase(car.id);
}

void TrafficRoutedSim::remove_car(Car& car) {
    if (despawning_ && is_pinned(car) && car.in_way <= IN_WAY_REMOVE) return;
    // Ids are not reused, so an order left behind would stay in the map for good.
    release(car);
    TrafficSim::remove_car(car);
}

void TrafficRoutedSim::follow_route(Car& car, Order& o) {
    const RoadGraph& g = graph();
    // The search starts at the last known index, so an edge may occur twice: on route 4, 7, 4, 9
    // with route_i 1, a car on edge 4 matches index 2 and heads for 9.
    auto i = static_cast<size_t>(std::max(o.route_i, 0));
    while (i < o.route.size() && o.route[i] != car.edge) ++i;
    if (i >= o.route.size()) {
        // Off its route: it goes on as ordinary traffic (a halt point stays).
        o.route.clear();
        o.route_i = 0;
        return;
    }
    o.route_i = static_cast<int>(i);
    // On the last edge the move drawn by the base plan stands, and the route is cleared once the
    // car is beyond it.
    if (i + 1 == o.route.size()) return;
    const int m = g.move_between_id(car.edge, o.route[i + 1]);
    if (m < 0) {
        o.route.clear();
        o.route_i = 0;
        return;
    }
    car.next_move = m;
    const int turn = g.m_turn(m), lanes = std::max(g.e_lanes(g.m_to(m)), 1);
    // Same lane rule as the base plan: going straight from lane 2 into a two-lane edge gives lane
    // 1.
    car.next_lane = turn == 1 ? 0 : turn == 0 ? std::min(car.lane, lanes - 1) : lanes - 1;
}

void TrafficRoutedSim::_plan(Car& car) {
    // Runs first because it sets dead_end and leaves a valid move to fall back on when the route
    // gives none.
    TrafficSim::_plan(car);
    if (car.dead_end) return;
    Order* o = order_of(car);
    if (o && !o->route.empty()) follow_route(car, *o);
}

bool TrafficRoutedSim::_try_commit(Car& car, int e, float to_stop) {
    const Order* o = order_of(car);
    // Without this a car at its halt point could be let into the junction; it stays out until
    // resume.
    if (o && o->halt_edge >= 0 && car.edge == o->halt_edge) return false;
    return TrafficSim::_try_commit(car, e, to_stop);
}

float TrafficRoutedSim::_crossing_gap(Car& car, int e) {
    const float gap = TrafficSim::_crossing_gap(car, e);
    const Order* o = order_of(car);
    if (!o || o->halt_edge < 0 || car.edge != o->halt_edge || car.on_move) return gap;
    // The base takes this gap as a standing obstacle: a halt at 50 m seen from 42 m gives 8 m, and
    // one already passed gives 0.
    return std::min(gap, std::max(o->halt_s - car.s, 0.0F));
}

int TrafficRoutedSim::despawn_far(glm::vec3 cam, const HiddenTest& hidden) {
    const size_t before = cars().size();
    despawning_ = true;
    (void)TrafficSim::despawn_far(cam, hidden);
    despawning_ = false;
    // Counted from the list, since the base may ask for removals that remove_car refuses.
    return static_cast<int>(before - cars().size());
}

}  // namespace game
