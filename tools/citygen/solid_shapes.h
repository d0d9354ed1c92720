#pragma once
// Low-poly solids for the generator's small models (street furniture, lamps, trees, boats),
// added face by face to a coloured part, y up.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "tools/citygen/model_mesh.h"

namespace citygen {

// An upright frustum of `sides` facets from radius r0 at `base` to r1 at `height` above it,
// closed at both ends (a cone when r1 is 0).
void frustum(Part& part, glm::vec3 base, float r0, float r1, float height, int sides, glm::vec4 colour);
// A frustum from `a` to `b` along any axis.
void strut(Part& part, glm::vec3 a, glm::vec3 b, float r0, float r1, int sides, glm::vec4 colour);
// A faceted ellipsoid of radii (rx, ry, rz) about `centre`: `rings` bands of `sides` facets.
void blob(Part& part, glm::vec3 centre, glm::vec3 radii, int rings, int sides, glm::vec4 colour);
// A flat card from `a` to `b` (its bottom edge), `height` high, facing both ways.
void card(Part& part, glm::vec3 a, glm::vec3 b, float height, glm::vec4 colour);

}  // namespace citygen
