#include "src/systems/surface_height.h"

#include "src/systems/terrain_manager.h"

namespace game {

double SurfaceHeight::at(double x, double z) { return TerrainManager::get_height_at(glm::dvec3(x, 0.0, z)); }

}  // namespace game
