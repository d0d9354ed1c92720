#pragma once
// RainCover: the vehicle that shelters the player from the rain (none in the open). The rain
// fits its drop collisions to it and the rain sound takes its in-vehicle variant.

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace game {

class RainCover {
public:
    // The sheltering vehicle while it still exists, else nullptr.
    [[nodiscard]] static engine::Node3D* current_vehicle() { return vehicle_ref().get(); }
    static void set_vehicle(engine::Node3D* vehicle) { vehicle_ref() = engine::ObjectRef<engine::Node3D>(vehicle); }
    static void clear() { vehicle_ref().reset(); }

private:
    static engine::ObjectRef<engine::Node3D>& vehicle_ref() {
        static engine::ObjectRef<engine::Node3D> v;
        return v;
    }
};

}  // namespace game
