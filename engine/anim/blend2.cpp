/*
 * Splits the weight between two inputs and reports the time left of the heavier one.
 */
#include "engine/anim/blend2.h"

#include <algorithm>

namespace engine::anim {

void Blend2::set_amount(float amount) { amount_ = std::clamp(amount, 0.0f, 1.0f); }

double Blend2::process(AnimationTree& tree, double delta, float weight) {
    const float w1 = amount_;
    const float w0 = 1.0f - amount_;
    double left0 = NEVER_ENDS;
    double left1 = NEVER_ENDS;
    // With sync a weightless input still runs, so its clips keep moving.
    if (sync_ || w0 > 0) left0 = process_input(tree, 0, delta, weight * w0);
    if (sync_ || w1 > 0) left1 = process_input(tree, 1, delta, weight * w1);
    return w1 > 0.5f ? left1 : left0;
}

}  // namespace engine::anim
