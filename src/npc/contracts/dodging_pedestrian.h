#pragma once
// DodgingPedestrian: what the road traffic asks of a pedestrian of group "npc" that stands in
// front of a car held up for a while: to step aside. Pedestrians that do not offer it are left
// where they are.

#include <string_view>

#include <glm/vec3.hpp>

namespace engine {
class Node3D;
}

namespace game {

class DodgingPedestrian {
public:
    virtual ~DodgingPedestrian() = default;

    // World position (m) and ground-plane speed (m/s).
    [[nodiscard]] virtual glm::vec3 dodge_position() const = 0;
    [[nodiscard]] virtual float ground_speed() const = 0;
    // Why it waits: "seat" while seated, "ride" aboard a vehicle, "" otherwise.
    [[nodiscard]] virtual std::string_view wait_reason() const = 0;
    [[nodiscard]] virtual bool dodge_visible() const = 0;
    // Sidesteps until `clearance` m from the body's centre line; ignored while already
    // dodging, pinned or dead.
    virtual void dodge(const engine::Node3D& body, float clearance) = 0;
};

}  // namespace game
