#include "src/player/wall_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/scene3d/spring_arm3d.h"

namespace game {

glm::mat3 WallCamera::pitch_basis(float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, c, s), glm::vec3(0, -s, c));
}

float WallCamera::free_length(const engine::physics::PhysicsWorld& world, glm::vec3 origin, glm::vec3 direction, float length,
                              float radius, float margin, engine::physics::LayerMask mask, engine::physics::BodyHandle self) {
    engine::physics::SweepQuery q;
    q.shape = engine::physics::QueryShape::sphere(radius);
    q.pose.position = origin;
    q.to = origin + direction * length;
    q.filter.mask = mask;
    q.filter.exclude = {&self, 1};
    const auto hit = world.cast_shape(q);
    return hit ? std::max(0.0f, length * hit->fraction - margin) : length;
}

void WallCamera::update(engine::physics::PhysicsWorld& world, engine::Node3D& pivot, engine::SpringArm3D& arm, float base,
                        float pivot_pitch, engine::physics::BodyHandle self, double delta) {
    const engine::SpringArmSettings& s = arm.settings();
    const engine::Transform3D& g = pivot.global_transform();
    const float wanted = std::min(KEEP, s.length);
    // Nothing to do while the arm reaches far enough at its usual pitch where the pivot is now
    // (the arm's own length is last frame's: a step back or a turn against a wall would show the
    // camera at the player's head for a frame before the lean began).
    if (lean_ <= 0.0f) {
        glm::vec3 usual = g.basis * (pitch_basis(base) * glm::vec3(0.0f, 0.0f, 1.0f));
        const float scale = glm::length(usual);
        if (scale < 1e-6f) return;
        usual /= scale;
        if (free_length(world, g.origin, usual, s.length, s.radius, s.margin, s.mask, self) >= wanted) return;
    }
    // The steepest lean that keeps pivot and arm from looking down past STEEPEST.
    const float room = std::max(0.0f, STEEPEST + (pivot_pitch + base));
    float target = 0.0f;
    float best = -1.0f;
    for (int i = 0; i <= STEPS; ++i) {
        const float lean = std::min(static_cast<float>(i) * STEP, room);
        glm::vec3 dir = g.basis * (pitch_basis(base - lean) * glm::vec3(0.0f, 0.0f, 1.0f));
        const float scale = glm::length(dir);
        if (scale < 1e-6f) break;
        dir /= scale;
        const float free = free_length(world, g.origin, dir, s.length, s.radius, s.margin, s.mask, self);
        if (free > best + 0.05f) {
            best = free;
            target = lean;
        }
        if (free >= wanted || lean >= room) break;
    }
    // Up at once: every frame spent leaning up is a frame with the camera at the player's head
    // and the character hidden. Back down slowly.
    lean_ = target > lean_ ? target : std::max(target, lean_ - FALL_RATE * static_cast<float>(delta));
    arm.set_transform({pitch_basis(base - lean_), arm.position()});
}

void WallCamera::reset(engine::SpringArm3D& arm, float base) {
    if (lean_ == 0.0f) return;
    lean_ = 0.0f;
    arm.set_transform({pitch_basis(base), arm.position()});
}

}  // namespace game
