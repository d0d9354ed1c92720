#pragma once
// AlightCamera: for a few seconds after the player returns to foot beside a ride, the camera's
// spring arm passes through the ride's sections instead of snapping in front of the player, and
// the player is turned along the ride's axis. A node "AlightCamera" under the player, at most one.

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

class AlightCamera : public engine::Node {
public:
    static constexpr const char* NAME = "AlightCamera";
    static constexpr float KEEP_DIST = 14.0f;  // m from the ride's nearest section
    static constexpr double KEEP_S = 6.0;      // s at most

    AlightCamera(engine::SpringArm3D& arm, RidableVehicle& ride);

    // The ride with sections whose nearest section origin is closest to the player, under 14 m.
    [[nodiscard]] static RidableVehicle* nearest_ride(const Player& player);
    // On every return to foot: clears the arm's exclusions (keeping the player's own body) and,
    // with a ride, keeps its sections out of the arm's test and turns the player along it.
    static void release(Player& player, engine::SpringArm3D* arm, RidableVehicle* ride);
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
    std::vector<engine::physics::BodyHandle> excluded_;
    double elapsed_ = 0.0;
};

}  // namespace game
