#pragma once
// Empty map tiles around the world origin handed to the walkable-surface index, as the map
// hands its tiles over: the surface is the flat base ground (height 0 without a terrain) and
// counts as loaded there. Undone on destruction.

#include <initializer_list>
#include <memory>

#include <glm/vec2.hpp>

#include "engine/jobs/main_thread.h"
#include "engine/map/tile_data.h"
#include "src/systems/surface_height.h"

namespace test_support {

class FlatSurfaceTiles {
public:
    // The tiles holding the corners of the square of half side `half` (m) around the origin.
    explicit FlatSurfaceTiles(double half = 150.0) {
        engine::jobs::claim_main_thread_if_unset();  // the table answers the main thread only
        game::SurfaceHeight::clear();
        game::SurfaceHeight::set_index_unloaded(false);
        for (const glm::dvec2 p : {glm::dvec2(-half, -half), glm::dvec2(half, -half), glm::dvec2(-half, half), glm::dvec2(half, half)}) {
            stand(game::SurfaceHeight::tile_key(p));
        }
    }
    ~FlatSurfaceTiles() {
        game::SurfaceHeight::clear();
        game::SurfaceHeight::set_index_unloaded(true);
    }
    FlatSurfaceTiles(const FlatSurfaceTiles&) = delete;
    FlatSurfaceTiles& operator=(const FlatSurfaceTiles&) = delete;

private:
    static void stand(glm::ivec2 k) {
        if (game::SurfaceHeight::is_loaded(game::SurfaceHeight::tile_origin(k) + glm::dvec2(1.0))) return;
        auto data = std::make_shared<engine::map::TileData>();
        data->x = k.x;
        data->y = k.y;
        const glm::dvec2 corner = game::SurfaceHeight::tile_origin(k);
        data->tile_size = static_cast<float>(game::SurfaceHeight::tile_origin(k + glm::ivec2(1, 0)).x - corner.x);
        game::SurfaceHeight::prepare(data, corner, true);
        game::SurfaceHeight::begin_worker(*data, corner);
        game::SurfaceHeight::adopt(corner, game::SurfaceHeight::end_worker());
    }
};

}  // namespace test_support
