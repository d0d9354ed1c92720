#pragma once
// RidePoint: a point on the road network that ride hailing and missions pass around: where a
// person waits or is set down, with the edge it belongs to and what the player is shown.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

struct RidePoint {
    glm::dvec3 position{0.0};  // a kerb point at ground height, or the nearest sidewalk point
    glm::dvec2 xz{0.0};        // the same point in the ground plane
    int edge = -1;             // road graph edge it belongs to; -1 for none
    double s = 0.0;            // m along that edge
    double face_yaw = 0.0;     // rad, about the vertical, for a person placed there
    std::string label;         // an address, a place name or a street name
    std::string street;        // the name of the edge's street; "" when it has none
    std::string place_id;      // the named place the point stands for; "" otherwise
};

}  // namespace game
