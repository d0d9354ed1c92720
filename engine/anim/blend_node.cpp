/*
 * Passes restarts and updates down to the connected inputs; an unconnected one adds nothing and
 * never ends.
 */
#include "engine/anim/blend_node.h"

namespace engine::anim {

void BlendNode::restart() {
    for (BlendNode* in : inputs_) {
        if (in) in->restart();
    }
}

double BlendNode::process_input(AnimationTree& tree, int i, double delta, float weight) {
    BlendNode* in = input(i);
    return in ? in->process(tree, delta, weight) : NEVER_ENDS;
}

}  // namespace engine::anim
