#pragma once
// What the game plugs into the map streaming component. Every operation does nothing by
// default; the comment of each says on which thread the component calls it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/io/json_file.h"
#include "engine/map/tile_data.h"

namespace engine::map {

class TileNode;

struct TileRect;

// The far ring, the map's child "Lointain": simplified tiles kept beyond the window. The map tells it, on the
// main thread, each time the window is set or moves.
class FarRingHook {
public:
    virtual ~FarRingHook() = default;
    virtual void window_changed(const TileRect& window, int ring_size) = 0;
};

// The time budget that the map's per-frame standing of built tiles draws from (main thread).
// Without one the map stands a fixed number of tiles per frame.
class TileApplyBudget {
public:
    virtual ~TileApplyBudget() = default;
    // Whether one more tile may stand in the tree this frame, after `applied` tiles that took
    // `used_usec` microseconds so far in this frame.
    virtual bool may_apply(int applied, int64_t used_usec) = 0;
    // Books the time one tile took to stand.
    virtual void spent(int64_t usec) = 0;
};

// The nodes of a built tile still to go under it, in order; `i` is the next one.
struct TileNodesToAdd {
    std::vector<std::unique_ptr<Node>> nodes;
    size_t i = 0;
};

// Puts a built tile's layer nodes under the tile (main thread): a few at a time in the
// per-frame standing, so that a tile of many nodes stands over several frames, and all of them
// in the builds made at once. A tile counts as loaded once all of them stand. Without one the
// map adds a tile's nodes all at once.
class TileLayerApply {
public:
    virtual ~TileLayerApply() = default;
    // Adds some of the nodes left (at least one when any is left) under `tile`; gives whether
    // nodes remain.
    virtual bool add_some(Node& tile, TileNodesToAdd& nodes) = 0;
    // Adds every node left under `tile`.
    virtual void add_all(Node& tile, TileNodesToAdd& nodes) = 0;
};

// Where the map keeps the computed results of its tiles between runs (worker threads, several
// at once). The values are those of tile_results_codec.h.
class TileResultsCache {
public:
    virtual ~TileResultsCache() = default;
    // The results stored for tile (x, y) under `key`, or nullopt.
    virtual std::optional<io::Json> fetch(int x, int y, const std::string& key) = 0;
    virtual void store(int x, int y, const std::string& key, io::Json value) = 0;
    // Whether results stored under `key` can be read back now (false when unknown).
    virtual bool holds(int /*x*/, int /*y*/, const std::string& /*key*/) { return false; }
};

class MapTileHooks {
public:
    virtual ~MapTileHooks() = default;

    // Main thread, once, before the first tile is asked of the workers.
    virtual void warm_up() {}
    // Worker thread, before the tile's layers are meshed. `origin` is the tile's world corner.
    virtual void begin_worker(const TileData& /*data*/, glm::dvec3 /*origin*/) {}
    // Worker thread, after the layers: whatever this returns is handed to `tile_ready`.
    virtual std::shared_ptr<void> end_worker(const TileData& /*data*/, glm::dvec3 /*origin*/) { return nullptr; }
    // Worker thread: the key under which the tile's computed results are cached ("" for none);
    // `tile_file` is the prepared tile file the data was read from.
    virtual std::string results_key(const TileData& /*data*/, const std::filesystem::path& /*tile_file*/) { return {}; }
    // Worker thread: extra static collision triangles of the tile (tile-local, three points each).
    virtual std::vector<glm::vec3> collision_faces(const TileData& /*data*/, glm::dvec3 /*origin*/) { return {}; }
    // Worker thread: the key under which the tile's collision data may be cached ("" for none).
    virtual std::string collision_cache_key(int /*x*/, int /*y*/) { return {}; }
    // Main thread, before the tile node is built from the worker's meshes.
    virtual void prepare(const std::shared_ptr<const TileData>& /*data*/, glm::dvec3 /*origin*/) {}
    // Main thread, once the tile node stands in the tree with its layers.
    virtual void tile_ready(TileNode& /*tile*/, const std::shared_ptr<void>& /*worker_result*/) {}
    // Main thread, just before a tile leaves the tree.
    virtual void release(TileNode& /*tile*/) {}
    // Main thread, when every tile of the window is built (each time the window fills up).
    virtual void all_tiles_built() {}
};

}  // namespace engine::map
