#pragma once
// Timer: emits `timeout` after `wait_time`. It counts on the process or the physics clock, with
// scaled or real seconds, and runs during a pause when its process mode says so (always).

#include "engine/core/node.h"

namespace engine {

struct TimerSettings {
    double wait_time = 1.0;          // s
    bool one_shot = false;           // stop after the first timeout
    bool autostart = false;          // start on entering the tree
    bool ignore_time_scale = false;  // count real seconds
    bool physics_clock = false;      // count physics ticks instead of frames
};

class Timer : public Node {
public:
    explicit Timer(TimerSettings settings = {}, std::string name = "Timer");

    using Node::start;
    // Starts (or restarts) with `time` seconds, or the wait time when `time` <= 0.
    void start(double time = -1);
    void stop();
    [[nodiscard]] bool is_stopped() const { return stopped_; }
    [[nodiscard]] double time_left() const { return stopped_ ? 0 : left_; }  // s
    [[nodiscard]] const TimerSettings& settings() const { return config_; }
    void set_wait_time(double seconds) { config_.wait_time = seconds; }

    Signal<> timeout;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    void advance(double scaled_delta, double unscaled_delta);

    TimerSettings config_;
    double left_ = 0;
    bool stopped_ = true;
};

}  // namespace engine
