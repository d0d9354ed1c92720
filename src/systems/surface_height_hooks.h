#pragma once
// The walkable surface index's side of the map: each tile's index is built on the worker that
// builds the tile and adopted on the main thread when the tile stands; tiles leaving the window
// take theirs along.

#include "engine/core/object.h"
#include "engine/map/map_hooks.h"

namespace engine {
class Node;
}

namespace game {

class SurfaceHeightHooks : public engine::map::MapTileHooks {
public:
    // `map` is the map node that holds these hooks (it owns them, so it outlives them); its tree
    // gives the water service at warm-up.
    explicit SurfaceHeightHooks(const engine::Node* map) : map_(map) {}

    void warm_up() override;
    void begin_worker(const engine::map::TileData& data, glm::dvec3 origin) override;
    std::shared_ptr<void> end_worker(const engine::map::TileData& data, glm::dvec3 origin) override;
    std::vector<glm::vec3> collision_faces(const engine::map::TileData& data, glm::dvec3 origin) override;
    std::string collision_cache_key(int x, int y) override;
    void prepare(const std::shared_ptr<const engine::map::TileData>& data, glm::dvec3 origin) override;
    void tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) override;
    void release(engine::map::TileNode& tile) override;

private:
    const engine::Node* map_ = nullptr;
};

}  // namespace game
