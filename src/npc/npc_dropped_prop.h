#pragma once
// NpcDroppedProp: what a pedestrian let go of when knocked down or killed (its phone, umbrella,
// bag, pram, trolley or bike), as a short-lived physical object "lache_<name>" that tumbles to
// the ground. It collides only with the ground layer (nothing collides with it), lives at most
// LIFETIME s and, from MIN_AGE s on, goes as soon as it is out of the camera's view and more
// than HIDDEN_DIST m away. At most MAX_LIVE live at once: a new one frees the oldest. Main thread.

#include <glm/vec3.hpp>

#include "engine/core/rng.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"

namespace engine::physics {
class PhysicsWorld;
}

namespace game {

class NpcDroppedProp : public engine::Node3D {
public:
    static constexpr int MAX_LIVE = 8;
    static constexpr double LIFETIME = 12.0;     // s
    static constexpr double MIN_AGE = 3.0;       // s before it may vanish out of sight
    static constexpr float HIDDEN_DIST = 8.0f;   // m from the camera beyond which it may vanish
    static constexpr double CHECK_STEP = 0.5;    // s between two sight checks
    static constexpr float CARRY = 0.6f;         // share of the impact it keeps
    static constexpr float LIFT = 2.5f;          // m/s upward
    static constexpr float LIGHT_MASS = 0.6f;    // kg
    static constexpr float HEAVY_MASS = 12.0f;   // kg: prams, trolleys, bikes
    static constexpr float MIN_SIDE = 0.04f;     // m, least side of its box
    static constexpr engine::physics::LayerMask GROUND_MASK = 1;

    explicit NpcDroppedProp(std::string name) : engine::Node3D(std::move(name)) {}
    ~NpcDroppedProp() override;

    // `node` falls from where it stands, thrown along `impact` (m/s); its spin is drawn from
    // `rng` (the pedestrian's own). None when the node is missing or not in the scene.
    static NpcDroppedProp* drop(engine::Node3D* node, glm::vec3 impact, bool heavy, engine::Rng& rng);
    [[nodiscard]] static int live_count();
    // The live ones, oldest first (index below live_count()).
    [[nodiscard]] static NpcDroppedProp* live(int i);
    // Frees every live one.
    static void clear();

    [[nodiscard]] double age() const { return age_; }
    [[nodiscard]] engine::physics::BodyHandle body() const { return body_; }
    // One physics tick (public for tests).
    void tick(double delta);

protected:
    void _ready() override { set_physics_process(true); }
    void _physics_process(double delta) override { tick(delta); }
    void _exit_tree() override;

private:
    void release();
    [[nodiscard]] bool out_of_sight() const;

    engine::physics::PhysicsWorld* world_ = nullptr;
    engine::physics::BodyHandle body_;
    double age_ = 0.0;
    double check_ = 0.0;
};

}  // namespace game
