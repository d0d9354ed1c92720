#pragma once
// WallCamera: keeps the player in view on foot when something stands close behind him. The
// camera arm is a sphere swept from the pivot that stops at what it meets; backed against a wall
// it would end a few centimetres from the player's head and the character would be hidden. Each
// frame that the arm would be short where the pivot stands now, steeper arm pitches are tried
// (the camera higher, looking down over the player) and the arm leans up at once to the first one
// that leaves it long enough; it comes back down slowly once the usual pitch is free again.

#include <glm/mat3x3.hpp>

#include "engine/physics/physics_types.h"

namespace engine {
class Node3D;
class SpringArm3D;
namespace physics {
class PhysicsWorld;
}
}  // namespace engine

namespace game {

class WallCamera {
public:
    static constexpr float KEEP = 1.6f;             // m of free arm wanted
    static constexpr float STEP = 0.2618f;          // rad between two pitches tried (15°)
    static constexpr int STEPS = 5;                 // pitches tried above the usual one, up to 75°
    static constexpr float STEEPEST = 1.4835f;      // rad (85°): pivot and arm together never look down steeper
    static constexpr float FALL_RATE = 1.5f;        // rad/s it comes back down

    // On foot, every frame before the arm's own update: `base` is the arm's usual pitch (rad,
    // negative puts the camera above the pivot), `pivot_pitch` the pivot's own, `self` the body the
    // arm goes through.
    void update(engine::physics::PhysicsWorld& world, engine::Node3D& pivot, engine::SpringArm3D& arm, float base,
                float pivot_pitch, engine::physics::BodyHandle self, double delta);
    // Off foot: the arm back at its usual pitch at once (once), for the other cameras to set.
    void reset(engine::SpringArm3D& arm, float base);
    // The arm's rotation for a pitch (rad about its x axis; negative puts the camera above).
    [[nodiscard]] static glm::mat3 pitch_basis(float pitch);
    // rad the arm leans above its usual pitch now.
    [[nodiscard]] float lean() const { return lean_; }

    // Free length of an arm of `length` along the unit `direction` from `origin` (m).
    [[nodiscard]] static float free_length(const engine::physics::PhysicsWorld& world, glm::vec3 origin, glm::vec3 direction,
                                           float length, float radius, float margin, engine::physics::LayerMask mask,
                                           engine::physics::BodyHandle self);

private:
    float lean_ = 0.0f;
};

}  // namespace game
