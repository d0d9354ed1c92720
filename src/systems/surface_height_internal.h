#pragma once
// What SurfaceHeight's two halves (the main-thread table and queries, the worker contexts and
// global slabs) share. Not for other areas.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/io/json_file.h"

#include "src/systems/cell_grid.h"
#include "src/systems/surface_height.h"
#include "src/systems/water_map.h"

namespace game::surface_detail {

// The global slabs filed in their 32 m grid; replaced whole, read by snapshot.
struct SlabGrid {
    std::vector<GlobalSlab> slabs;
    CellGrid grid{SurfaceHeight::GLOBAL_CELL};
    bool underpasses_added = false;
};

// The global slabs as they stand; on the main thread built or completed first.
[[nodiscard]] std::shared_ptr<const SlabGrid> slabs_for_query();
void clear_slabs();
// The water map held for queries; nullptr before the warm-up found one.
[[nodiscard]] const WaterMap* water();
// The index a worker thread's query reads at xz (its own tile's, or a neighbour's); nullptr
// without a worker context.
[[nodiscard]] const SurfaceTileIndex* worker_index_at(glm::dvec2 xz);
// The prepared tile file of tile key k: the user folder's copy first.
[[nodiscard]] std::filesystem::path prepared_tile_file(glm::ivec2 key);
// Reads and indexes tile k from its prepared file; an empty index at that origin when there is none.
[[nodiscard]] SurfaceTileIndex index_from_file(glm::ivec2 key);
// The tile cache's key of tile k's index: "" (no caching) with the cache off or without a
// prepared tile file.
[[nodiscard]] std::string index_cache_key(glm::ivec2 key);
// An index as a value of the tile cache, and back (nullopt for anything of another shape).
[[nodiscard]] engine::io::Json index_value(const SurfaceTileIndex& index);
[[nodiscard]] std::optional<SurfaceTileIndex> index_of_value(const engine::io::Json& value, glm::dvec2 origin);
// Tile k's index read from the tile cache under `cache_key`; written there.
[[nodiscard]] std::optional<SurfaceTileIndex> cached_index(glm::ivec2 key, const std::string& cache_key);
void store_index(glm::ivec2 key, const std::string& cache_key, const SurfaceTileIndex& index);
// Checks the reference tile, clearing the table when it moved. Main thread.
void check_reference();

}  // namespace game::surface_detail
