#pragma once
// CabFadeRequests: what the HUD's cab fade asks of the cab service (first node of group "cab"):
// its request to fade the screen to black and back around a skipped trip.

#include "engine/core/signal.h"

namespace game {

class CabFadeRequests {
public:
    static constexpr const char* GROUP = "cab";

    virtual ~CabFadeRequests() = default;

    // (to: target opacity 0 clear .. 1 black, seconds: duration; 0 or less at once).
    engine::Signal<double, double> fade_requested;
};

}  // namespace game
