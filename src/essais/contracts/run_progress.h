#pragma once
// RunProgress: what the loading screen tells the stall watchdog of automated runs (group
// "test_monitor"): that the run has moved on, and to which step.

#include <string_view>

namespace game {

class RunProgress {
public:
    static constexpr const char* GROUP = "test_monitor";

    virtual ~RunProgress() = default;

    virtual void mark(std::string_view step) = 0;
};

}  // namespace game
