#pragma once
// BlendTimeScale: plays its input faster or slower (0 holds it still).

#include "engine/anim/blend_node.h"

namespace engine::anim {

class BlendTimeScale : public BlendNode {
public:
    explicit BlendTimeScale(double scale = 1.0) : BlendNode(1), scale_(scale) {}

    void set_scale(double scale) { scale_ = scale; }
    [[nodiscard]] double scale() const { return scale_; }

protected:
    double process(AnimationTree& tree, double delta, float weight) override;

private:
    double scale_ = 1.0;
};

}  // namespace engine::anim
