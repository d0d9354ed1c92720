/*
 * Pairs posed traffic cars with reusable bodies. Each tick place finds or takes a body per car,
 * and release_removed returns those of departed cars to the pool. A body is either in by_car_ or
 * in pool_, and stays a child of the holder in both cases.
 */
#include "src/traffic/traffic_bodies.h"

#include <glm/geometric.hpp>

#include "engine/core/node.h"
#include "src/traffic/traffic_sim.h"

namespace game {

TrafficBody* TrafficBodies::take(int car_id, int model) {
    TrafficBody* body = nullptr;
    if (!pool_.empty()) {
        body = pool_.back();
        pool_.pop_back();
    } else {
        auto made = std::make_unique<TrafficBody>(sizes_);
        body = made.get();
        holder_->add_child(std::move(made));
        ++created_;
    }
    body->assign(car_id, model);
    by_car_[car_id] = body;
    return body;
}

void TrafficBodies::place(const TrafficSim& sim, glm::vec3 c, float collide) {
    for (const int slot : sim.cars()) {
        const TrafficSim::Car& car = sim.slot(slot);
        // A car without a valid pose takes no body, but keeps one it already has.
        if (!car.pose_valid) continue;
        const auto it = by_car_.find(car.id);
        TrafficBody* body = it != by_car_.end() ? it->second : take(car.id, car.model);
        body->set_layer(glm::distance(car.pos, c) < collide ? engine::physics::layer_bit(1) : engine::physics::NO_LAYERS);
        // A body just taken is not placed yet, so it is moved at once even if its car was not
        // updated this tick; otherwise it would wait at its old spot.
        if (car.since == 0.0 || !body->placed()) body->place(car.xform);
    }
}

void TrafficBodies::release(int car_id) {
    const auto it = by_car_.find(car_id);
    // An unknown id is ignored, so releasing a car twice does no harm.
    if (it == by_car_.end()) return;
    it->second->release();
    pool_.push_back(it->second);
    by_car_.erase(it);
}

void TrafficBodies::release_removed(const TrafficSim& sim) {
    for (const TrafficSim::Car& car : sim.removed()) release(car.id);
}

void TrafficBodies::set_shown(bool shown) {
    for (const auto& [id, body] : by_car_) {
        body->set_visible(shown);
        // Showing does not restore the layer; the next place() sets it by distance.
        if (!shown) body->set_layer(engine::physics::NO_LAYERS);
    }
}

TrafficBody* TrafficBodies::body_of(int car_id) const {
    const auto it = by_car_.find(car_id);
    return it == by_car_.end() ? nullptr : it->second;
}

const TrafficCar* TrafficBodies::car_of(const TrafficSim& sim, const engine::Node* body) {
    const auto* b = dynamic_cast<const TrafficBody*>(body);
    // A pooled body has car id −1 and stands for no car.
    if (!b || b->car_id() < 0) return nullptr;
    for (const int slot : sim.cars()) {
        if (sim.slot(slot).id == b->car_id()) return &sim.slot(slot);
    }
    return nullptr;
}

}  // namespace game
