#include "src/vehicles/parked_car_pool.h"

#include "engine/core/scene_tree.h"
#include "src/traffic/contracts/parked_car_layer.h"
#include "src/vehicles/player_car.h"

namespace game {

namespace {

// The parked-car layer of the game as a pool.
class ParkedLayerPool : public ParkedCarPool {
public:
    VehicleBase* claim_nearest(glm::dvec3 point, double radius) override {
        ParkedCarLayer* l = layer.get();
        return l ? l->claim_nearest(point, radius) : nullptr;
    }

    engine::ObjectRef<ParkedCarLayer> layer;
};

}  // namespace

ParkedCarPool* default_parked_car_pool(engine::SceneTree& tree) {
    static ParkedLayerPool pool;
    // The layer the map's tiles fill; none yet, nothing parked to claim (asking for a new layer
    // at every check would make one each second until it enters the tree).
    pool.layer = tree.service<ParkedCarLayer>(ParkedCarLayer::NODE_NAME);
    return pool.layer ? &pool : nullptr;
}

}  // namespace game
