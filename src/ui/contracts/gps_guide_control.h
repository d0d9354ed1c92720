#pragma once
// GpsGuideControl: what the phone's places app asks of the GPS guide: guide to a destination,
// stop guiding, whether it guides and where to; and the destination record they exchange.

#include <limits>
#include <string>

#include <glm/vec2.hpp>

namespace game {

inline constexpr double GPS_NOWHERE = std::numeric_limits<double>::infinity();

// A place to be guided to; the guide keeps a copy of the one chosen.
struct GpsDestination {
    std::string id;
    std::string nom;
    std::string detail;
    glm::dvec2 xz{GPS_NOWHERE};  // m, world

    [[nodiscard]] bool empty() const { return id.empty() && nom.empty(); }
};

class GpsGuideControl {
public:
    virtual ~GpsGuideControl() = default;

    virtual void set_destination(const GpsDestination& dest) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool is_active() const = 0;
    // The destination being guided to; empty while idle.
    [[nodiscard]] virtual const GpsDestination& destination() const = 0;
};

}  // namespace game
