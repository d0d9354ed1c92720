#pragma once
// Blend2: mixes input 0 and input 1 by an amount from 0 (all of input 0) to 1 (all of input
// 1). Without sync an input with no weight stands still.

#include "engine/anim/blend_node.h"

namespace engine::anim {

class Blend2 : public BlendNode {
public:
    Blend2() : BlendNode(2) {}

    void set_amount(float amount);
    [[nodiscard]] float amount() const { return amount_; }
    void set_sync(bool sync) { sync_ = sync; }

protected:
    double process(AnimationTree& tree, double delta, float weight) override;

private:
    float amount_ = 0.0f;
    bool sync_ = false;
};

}  // namespace engine::anim
