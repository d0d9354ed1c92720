#include "src/vehicles/parked_car_pool.h"

#include "src/vehicles/player_car.h"

namespace game {

// The parked-car layer comes with the traffic; until it is there no car can be claimed.
ParkedCarPool* default_parked_car_pool(engine::SceneTree&) { return nullptr; }

}  // namespace game
