#pragma once
// CollisionShape3D: one shape of the static body above it, placed by its own transform.

#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"

namespace engine {

class StaticBody3D;

class CollisionShape3D : public Node3D {
public:
    CollisionShape3D(std::string name, physics::Shape shape);
    ~CollisionShape3D() override;

    [[nodiscard]] const physics::Shape& shape() const { return shape_data_; }
    // A disabled shape collides with nothing; the change reaches the body at once.
    void set_disabled(bool disabled);
    [[nodiscard]] bool is_disabled() const { return disabled_; }

protected:
    void _exit_tree() override;

private:
    friend class StaticBody3D;
    void leave_body();

    physics::Shape shape_data_;
    bool disabled_ = false;
    StaticBody3D* body_ = nullptr;  // set while the body holds this shape
    int index_ = -1;                // the shape's index in that body
};

}  // namespace engine
