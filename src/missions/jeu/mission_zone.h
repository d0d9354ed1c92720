#pragma once
// MissionZone: the trigger of the zone a mission step watches, the node "Zone" under the mission
// service. It is a vertical cylinder of radius `radius` and height HEIGHT centred on the ground
// point (x, 0, z). At every physics tick it asks where the watched bodies are (the player and
// the vehicle it drives) and calls `entered` when one of them is inside while none was at the
// tick before; a body already inside when the zone is made counts as entering at the first tick,
// as a trigger volume reports a body it finds overlapping.

#include <array>
#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"

namespace game::missions {

class MissionZone : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "Zone";
    static constexpr double HEIGHT = 400.0;  // m, centred on the ground point
    static constexpr int MAX_BODIES = 2;

    using Bodies = std::array<glm::dvec3, MAX_BODIES>;
    // Fills the positions of the bodies watched now and gives how many there are.
    using Watched = std::function<int(Bodies&)>;

    MissionZone(glm::dvec2 centre, double radius, Watched watched, std::function<void()> entered);

    [[nodiscard]] bool contains(glm::dvec3 p) const;
    [[nodiscard]] glm::dvec2 centre() const { return centre_; }
    [[nodiscard]] double radius() const { return radius_; }

    void _ready() override;
    void _physics_process(double delta) override;

private:
    glm::dvec2 centre_;
    double radius_;
    Watched watched_;
    std::function<void()> entered_;
    bool inside_ = false;
};

}  // namespace game::missions
