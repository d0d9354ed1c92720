#pragma once
// TrafficRoutedSim: the traffic simulation with orders. A car may be given a route (edges in
// order, as the ride router finds them), a halt point where it stops and stands, and a pin that
// protects it from the removal of distant, stuck and surplus cars. A cab is such a car: it drives
// its route among the other cars under the same rules, halts at the pick-up, waits, drives the
// trip, halts at the drop-off, then is released to ordinary traffic. Cars without an order
// behave as in the base simulation.

#include <span>
#include <unordered_map>
#include <vector>

#include "src/traffic/traffic_sim.h"

namespace game {

class TrafficRoutedSim : public TrafficSim {
public:
    // What a car has been given; one per car that has been given anything.
    struct Order {
        std::vector<int> route;  // edge ids in order; empty when none
        int route_i = 0;         // index of the car's current edge in `route`
        int halt_edge = -1;      // -1 when none
        float halt_s = 0.0F;     // m along the halt edge
        bool pinned = false;
    };
    // Where a new route for a car must start.
    struct Origin {
        int edge = -1;
        float s = 0.0F;  // m
    };

    using TrafficSim::TrafficSim;

    // The planned out-edge's start while the car is committed to or drives a junction move,
    // else its own edge and place.
    [[nodiscard]] Origin route_origin(const Car& car) const;
    // The car follows these edges from now on; its next move is planned again unless it is
    // already committed to a junction.
    void set_route(Car& car, std::vector<int> edges);
    [[nodiscard]] std::span<const int> route_of(const Car& car) const;
    void halt_at(Car& car, int edge_id, float s);
    [[nodiscard]] int halt_edge_of(const Car& car) const;
    [[nodiscard]] float halt_s_of(const Car& car) const;
    // Forgets the halt point; the route stays.
    void resume(Car& car);
    // The car stands at its halt point.
    [[nodiscard]] bool halted(const Car& car) const;
    void pin(Car& car);
    [[nodiscard]] bool is_pinned(const Car& car) const;
    [[nodiscard]] bool is_routed(const Car& car) const;
    // Drops the car's order and protection: it becomes ordinary traffic.
    void release(Car& car);

    void remove_car(Car& car) override;
    void _plan(Car& car) override;
    [[nodiscard]] bool _try_commit(Car& car, int e, float to_stop) override;
    [[nodiscard]] float _crossing_gap(Car& car, int e) override;
    // Pinned cars are spared; returns the cars that really left.
    int despawn_far(glm::vec3 cam, const HiddenTest& hidden) override;

private:
    [[nodiscard]] const Order* order_of(const Car& car) const;
    [[nodiscard]] Order* order_of(const Car& car);
    Order& order(const Car& car);
    void follow_route(Car& car, Order& o);

    std::unordered_map<int, Order> orders_;  // by car id
    bool despawning_ = false;
};

}  // namespace game
