#pragma once
// GpsGuideControl: what the phone's places app asks of the GPS guide: guide to a destination,
// stop guiding, and whether it guides.

#include <string>

#include <glm/vec2.hpp>

namespace game {

struct GpsDestination;

class GpsGuideControl {
public:
    virtual ~GpsGuideControl() = default;

    virtual void set_destination(const GpsDestination& dest) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool is_active() const = 0;
};

}  // namespace game
