#pragma once
// Worker-side building of one tile: from its prepared data to the arrays of its layers and the
// faces of its colliders. Pure computation on the inputs given by value; safe on any thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/map/building_layer.h"
#include "engine/map/dressing_layers.h"
#include "engine/map/map_hooks.h"
#include "engine/map/map_surfaces.h"
#include "engine/physics/physics_types.h"
#include "engine/render/mesh_arrays.h"
#include "engine/scene3d/mesh.h"

namespace engine::map {

// Ground height at a world x/z (metres). Must be safe to call from several threads at once.
using HeightFunction = std::function<double(double x, double z)>;

// Game builders for what lies on the ground: the terrain with its cuts, ground covers and
// roads. Worker threads call them, several at once. Appended triangles face up with
// counter-clockwise fronts, indexed, in tile-local metres.
class GroundShaper {
public:
    virtual ~GroundShaper() = default;
    // The tile square of `size` m, `cells` grid cells a side, over the ground, in the terrain's
    // `colour`; false to leave the tile to the built-in grid (nothing cut out of it).
    virtual bool ground(render::SurfaceArrays& out, float size, int cells, glm::dvec3 origin, glm::vec4 colour) const = 0;
    // A ground cover of `kind`: its outer ring with its holes, `lift` m above the ground.
    virtual void drape(render::SurfaceArrays& out, const std::vector<TileRing>& rings, AreaKind kind,
                       glm::dvec3 origin, float lift, glm::vec4 colour) const = 0;
    // A road's carriageway `lift` m above the ground or its deck, with its kerbs.
    virtual void road(render::SurfaceArrays& out, const TileRoad& road, glm::dvec3 origin, float lift,
                      glm::vec4 colour) const = 0;
    // The material the tiles' layer `layer` ("Roads", "Pedestrians" ...) draws with; null for the
    // map's own plain vertex-coloured one. Asked once, on the main thread, when the map makes its
    // materials.
    [[nodiscard]] virtual std::shared_ptr<Material> material(std::string_view /*layer*/) const { return nullptr; }
};

struct TileMesherSettings {
    int ground_cells = 24;          // ground grid cells along a tile edge
    float road_lift = 0.06f;        // m, roads above the ground they lie on
    float area_lift = static_cast<float>(AREA_LIFT);  // m, parks and squares above the ground
    float default_height = 9.0f;    // m, a building whose height is unknown
    std::shared_ptr<const GroundShaper> shaper;  // the built-in flat builders when null
    std::shared_ptr<const BuildingLayer> buildings;  // plain boxes when null
    std::shared_ptr<const DressingLayers> dressing;  // no dressing when null
};

// One meshed layer of a tile.
struct TileLayer {
    std::string name;                // node name: "Ground", "GrassAreas", "Pedestrians", "Roads", "Water", "Buildings"
    render::SurfaceArrays arrays;    // tile-local metres (origin at the tile's north-west corner)
    SurfaceDigest digest;            // of `arrays`, computed on the worker
};

// One collision shape of a tile, in tile-local metres: the ground's faces, or a building's
// convex hull (its outline at the foot and at the top of its walls).
struct TileCollider {
    std::string name;                                   // "Ground", "Building_<n>"
    std::shared_ptr<const physics::TriangleMesh> mesh;  // faces, usable from both sides; or
    std::vector<glm::vec3> hull;                        // hull points when there is no mesh
};

struct TileBuild {
    int x = 0;
    int y = 0;
    std::shared_ptr<const TileData> data;
    glm::dvec3 origin{0.0};                   // world position of the tile's north-west corner
    std::vector<TileLayer> layers;            // only layers with triangles
    std::vector<TileCollider> colliders;
    std::vector<float> fronts;                // the building layer's lit shop-front records, flat
    TileDressing dressing;                    // what the dressing layers placed
    std::string results_key;
    bool results_held = false;                // the results cache holds them under the key (read back or stored)
    std::string collision_key;                // under which the colliders may be cached, "" for none
    std::vector<std::shared_ptr<void>> hook_results;  // one per hook, in hook order
    int64_t build_usec = 0;                   // time spent on the worker
};

// Meshes every layer and collider of `data` standing at `origin`.
[[nodiscard]] TileBuild mesh_tile(std::shared_ptr<const TileData> data, glm::dvec3 origin,
                                  const HeightFunction& height, const TileMesherSettings& settings = {});

}  // namespace engine::map
