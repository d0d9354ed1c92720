#include "src/vehicles/parked_car_pool.h"

#include <optional>

#include "engine/core/scene_tree.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/player_car.h"

namespace game {

namespace {

// The parked-car layer of the game as a pool.
class ParkedLayerPool : public ParkedCarPool {
public:
    VehicleBase* claim_nearest(glm::dvec3 point, double radius) override {
        // The layer the map's tiles fill; none yet, nothing parked to claim (asking for a new
        // layer at every check would make one each second until it enters the tree).
        ParkedCars* layer = ParkedCars::current();
        if (!layer) return nullptr;
        const std::optional<ParkedCar> record = layer->nearest(glm::vec3(point), static_cast<float>(radius));
        if (!record) return nullptr;
        // Not tracked: the layer never parks this car again nor retires it.
        return layer->promote(*record, false);
    }
};

}  // namespace

ParkedCarPool* default_parked_car_pool(engine::SceneTree&) {
    static ParkedLayerPool pool;
    return &pool;
}

}  // namespace game
