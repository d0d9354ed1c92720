#pragma once
// What SurfaceHeight's two halves (the main-thread table and queries, the worker contexts and
// global slabs) share. Not for other areas.

#include <memory>
#include <mutex>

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
// Checks the reference tile, clearing the table when it moved. Main thread.
void check_reference();

}  // namespace game::surface_detail
