#pragma once
// StaticBody3D: a body that does not move by itself, made of its CollisionShape3D children as
// they are when it becomes ready. Kinematic ("animatable") bodies follow the node when it moves.

#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"

namespace engine {

class CollisionShape3D;

struct StaticBodySettings {
    bool kinematic = false;                                 // moved by its transform, pushes what it meets
    physics::LayerMask layer = physics::layer_bit(1);       // what it is
    physics::LayerMask mask = physics::layer_bit(1);        // what it collides with
    float friction = 0.5f;                                  // surface friction coefficient
};

class StaticBody3D : public Node3D {
public:
    explicit StaticBody3D(std::string name = "StaticBody3D", StaticBodySettings settings = {});
    ~StaticBody3D() override;

    [[nodiscard]] physics::BodyHandle body() const { return handle_; }
    [[nodiscard]] const StaticBodySettings& settings() const { return config_; }
    // Shapes in body order (the order of the children when the body was made); a shape that has
    // left the body since is nullptr until the next rebuild.
    [[nodiscard]] const std::vector<CollisionShape3D*>& shapes() const { return parts_; }
    // Rebuilds the body from the current children (after adding or removing shapes).
    void rebuild();

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _global_transform_changed() override;

private:
    friend class CollisionShape3D;
    void create_body();
    void destroy_body();
    void shape_disabled_changed(const CollisionShape3D& shape);
    void shape_left(const CollisionShape3D& shape);

    StaticBodySettings config_;
    physics::BodyHandle handle_;
    std::vector<CollisionShape3D*> parts_;
};

}  // namespace engine
