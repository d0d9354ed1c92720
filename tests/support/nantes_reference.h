#pragma once
// Test support: the terrain's world frame on the centre of Nantes for the test's time, for the
// readers that convert longitudes and latitudes and bound them.

#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"

namespace test_support {

class NantesReference {
public:
    NantesReference() { game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213)); }
    ~NantesReference() { game::TerrainManager::clear(); }
    NantesReference(const NantesReference&) = delete;
    NantesReference& operator=(const NantesReference&) = delete;
};

}  // namespace test_support
