/*
 * Plays a shot over the main input when fired. Each update takes the pending request, works out
 * the shot's weight from its fades, then runs both inputs, the main one with what the shot leaves.
 */
#include "engine/anim/blend_one_shot.h"

#include <algorithm>

namespace engine::anim {

void BlendOneShot::restart() {
    BlendNode::restart();
    active_ = false;
    request_ = Request::none;
    shot_weight_ = 0;
}

double BlendOneShot::process(AnimationTree& tree, double delta, float weight) {
    switch (request_) {
    case Request::fire:
        active_ = true;
        shot_time_ = 0;
        // The time left is unknown until the shot has run once, so its first update cannot start
        // the fade out.
        shot_remaining_ = NEVER_ENDS;
        fading_since_ = -1;
        if (BlendNode* shot = input(SHOT)) shot->restart();
        break;
    case Request::abort:
        active_ = false;
        break;
    case Request::fade_out:
        // A repeated request keeps the first fade going.
        if (active_ && fading_since_ < 0) {
            fading_since_ = shot_time_;
            fade_start_weight_ = shot_weight_;
        }
        break;
    case Request::none:
        break;
    }
    request_ = Request::none;
    if (!active_) {
        shot_weight_ = 0;
        return process_input(tree, MAIN, delta, weight);
    }

    shot_time_ += delta;
    // The fade out is judged on the time the shot had left, less this step.
    const double left = shot_remaining_ - delta;
    float w = fade_in_ > 0 ? static_cast<float>(std::min(1.0, shot_time_ / fade_in_)) : 1.0f;
    // With a 0.2 s fade out and 0.05 s left, the weight is capped at 0.25.
    if (fade_out_ > 0 && left < fade_out_) w = std::min(w, static_cast<float>(std::max(0.0, left / fade_out_)));
    if (fading_since_ >= 0) {
        const double since = shot_time_ - fading_since_;
        const float f = fade_out_ > 0 ? static_cast<float>(std::max(0.0, 1.0 - since / fade_out_)) : 0.0f;
        // Scaling the weight held at the request avoids a jump: from 0.6, halfway through gives
        // 0.3.
        w = std::min(w, fade_start_weight_ * f);
    }
    shot_weight_ = w;
    const double main_left = process_input(tree, MAIN, delta, weight * (1.0f - w));
    shot_remaining_ = process_input(tree, SHOT, delta, weight * w);
    // Within a microsecond of the fade's end counts as faded (sums of frame times are inexact).
    const bool faded = fading_since_ >= 0 && (w <= 0.0f || shot_time_ - fading_since_ >= fade_out_ - 1e-6);
    if (shot_remaining_ <= 0 || faded) {
        active_ = false;
        shot_weight_ = 0;
    }
    return main_left;
}

}  // namespace engine::anim
