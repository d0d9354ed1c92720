#pragma once
// GuidedBus: a bus of the bus network as other areas read it: a guided vehicle (one of the road
// traffic's priority vehicles) made of sections, each with a ground footprint.

#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/tram/contracts/guided_vehicle.h"

namespace game {

// A body's rectangle on the ground: its centre, unit forward axis and half sizes, in metres.
struct Footprint {
    glm::vec2 centre{0.0F};
    glm::vec2 forward{0.0F, 1.0F};
    float half_length = 0.0F;
    float half_width = 0.0F;
};

class GuidedBus : public GuidedVehicle {
public:
    // The reference of its route ("C5", "23") and the direction it runs in.
    [[nodiscard]] virtual std::string_view line_ref() const = 0;
    [[nodiscard]] virtual std::string_view line_direction() const = 0;
    // Its section bodies, front first.
    [[nodiscard]] virtual int section_count() const = 0;
    [[nodiscard]] virtual glm::vec3 section_position(int i) const = 0;
    // The footprint of section i, shrunk by `shrink` m on every side.
    [[nodiscard]] virtual Footprint body_rect(int i, float shrink) const = 0;
};

}  // namespace game
