#include "src/vehicles/parked_car_pool.h"

#include <optional>

#include "engine/core/scene_tree.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/player_car.h"

namespace game {

namespace {

// The parked-car layer of the tree, made on demand, as a pool.
class ParkedLayerPool : public ParkedCarPool {
public:
    void use(engine::SceneTree& tree) { tree_ = &tree; }
    VehicleBase* claim_nearest(glm::dvec3 point, double radius) override {
        if (!tree_) return nullptr;
        ParkedCars& layer = ParkedCars::get_instance(*tree_);
        const std::optional<ParkedCar> record = layer.nearest(glm::vec3(point), static_cast<float>(radius));
        if (!record) return nullptr;
        // Not tracked: the layer never parks this car again nor retires it.
        return layer.promote(*record, false);
    }

private:
    engine::SceneTree* tree_ = nullptr;
};

}  // namespace

ParkedCarPool* default_parked_car_pool(engine::SceneTree& tree) {
    static ParkedLayerPool pool;
    pool.use(tree);
    return &pool;
}

}  // namespace game
