#pragma once
// SkeletonModifier3D: a pose stage. As a child of a Skeleton3D it is called in the skeleton's
// pose pass, after the animation, in child order; it reads and sets the skeleton's pose. What
// it sets lasts for that frame only.

#include "engine/core/node.h"

namespace engine {

class Skeleton3D;

class SkeletonModifier3D : public Node {
public:
    explicit SkeletonModifier3D(std::string name = "SkeletonModifier3D") : Node(std::move(name)) {}

    void set_active(bool active) { active_ = active; }
    [[nodiscard]] bool is_active() const { return active_; }

protected:
    friend class Skeleton3D;
    // `delta`: the frame's time in s.
    virtual void _process_modification(Skeleton3D& skeleton, double delta) = 0;

private:
    bool active_ = true;
};

}  // namespace engine
