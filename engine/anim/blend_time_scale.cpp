/*
 * Scales the time step for the input and turns its time left back into unscaled seconds.
 */
#include "engine/anim/blend_time_scale.h"

namespace engine::anim {

double BlendTimeScale::process(AnimationTree& tree, double delta, float weight) {
    const double left = process_input(tree, 0, delta * scale_, weight);
    if (left == NEVER_ENDS) return NEVER_ENDS;
    // At scale 2, 3 s left in the input last 1.5 s; at 0 or below its end is not reached.
    return scale_ > 0 ? left / scale_ : NEVER_ENDS;
}

}  // namespace engine::anim
