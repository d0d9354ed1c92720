#pragma once
// Node3D: a node with a place in the world. Its transform is relative to the nearest Node3D
// above it; the global transform is cached and recomputed after any ancestor moves.

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace engine {

struct Transform3D {
    glm::mat3 basis{1.0f};   // rotation and scale
    glm::vec3 origin{0.0f};  // metres

    [[nodiscard]] glm::mat4 to_mat4() const;
    [[nodiscard]] Transform3D operator*(const Transform3D& child) const;
    [[nodiscard]] glm::vec3 xform(glm::vec3 point) const { return basis * point + origin; }
    [[nodiscard]] Transform3D inverse() const;
    // A basis whose -z looks from `eye` to `target` (up must not be parallel to the view).
    [[nodiscard]] static Transform3D looking_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up = {0, 1, 0});
    // Rotation about the vertical (rad) of the basis's +z axis, and the basis of that rotation alone.
    [[nodiscard]] float yaw() const;
    [[nodiscard]] static glm::mat3 yaw_basis(float yaw);
};

class Node3D : public Node {
public:
    explicit Node3D(std::string name = "Node3D");
    [[nodiscard]] Node3D* as_node3d() final { return this; }
    using Node::as_node3d;

    [[nodiscard]] const Transform3D& transform() const { return local_; }
    void set_transform(const Transform3D& t);
    [[nodiscard]] glm::vec3 position() const { return local_.origin; }
    void set_position(glm::vec3 p);

    [[nodiscard]] const Transform3D& global_transform() const;
    void set_global_transform(const Transform3D& t);
    [[nodiscard]] glm::vec3 global_position() const { return global_transform().origin; }
    void set_global_position(glm::vec3 p);

    // A top-level node is placed in the world whatever its parents' places: its transform is
    // its global transform, and its parents moving do not move it. Its visibility still
    // follows theirs.
    void set_as_top_level(bool on);
    [[nodiscard]] bool is_set_as_top_level() const { return top_level_; }
    // The global transform is to be recomputed (what a parent's move does to its children).
    void mark_global_dirty();

    // Visible when it and every Node3D above it are visible.
    void set_visible(bool v);
    [[nodiscard]] bool is_visible() const { return visible_; }
    [[nodiscard]] bool is_visible_in_tree() const;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _parent_changed() override { invalidate_global(); }
    // Called when the global transform or the visibility in the tree changed (subclasses that
    // mirror themselves into the renderer or physics override these).
    virtual void _global_transform_changed() {}
    virtual void _visibility_changed() {}

private:
    void invalidate_global();
    void propagate_visibility();
    [[nodiscard]] Node3D* parent3d() const;

    // The flags a moved parent's walk reads first, then the place it keeps.
    mutable bool global_dirty_ = true;
    bool visible_ = true;
    bool top_level_ = false;
    mutable Transform3D global_;
    Transform3D local_;
};

}  // namespace engine
