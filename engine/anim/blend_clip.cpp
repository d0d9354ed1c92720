/*
 * Moves a cursor through one named clip and adds it to the mix while it has weight.
 */
#include "engine/anim/blend_clip.h"

#include "engine/anim/animation_tree.h"

namespace engine::anim {

void BlendClip::set_animation(std::string_view clip) {
    if (clip != clip_name_) clip_name_ = std::string(clip);
    restart_ = true;
}

void BlendClip::restart() { restart_ = true; }

double BlendClip::process(AnimationTree& tree, double delta, float weight) {
    const Animation* clip = tree.clip(clip_name_);
    if (!clip) return 0;
    // A name that now resolves to another clip also restarts; played backwards, it starts from the
    // end.
    if (restart_ || cursor_.clip() != clip) {
        cursor_.start(clip, delta < 0 ? clip->length() : 0.0);
        restart_ = false;
    }
    cursor_.advance(delta);
    if (weight > 0) tree.mix(cursor_, weight);
    return cursor_.remaining();
}

}  // namespace engine::anim
