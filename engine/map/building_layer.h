#pragma once
// The building layer's boundary with the game. While a tile builds on the workers, the map hands
// the game every building footprint of the tile (docs/building_layer.md) and takes back the
// meshes of the tile's buildings and its lit shop-front records. Without a game layer the map
// extrudes each footprint as a plain box (`add_box_building`), which a game layer may also use.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/map/tile_data.h"

namespace engine {
class Material;
}

namespace engine::map {

// A footprint's kind code is its tile building kind (BuildingKind, docs/tile_format.md). The
// building rules read three of them.
inline constexpr int FOOTPRINT_HOUSE = static_cast<int>(BuildingKind::house);
inline constexpr int FOOTPRINT_MODERN = static_cast<int>(BuildingKind::commercial);  // modern from five levels
inline constexpr int FOOTPRINT_INDUSTRIAL = static_cast<int>(BuildingKind::industrial);

inline constexpr float LEVEL_HEIGHT = 3.0F;          // m per storey where a level count is turned into a height
inline constexpr float PASSAGE_CEILING = 3.5F;       // m above the ground, a passage of no given height

// One footprint as the map hands it over. Points are tile-local metres (x east, z south);
// heights are world heights in metres.
struct BuildingFootprint {
    const TileBuilding* source = nullptr;     // the tile's record
    std::span<const glm::dvec2> outline;      // outer ring, first point not repeated (clockwise: negative shoelace area)
    std::span<const std::vector<glm::dvec2>> courtyards;  // inner rings
    int kind = 0;                             // the tile's building kind code
    int levels = 1;                           // storeys above ground, at least 1
    double variation = 0.0;                   // stable per building, in [0, 1)
    float ground = 0.0F;                      // lowest ground height under the outline
    float base = 0.0F;                        // foot of the walls (above the ground for a raised part)
    float top = 0.0F;                         // top of the walls

    // The world height of a passage's ceiling from its entry's "mh" (m above the ground) or "ml"
    // (levels), one storey-high passage without either; kept between the foot and the top of
    // the walls.
    [[nodiscard]] float passage_ceiling(std::optional<double> min_height, std::optional<int> min_level) const;
};

// The mesh-arrays record of buildings: six parallel arrays, one entry per vertex, "custom" four
// reals per vertex. Walls fill all six; roofs and ceilings leave "uv2s" and "custom" empty.
// Points are tile-local (x, world height, z); triangles are wound clockwise seen from the side
// their normal points to.
struct BuildingArrays {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec2> uv2s;
    std::vector<glm::vec4> colors;
    std::vector<float> custom;

    [[nodiscard]] bool empty() const { return vertices.empty(); }
};

// What the game gives back for a tile's buildings.
struct BuildingLayerResult {
    BuildingArrays walls;        // façade walls, passage sides, posts
    BuildingArrays roofs;        // roofs and passage ceilings
    std::vector<float> fronts;   // the tile's lit shop-front records, flat
    // The footprints the layer left out (their source ids): the map makes them no collider
    // either, so nothing solid stands where nothing is drawn.
    std::vector<uint64_t> left_out;
};

// The game's building layer (worker threads, several tiles at once).
class BuildingLayer {
public:
    virtual ~BuildingLayer() = default;
    // Appends the meshes of the tile's footprints (in the tile's building order) and the tile's
    // front records to `out`. `origin` is the tile's world corner.
    virtual void build(BuildingLayerResult& out, std::span<const BuildingFootprint> footprints,
                       glm::dvec3 origin) const = 0;
    // The material the tiles' "Buildings" surfaces draw with; null for the map's own plain
    // vertex-coloured one. Asked once, on the main thread, when the map makes its materials.
    [[nodiscard]] virtual std::shared_ptr<Material> material() const { return nullptr; }
};

// The plain box of a footprint: walls from its base to its top, a flat roof, in `colour` (the
// roof a shade darker). The walls' uvs are (metres along the edge, metres above the base), their
// second uvs (edge length, wall height).
void add_box_building(BuildingLayerResult& out, const BuildingFootprint& footprint, glm::vec4 colour);
// The map's own colour of a building: a tint of its kind, varied per building.
[[nodiscard]] glm::vec4 building_colour(const TileBuilding& building);
// The stable variation value of a building id, in [0, 1).
[[nodiscard]] double building_variation(std::uint64_t id);

}  // namespace engine::map
