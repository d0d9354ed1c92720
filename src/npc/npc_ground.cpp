/*
 * Answers height queries through SurfaceHeight, with REACH_UP as the upward tolerance.
 */
#include "src/npc/npc_ground.h"

#include "src/systems/surface_height.h"

namespace game {

double NpcGround::height_at(glm::vec3 p) { return SurfaceHeight::at_or_below({p.x, p.z}, p.y, REACH_UP); }

}  // namespace game
