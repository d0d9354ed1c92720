#pragma once
// TrafficBodies: one pooled kinematic body per posed traffic car, taken from the pool when the
// car needs one and given back when the car leaves the simulation. A body collides (world
// layer) only within the collision range of the camera, and moves only when its car was
// updated by the tick's step, so far cars move their bodies at their own slower rhythm.

#include <array>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "src/traffic/traffic_body.h"

namespace engine {
class Node;
}

namespace game {

class TrafficSim;
struct TrafficCar;

class TrafficBodies {
public:
    // Bodies are created under `holder`, which owns them and outlives this pool.
    TrafficBodies(engine::Node& holder, const std::array<glm::vec3, TrafficBody::MODEL_COUNT>& sizes)
        : holder_(&holder), sizes_(sizes) {}

    // Every physics tick after the step and the spawn pass.
    void place(const TrafficSim& sim, glm::vec3 c, float collide);
    // Gives back the bodies of the cars in the simulation's removed list.
    void release_removed(const TrafficSim& sim);
    // Gives back the body of one car (a car removed outside the tick).
    void release(int car_id);
    // Hides or shows every body standing for a car; hidden ones leave their collision layer.
    void set_shown(bool shown);

    [[nodiscard]] TrafficBody* body_of(int car_id) const;
    // The live car a body stands for, or null.
    [[nodiscard]] static const TrafficCar* car_of(const TrafficSim& sim, const engine::Node* body);
    [[nodiscard]] int assigned() const { return static_cast<int>(by_car_.size()); }
    [[nodiscard]] int pooled() const { return static_cast<int>(pool_.size()); }
    [[nodiscard]] int created() const { return created_; }

private:
    TrafficBody* take(int car_id, int model);

    engine::Node* holder_;
    std::array<glm::vec3, TrafficBody::MODEL_COUNT> sizes_;
    std::unordered_map<int, TrafficBody*> by_car_;  // children of the holder
    std::vector<TrafficBody*> pool_;
    int created_ = 0;
};

}  // namespace game
