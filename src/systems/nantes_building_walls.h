#pragma once
// NantesBuildingWalls: the vertical parts of a building: façade walls from the foundation to the
// eaves, with the building's shop fronts on their edges and cut around the passages through the
// ground floor, the side walls of those passages, and square posts.
//
// Footprints are (x, z) polygons in the tile's frame, the first point not repeated; edge i runs
// from point i to point i + 1 (the last back to point 0). Walls face out of the building
// whichever way the footprint winds. Builders append to a BuildingArrays record (all six arrays;
// see nantes_building_arrays.h for what each holds) and keep no state: safe on any thread, each
// with its own records.

#include <map>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/geom/polygon2d.h"
#include "src/systems/building_tags.h"
#include "src/systems/nantes_building_arrays.h"
#include "src/systems/nantes_building_roofs.h"
#include "src/systems/nantes_buildings.h"

namespace game {

// A shop front on a façade edge: m along the edge from its start point, and the shop code.
struct ShopRange {
    double from = 0.0;
    double to = 0.0;
    int kind = BuildingTags::SHOP_NONE;
};
// The shop fronts of one building by edge index, in the caller's polygon order.
using EdgeShops = std::map<int, ShopRange>;
// The shop fronts of a tile's buildings by building index (position in the caller's list).
using ShopAssignment = std::map<int, EdgeShops>;

// A passage region through a building's ground floor, in the footprint's frame, and the world
// height of its ceiling.
struct WallOpening {
    engine::geom::Ring poly;
    double ceil = 0.0;
};

// facade_custom(TUFFEAU, 4.2, 2.9): old-town floors, no shop front.
inline constexpr glm::vec4 DEFAULT_FACADE_CUSTOM{0.0F, 4229.0F, 1.0F, -1.0F};

struct WallOptions;
struct OpeningSideLook;
struct PostSettings;

class NantesBuildingWalls {
public:
    static constexpr double FOUNDATION = 0.6;        // m, walls reach this far below the base
    static constexpr double SHOP_HALF_WIDTH = 3.2;   // m, half a shop front (an office's is half that)
    static constexpr double SHOP_REACH = 6.0;        // m, farthest façade a shop point attaches to
    static constexpr double SHOP_CELL = 25.0;        // m, cells of the shop assignment's grid
    static constexpr double ON_EDGE = 0.02;          // m, an opening corner this close to an edge cuts it
    static constexpr double MIN_EDGE = 0.05;         // m, shorter edges get no wall
    static constexpr double MIN_PIECE = 0.01;        // m, shorter pieces of a cut edge get no wall
    static constexpr double PROBE = 0.04;            // m into the building where a piece tests the openings
    static constexpr double POST_SIZE = 0.3;         // m, side of a square post
    static constexpr double POST_INSET = 0.35;       // m, posts stand on the outline inset by this
    static constexpr double POST_SPACING = 8.0;      // m, largest gap between posts along an edge

    // Attaches each shop point (in the polygons' frame) to the nearest façade edge within
    // SHOP_REACH, or to the nearest edge of the footprint that holds it, as a front of ± 3.2 m
    // (± 1.6 m for offices) about its foot, clipped to the edge. Shops that reach no façade drop.
    [[nodiscard]] static ShopAssignment assign_shops(std::span<const engine::geom::Ring> polygons,
                                                     std::span<const BuildingTags::Shop> shops);
    // Merges a front into the map: an edge keeps the hull of its fronts and its first shop code,
    // but a vacant front takes the code of a later shop that is not vacant.
    static void add_shop_range(ShopAssignment& result, int building, int edge, double u0, double u1, int kind);
    // The index of the longest edge (the first of equal ones); 0 for an empty polygon.
    [[nodiscard]] static int longest_edge(std::span<const glm::dvec2> polygon);

    // The façade walls of a footprint from base − foundation up to base + height.
    static void add_walls(BuildingArrays& out, std::span<const glm::dvec2> polygon, double base, double height,
                          glm::vec4 color, const WallOptions& options);
    static void add_walls(BuildingArrays& out, std::span<const glm::dvec2> polygon, double base, double height,
                          glm::vec4 color);
    // The sorted fractions along the edge a–b where openings begin or end, 0 and 1 included,
    // duplicates kept.
    [[nodiscard]] static std::vector<double> edge_cuts(glm::dvec2 a, glm::dvec2 b, std::span<const WallOpening> openings);
    // The inner side walls of each opening, from base − foundation up to its ceiling, into `out`,
    // and its ceiling into `ceiling_out`. Edges on the façade (the passage's mouth), edges with the
    // outside beyond them and edges shared with an opening at least as high get no side wall.
    static void add_opening_sides(BuildingArrays& out, BuildingArrays& ceiling_out, std::span<const glm::dvec2> polygon,
                                  double base, std::span<const WallOpening> openings, const OpeningSideLook& look);

    // Where posts stand: along the outline inset by POST_INSET (the outline itself when the inset
    // fails), one at each corner and no gap over POST_SPACING.
    [[nodiscard]] static std::vector<glm::dvec2> post_positions(std::span<const glm::dvec2> polygon);
    // A square post of POST_SIZE at each position: four plain sides, no cap. The positions built.
    static std::vector<glm::dvec2> add_posts(BuildingArrays& out, std::span<const glm::dvec2> polygon,
                                             const PostSettings& settings);

private:
    // One wall piece of the edge from `start` along the unit direction `dir`, between distances
    // u0 and u1 and heights y0 and y1, facing `normal`.
    struct WallPiece {
        glm::dvec2 start;
        glm::dvec2 dir;
        glm::vec3 normal;
        glm::vec2 uv2;
        glm::vec4 color;
        glm::vec4 custom;
        double base = 0.0;
    };
    static void _wall(BuildingArrays& out, const WallPiece& piece, double u0, double u1, double y0, double y1);
    // Two triangles (corners 0, 2, 1 and 0, 3, 2) with all six arrays.
    static void _quad(BuildingArrays& out, const glm::vec3 (&corners)[4], const glm::vec2 (&uvs)[4], const WallPiece& piece);
};

struct WallOptions {
    glm::vec4 custom = DEFAULT_FACADE_CUSTOM;  // the four façade values of every wall vertex
    const EdgeShops* shops = nullptr;          // the building's own shop fronts, or none
    std::span<const WallOpening> openings;     // passages cutting the ground floor
    double foundation = NantesBuildingWalls::FOUNDATION;  // m the walls reach below the base
    bool plain = false;                        // a wall without façade (posts): second UV x = 1
};

struct OpeningSideLook {
    glm::vec4 color{1.0F};                         // the side walls' colour
    glm::vec4 custom = DEFAULT_FACADE_CUSTOM;      // the side walls' façade values
    glm::vec4 ceiling_color = NantesBuildings::roof_code_colour(NantesBuildings::Roof::FLAT);
    double foundation = NantesBuildingWalls::FOUNDATION;  // m the side walls reach below the base
};

struct PostSettings {
    double bottom = 0.0;  // m, world height of the posts' foot
    double top = 0.0;     // m, world height of the posts' head
    double base = 0.0;    // m, the building's base (UVs measure from it)
    glm::vec4 color{1.0F};
    glm::vec4 custom = DEFAULT_FACADE_CUSTOM;
};

}  // namespace game
