#pragma once
// RunProgress: what the loading screen tells the stall watchdog of automated runs (group
// "test_monitor"): that the run has moved on, and to which step; and where its banner lies, which
// the HUD's top-left panel keeps clear of.

#include <string_view>

#include "engine/ui/canvas_types.h"

namespace game {

class RunProgress {
public:
    static constexpr const char* GROUP = "test_monitor";

    virtual ~RunProgress() = default;

    virtual void mark(std::string_view step) = 0;
    // px on the screen; empty (zero size) without a banner.
    [[nodiscard]] virtual engine::ui::Rect banner_rect() const { return {}; }
};

}  // namespace game
