#include "src/missions/jeu/mission_zone.h"

#include <glm/geometric.hpp>

namespace game::missions {

MissionZone::MissionZone(glm::dvec2 centre, double radius, Watched watched, std::function<void()> entered)
    : engine::Node3D(NODE_NAME), centre_(centre), radius_(radius), watched_(std::move(watched)), entered_(std::move(entered)) {
    set_position(glm::vec3(static_cast<float>(centre.x), 0.0F, static_cast<float>(centre.y)));
}

bool MissionZone::contains(glm::dvec3 p) const {
    return std::abs(p.y) <= HEIGHT * 0.5 && glm::distance(glm::dvec2(p.x, p.z), centre_) <= radius_;
}

void MissionZone::_ready() { set_physics_process(true); }

void MissionZone::_physics_process(double /*delta*/) {
    Bodies bodies{};
    const int count = watched_ ? watched_(bodies) : 0;
    bool inside = false;
    for (int i = 0; i < count && i < MAX_BODIES; ++i) inside = inside || contains(bodies[static_cast<size_t>(i)]);
    const bool entering = inside && !inside_;
    inside_ = inside;
    // The callback may end the step and with it this zone: nothing of the node is used after it.
    if (entering && entered_) entered_();
}

}  // namespace game::missions
