#pragma once
// BlendOneShot: plays input 0 (the main flow) and, when fired, input 1 (the shot) once over it,
// fading in at the start and out before the shot's end. Firing again restarts the shot.

#include "engine/anim/blend_node.h"

namespace engine::anim {

class BlendOneShot : public BlendNode {
public:
    static constexpr int MAIN = 0;
    static constexpr int SHOT = 1;

    BlendOneShot(double fade_in = 0.0, double fade_out = 0.0) : BlendNode(2), fade_in_(fade_in), fade_out_(fade_out) {}

    void set_fade_in(double seconds) { fade_in_ = seconds < 0 ? 0 : seconds; }
    void set_fade_out(double seconds) { fade_out_ = seconds < 0 ? 0 : seconds; }
    [[nodiscard]] double fade_in() const { return fade_in_; }    // s
    [[nodiscard]] double fade_out() const { return fade_out_; }  // s

    // Requests, taken at the next update.
    void fire() { request_ = Request::fire; }
    void abort() { request_ = Request::abort; }  // ends the shot at once
    void fade_out_now() { request_ = Request::fade_out; }  // ends it over the fade-out time

    [[nodiscard]] bool is_active() const { return active_ || request_ == Request::fire; }
    [[nodiscard]] float shot_weight() const { return shot_weight_; }  // this update's, 0 to 1

protected:
    double process(AnimationTree& tree, double delta, float weight) override;
    void restart() override;

private:
    enum class Request { none, fire, abort, fade_out };

    double fade_in_ = 0;
    double fade_out_ = 0;
    Request request_ = Request::none;
    double shot_time_ = 0;        // s since fired
    double shot_remaining_ = NEVER_ENDS;  // s, as the shot reported last update
    double fading_since_ = -1;    // s of shot time when an early fade out began
    float fade_start_weight_ = 1; // weight when that fade began
    float shot_weight_ = 0;
    bool active_ = false;
};

}  // namespace engine::anim
