#pragma once
// AlightCamera: for a few seconds after the player returns to foot beside a ride, the camera's
// spring arm passes through the ride's sections instead of snapping in front of the player, and
// the player is turned along the ride's axis. Beside the car just left the arm passes through the
// car's body the same way: the player steps out facing away from it, and the arm behind him would
// otherwise end against its flank, too near for the model to be drawn. A node "AlightCamera"
// under the player, at most one.

#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

namespace engine {
class SpringArm3D;
}

namespace game {

class Player;
class RidableVehicle;
class VehicleBase;

class AlightCamera : public engine::Node {
public:
    static constexpr const char* NAME = "AlightCamera";
    static constexpr float KEEP_DIST = 14.0f;  // m from the ride's nearest section
    static constexpr double KEEP_S = 6.0;      // s at most

    AlightCamera(engine::SpringArm3D& arm, RidableVehicle& ride);
    AlightCamera(engine::SpringArm3D& arm, VehicleBase& car);

    // The ride with sections whose nearest section origin is closest to the player, under 14 m.
    [[nodiscard]] static RidableVehicle* nearest_ride(const Player& player);
    // On every return to foot: clears the arm's exclusions (keeping the player's own body) and,
    // with a ride, keeps its sections out of the arm's test and turns the player along it;
    // without one, keeps the car just left (if any) out of the arm's test.
    static void release(Player& player, engine::SpringArm3D* arm, RidableVehicle* ride, VehicleBase* car = nullptr);
    [[nodiscard]] static bool keeps(float distance, double elapsed) { return distance < KEEP_DIST && elapsed < KEEP_S; }
    // The axis or its reverse, whichever is nearer the facing (rad).
    [[nodiscard]] static float along(float facing, float axis);

    [[nodiscard]] double elapsed() const { return elapsed_; }

protected:
    void _process(double delta) override;
    void _ready() override { set_process(true); }

private:
    void end();

    engine::ObjectRef<engine::SpringArm3D> arm_;
    engine::ObjectRef<RidableVehicle> ride_;
    engine::ObjectRef<VehicleBase> car_;
    std::vector<engine::physics::BodyHandle> excluded_;
    double elapsed_ = 0.0;
};

}  // namespace game
