/*
 * Counts left_ down by the seconds of each tick and emits timeout when it runs out. start() loads
 * left_ and turns on the callback of the chosen clock; both callbacks feed advance(), which stops
 * or reloads the timer before it emits.
 */
#include "engine/core/timer.h"

#include "engine/core/scene_tree.h"

namespace engine {

Timer::Timer(TimerSettings settings, std::string name) : Node(std::move(name)), config_(settings) {}

void Timer::_ready() {
    if (config_.autostart) start();
}

void Timer::start(double time) {
    left_ = time > 0 ? time : config_.wait_time;
    stopped_ = false;
    if (config_.physics_clock) {
        set_physics_process(true);
    } else {
        set_process(true);
    }
}

void Timer::stop() {
    stopped_ = true;
    set_process(false);
    set_physics_process(false);
}

void Timer::_process(double delta) {
    advance(delta, tree() ? tree()->real_delta() : delta);
}

void Timer::_physics_process(double delta) {
    advance(delta, tree() ? tree()->physics_step() : delta);
}

void Timer::advance(double scaled_delta, double unscaled_delta) {
    if (stopped_) return;
    left_ -= config_.ignore_time_scale ? unscaled_delta : scaled_delta;
    if (left_ > 1e-9) return;  // frame sums drift by a few ulps
    if (config_.one_shot) {
        // Stopping comes before the emit, so a handler that calls start() leaves the timer
        // running.
        stop();
    } else {
        // Keep the period exact over many timeouts.
        left_ += config_.wait_time > 0 ? config_.wait_time : 0;
        // A tick longer than the whole period emits once and starts a fresh period: with a 1 s
        // wait, 0.1 s left and a 3 s tick, left_ goes to -2.9, then -1.9, then 1.
        if (left_ <= 0) left_ = config_.wait_time;
    }
    timeout.emit();
}

}  // namespace engine
