#pragma once
// NantesBuildingRoofs: the horizontal and sloping parts of a building: flat roofs, passage
// ceilings, mansards, and the inset outline a mansard's top and a row of posts stand on.
//
// Polygons are (x, z) points in the tile's frame, the first point not repeated; a polygon is
// clockwise when its signed area ½ Σ (xᵢ·zᵢ₊₁ − xᵢ₊₁·zᵢ) is negative. Builders append roof
// triangles to a BuildingArrays record ("vertices", "normals", "uvs" = (x, z), "colors" with the
// roof code in alpha) and keep no state: safe on any thread, each with its own records.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/geom/polygon2d.h"
#include "src/systems/nantes_building_arrays.h"
#include "src/systems/nantes_buildings.h"

namespace game {

struct MansardSettings;

class NantesBuildingRoofs {
public:
    static constexpr double MANSARD_INSET = 2.0;   // m, horizontal inset of a mansard's top
    static constexpr double MANSARD_HEIGHT = 3.0;  // m, rise of a mansard
    static constexpr double MIN_BISECTOR = 0.1;    // an inset corner whose two normals nearly cancel fails
    static constexpr double MIN_COSINE = 0.35;     // an inset corner sharper than this fails
    static constexpr double MIN_INSET_AREA = 0.15; // share of the polygon's area an inset must keep

    // Whether the polygon winds clockwise (negative signed area); false under three points.
    [[nodiscard]] static bool is_clockwise(std::span<const glm::dvec2> polygon);

    // A downward-facing polygon at height y (a passage ceiling seen from below).
    static void add_ceiling(BuildingArrays& out, std::span<const glm::dvec2> polygon, double y,
                            glm::vec4 color = NantesBuildings::roof_code_colour(NantesBuildings::Roof::FLAT));
    // An upward-facing polygon at height z.
    static void add_flat_roof(BuildingArrays& out, std::span<const glm::dvec2> polygon, double z,
                              glm::vec4 color = NantesBuildings::roof_code_colour(NantesBuildings::Roof::FLAT));
    // A mansard from the eaves at height z: sloping pans up to the outline inset by
    // MANSARD_INSET into `out`, its flat top into `flat_out`. When the inset cannot be made, a
    // flat roof of the whole polygon at z goes into `flat_out` instead and the result is false.
    static bool add_mansard(BuildingArrays& out, BuildingArrays& flat_out, std::span<const glm::dvec2> polygon,
                            double z, const MansardSettings& settings);
    static bool add_mansard(BuildingArrays& out, BuildingArrays& flat_out, std::span<const glm::dvec2> polygon,
                            double z);
    // The polygon with every corner moved `distance` m inward along its bisector, one point per
    // corner; empty when a corner is too sharp, an edge has no length, or the result turns,
    // crosses itself, cannot be filled or keeps less than MIN_INSET_AREA of the area.
    [[nodiscard]] static engine::geom::Ring inset_polygon(std::span<const glm::dvec2> polygon, double distance);

    // Triangles filling a simple polygon, as indices into it; none for a polygon that crosses
    // itself or has no area. Consecutive repeated points are passed over.
    [[nodiscard]] static std::vector<uint32_t> fill_triangles(std::span<const glm::dvec2> polygon);

private:
    // One roof triangle turned so that its normal points up (`_tri_up`) or down (`_tri_down`),
    // wound clockwise seen from that side, with the UVs (x, z) and the colour.
    static void _tri_up(BuildingArrays& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::vec4 color);
    static void _tri_down(BuildingArrays& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::vec4 color);
    static void _tri(BuildingArrays& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::vec4 color, bool up);
    static void _horizontal(BuildingArrays& out, std::span<const glm::dvec2> polygon, double y, glm::vec4 color,
                            bool up);
};

struct MansardSettings {
    double roof_height = NantesBuildingRoofs::MANSARD_HEIGHT;  // m, rise from the eaves to the top outline
    glm::vec4 pans = NantesBuildings::roof_code_colour(NantesBuildings::Roof::SLATE);  // the sloping pans
    glm::vec4 flat = NantesBuildings::roof_code_colour(NantesBuildings::Roof::ZINC);   // the top, or the fallback roof
};

}  // namespace game
