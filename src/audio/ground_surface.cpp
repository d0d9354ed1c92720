/*
 * Answers asphalt for every point, ignoring both the tree and position.
 */
#include "src/audio/ground_surface.h"

namespace game {

std::string_view GroundSurface::at(const engine::SceneTree&, glm::vec3) { return ASPHALT; }

}  // namespace game
