#include "engine/core/timer.h"

#include "engine/core/scene_tree.h"

namespace engine {

Timer::Timer(TimerSettings settings, std::string name) : Node(std::move(name)), config(settings) {}

void Timer::_ready() {
    if (config.autostart) start();
}

void Timer::start(double time) {
    left = time > 0 ? time : config.wait_time;
    stopped = false;
    if (config.physics_clock) {
        set_physics_process(true);
    } else {
        set_process(true);
    }
}

void Timer::stop() {
    stopped = true;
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
    if (stopped) return;
    left -= config.ignore_time_scale ? unscaled_delta : scaled_delta;
    if (left > 1e-9) return;  // frame sums drift by a few ulps
    if (config.one_shot) {
        stop();
    } else {
        // Keep the period exact over many timeouts.
        left += config.wait_time > 0 ? config.wait_time : 0;
        if (left <= 0) left = config.wait_time;
    }
    timeout.emit();
}

}  // namespace engine
