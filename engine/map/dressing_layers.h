#pragma once
// The street dressing layers the map builds with each tile, beside its buildings: furniture,
// lamps, pitches and skateparks, trees, the surfaces of roads, sidewalks and paths, and grass.
// The game fills them; every operation does nothing by default (docs/building_layer.md).

#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/map/tile_data.h"

namespace engine::map {

class TileNode;

// The children of a tile node that hold its dressing: "Trees" (instanced nodes named with
// "_imposteur", "_loin_" or "_ombre_") and "StreetFurniture" (instanced nodes named after the
// furniture id followed by NEAR_SUFFIX or FAR_SUFFIX).
inline constexpr const char* TREES_NODE = "Trees";
inline constexpr const char* FURNITURE_NODE = "StreetFurniture";
inline constexpr const char* NEAR_SUFFIX = "_lod0";
inline constexpr const char* FAR_SUFFIX = "_lod1";

// One instanced group a layer places: the instances of one model mesh under the tile's child
// `parent`, in a node named `name`. Transforms are tile-local.
struct DressingGroup {
    std::string parent;                 // TREES_NODE, FURNITURE_NODE ...
    std::string name;                   // "bench_steel_bars_lod0" ...
    std::vector<glm::mat4> transforms;
    std::vector<glm::vec4> custom;      // one per instance, or empty
};

// What the worker-side layers give for one tile, in the order they ran.
struct TileDressing {
    std::vector<DressingGroup> groups;
    // The surface class of each of the tile's roads, in the tile's road order (empty: none given).
    std::vector<std::uint8_t> road_surfaces;

    [[nodiscard]] bool empty() const { return groups.empty() && road_surfaces.empty(); }
};

class DressingLayers {
public:
    virtual ~DressingLayers() = default;

    // Worker thread, several tiles at once, in this order, after the buildings; `origin` is the
    // tile's world corner.
    // Street furniture from the tile's items, placed clear of roads, tracks and buildings.
    virtual void furniture(TileDressing& /*out*/, const TileData& /*data*/, glm::dvec3 /*origin*/) const {}
    // Street lamps along the lit roads.
    virtual void lamps(TileDressing& /*out*/, const TileData& /*data*/, glm::dvec3 /*origin*/) const {}
    // Sports pitches and skatepark modules.
    virtual void pitches(TileDressing& /*out*/, const TileData& /*data*/, glm::dvec3 /*origin*/) const {}
    // Trees, their far versions and shadow proxies.
    virtual void trees(TileDressing& /*out*/, const TileData& /*data*/, glm::dvec3 /*origin*/) const {}
    // The surface classes of roads, sidewalks and paths.
    virtual void surfaces(TileDressing& /*out*/, const TileData& /*data*/, glm::dvec3 /*origin*/) const {}

    // Main thread, once the tile stands with its layers: the grass layers register there.
    virtual void grass(TileNode& /*tile*/) const {}
};

// Runs the worker-side layers in their order.
void dress_tile(const DressingLayers& layers, TileDressing& out, const TileData& data, glm::dvec3 origin);

}  // namespace engine::map
