#pragma once
// SurfaceHeight: at what height can a body stand at a world point? The topmost walkable surface
// at x/z, or the topmost one not above a given height: the base ground, the ground cuts of
// landmarks and underpasses, the road triangles of each map tile (a per-tile index), the sports
// pitches, the bridge decks, and the global slabs (tram platforms, landmark slabs, underpass
// covers).
//
// Static service. The per-tile indexes follow the map window: the map hands each tile's data
// over when it is ready (`prepare`), builds its index on its worker thread (`begin_worker` /
// `end_worker`, each worker seeing its own tile) and hands it back (`adopt`), and releases it
// when the tile leaves (`release`). The main-thread table is touched only on the main thread;
// queries from other threads see their worker context only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/map/tile_data.h"
#include "src/systems/surface_tile_index.h"

namespace engine {
class Object;
class SceneTree;
}  // namespace engine

namespace game {

// A walkable surface belonging to no single tile.
struct GlobalSlab {
    engine::geom::Ring poly;                       // world outline
    engine::geom::Rect2 rect;                      // its bounds
    std::function<double(glm::dvec2)> height;      // m at a world x/z
    bool platform = false;                         // a tram platform: the world collider stands it too
};

class SurfaceHeight {
public:
    static constexpr double CELL = SurfaceTileIndex::CELL;  // m
    static constexpr double ROAD_LIFT = 0.08;       // m, road surfaces above their profile
    static constexpr double ELEVATED = 1.5;         // m above the base ground beyond which a surface may be a bridge's
    static constexpr int MAX_TILES = 96;            // indexes kept in unloaded mode
    static constexpr int MAX_PENDING = 128;         // pending tiles kept in unloaded mode
    static constexpr std::string_view INDEX_LAYER = "index_surface";
    static constexpr int INDEX_VERSION = 2;
    static constexpr int WORKER_KEEP = 9;           // neighbour indexes a worker keeps
    static constexpr double GLOBAL_CELL = 32.0;     // m
    static constexpr int COLLISION_CACHE_VERSION = 16;
    static constexpr std::string_view FLAG_OFF = "--sans-surface";
    static constexpr std::string_view WORKER_LABEL = "SurfaceHeight index";

    // Queries, any thread.
    // m, the topmost walkable surface at world x/z.
    [[nodiscard]] static double at(double x, double z);
    [[nodiscard]] static double at(glm::dvec2 xz) { return at(xz.x, xz.y); }
    // m, the topmost walkable surface not higher than y + step.
    [[nodiscard]] static double at_or_below(glm::dvec2 xz, double y, double step = 0.5);
    // m, the ground the map stands everything on, without any surface.
    [[nodiscard]] static double base_height(glm::dvec2 xz);

    // The main-thread table.
    [[nodiscard]] static bool is_loaded(glm::dvec2 xz);
    // Runs `fn` at the end of the frame once the tile under xz is loaded (now, when it is); skipped
    // when `target` is gone by then.
    static void when_loaded(engine::SceneTree& tree, glm::dvec2 xz, const engine::Object* target, std::function<void()> fn);
    static void prepare(std::shared_ptr<const engine::map::TileData> data, glm::dvec2 origin, bool from_twm = false);
    static void release(glm::dvec2 origin);
    // Drops every index, pending tile and the global slabs (rebuilt on the next use).
    static void clear();
    // Unloaded mode (the default): any tile is indexed on demand from its prepared file; the map
    // window set-up turns it off for a normal run.
    static void set_index_unloaded(bool unloaded);
    [[nodiscard]] static bool index_unloaded();
    [[nodiscard]] static glm::ivec2 tile_key(glm::dvec2 xz);
    [[nodiscard]] static glm::dvec2 tile_origin(glm::ivec2 key);
    [[nodiscard]] static SurfaceTileIndex build_index(const engine::map::TileData& data, glm::dvec2 origin);
    // Waits for every background build and forgets them.
    static void finish_async();
    // Whether "--sans-surface" turned the service off (read once).
    [[nodiscard]] static bool disabled();

    // The map's hooks.
    static void warm_up(const engine::SceneTree* tree);
    static void begin_worker(const engine::map::TileData& data, glm::dvec2 origin);
    [[nodiscard]] static std::shared_ptr<const SurfaceTileIndex> end_worker();
    static void adopt(glm::dvec2 origin, std::shared_ptr<const SurfaceTileIndex> index);
    // Tile-local triangle points (three a triangle) the tile's static colliders add.
    [[nodiscard]] static std::vector<glm::vec3> collision_faces(const engine::map::TileData& data, glm::dvec2 origin);
    [[nodiscard]] static std::string collision_cache_key(int x, int y);

    // The global slabs, as filed.
    [[nodiscard]] static std::vector<GlobalSlab> tram_platforms();
    [[nodiscard]] static std::vector<GlobalSlab> landmark_slabs();
    [[nodiscard]] static std::vector<GlobalSlab> underpass_slabs();

    // The index a main-thread query reads at xz, nullptr when none (tests).
    [[nodiscard]] static std::shared_ptr<const SurfaceTileIndex> index_at(glm::dvec2 xz);
};

}  // namespace game
