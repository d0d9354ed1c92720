#pragma once
// ParkedCarLayer: what the cars ask of the parked-car layer (node "ParkedCars"): to make real
// cars of the parked records a moving car is about to strike, and to give up its nearest car.

#include <glm/vec3.hpp>

namespace game {

class VehicleBase;

class ParkedCarLayer {
public:
    static constexpr const char* NODE_NAME = "ParkedCars";

    virtual ~ParkedCarLayer() = default;

    // Turns every parked car `mover` is about to hit into a real car, before the contact.
    virtual void sweep_before(VehicleBase& mover) = 0;
    // The parked car nearest `point` within `radius` m, made a real car the layer no longer
    // parks again nor retires; nullptr when there is none.
    virtual VehicleBase* claim_nearest(glm::dvec3 point, double radius) = 0;
};

}  // namespace game
