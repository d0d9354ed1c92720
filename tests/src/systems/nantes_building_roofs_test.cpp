/*
 * Checks roof geometry from the raw triangle arrays, mostly as it would be seen from above.
 * look_at walks a record three vertices at a time, checks winding, normals and UVs on the way and
 * returns the covered area, so the tests themselves compare just totals, heights and colours.
 * Outlines are also given in both windings, since neither the inset nor the flat roofs may depend
 * on the direction. The last test turns such records into render surfaces, where the winding flips
 * and a channel that some vertices lack is left out.
 */
#include "src/systems/nantes_building_roofs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/scene3d/mesh.h"
#include "src/systems/lidar_roofs.h"
#include "src/systems/nantes_building_walls.h"

namespace game {
namespace {

using Ring = engine::geom::Ring;

Ring rect(double x0, double z0, double x1, double z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }
// The reversed ring starts at the former last point, so when an input is reversed the expected
// ring has to be reversed too before same_ring can match them.
Ring reversed(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}
// An L: 12 m square less its 6 m north-east quarter; one reflex corner at (6, 6).
const Ring L_SHAPE = {{0, 0}, {12, 0}, {12, 6}, {6, 6}, {6, 12}, {0, 12}};

// What a roof record shows from above: the area its triangles cover seen from above, and
// whether each faces the way asked, wound clockwise seen from that side, with UVs (x, z).
struct RoofLook {
    double area = 0.0;
    std::size_t triangles = 0;
};

// The edges are crossed in swapped order, p2 before p1, so the result points towards a viewer who
// sees the triangle clockwise. For (0,0,0), (1,0,0), (0,0,1) it is (0, 1, 0): the triangle faces
// up, and half of y gives its 0.5 m² seen from above. A sloping triangle counts with its projected
// area, not its true one.
RoofLook look_at(const BuildingArrays& a, bool up) {
    EXPECT_EQ(a.normals.size(), a.vertices.size());
    EXPECT_EQ(a.uvs.size(), a.vertices.size());
    EXPECT_EQ(a.colors.size(), a.vertices.size());
    EXPECT_TRUE(a.uv2s.empty());
    EXPECT_TRUE(a.custom.empty());
    RoofLook out;
    // An empty record runs no round and returns an area of 0, which the "nothing drawn" cases rely
    // on.
    for (std::size_t i = 0; i + 3 <= a.vertices.size(); i += 3) {
        const glm::dvec3 p0 = a.vertices[i], p1 = a.vertices[i + 1], p2 = a.vertices[i + 2];
        const glm::dvec3 face = glm::cross(p2 - p0, p1 - p0);
        out.area += std::abs(face.y) * 0.5;
        ++out.triangles;
        EXPECT_EQ(face.y > 0.0, up) << "triangle " << i / 3;
        // All three vertices must carry the normal of their own triangle, so shading is flat. A
        // triangle without area fails here, because its normal can't be normalised.
        for (std::size_t k = i; k < i + 3; ++k) {
            EXPECT_EQ(a.normals[k].y > 0.0F, up);
            EXPECT_NEAR(glm::dot(glm::dvec3(a.normals[k]), glm::normalize(face)), 1.0, 1e-5);
            EXPECT_EQ(a.uvs[k], glm::vec2(a.vertices[k].x, a.vertices[k].z));
        }
    }
    return out;
}

// Compares point by point from index 0: an inset must keep the outline's corner order and starting
// corner, not just its shape.
bool same_ring(const Ring& got, const Ring& expected, double tolerance = 1e-9) {
    if (got.size() != expected.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (glm::length(got[i] - expected[i]) > tolerance) return false;
    }
    return true;
}

TEST(NantesBuildingRoofs, InsetMovesEachCornerAlongItsBisector) {
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        const auto wind = [clockwise](const Ring& r) { return clockwise ? reversed(r) : r; };
        EXPECT_TRUE(same_ring(NantesBuildingRoofs::inset_polygon(wind(rect(0, 0, 10, 10)), 1.0), wind(rect(1, 1, 9, 9))));
        // The reflex corner moves out of the L's notch, the others in.
        EXPECT_TRUE(same_ring(NantesBuildingRoofs::inset_polygon(wind(L_SHAPE), 1.0),
                              wind(Ring{{1, 1}, {11, 1}, {11, 5}, {5, 5}, {5, 11}, {1, 11}})));
    }
    struct Case {
        const char* name;
        Ring polygon;
        double distance;
    };
    // A refusal is an empty ring. The first case would leave 3 − 2 × 2 = −1 m of width; the second
    // leaves 6 × 0.4 = 2.4 m² of 44. The spike's angle comes from 7.28 / 20 = 0.364, the tangent
    // of 20°. The bow tie's two halves cancel to a signed area of 0.
    const std::vector<Case> refused = {
        {"3 m wide for 2 m", rect(0, 0, 3, 10), 2.0},
        {"keeps 5 % of its area", rect(0, 0, 10, 4.4), 2.0},
        {"a repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 1.0},
        {"a 20° spike", {{0, 0}, {20, 0}, {20, 7.28}}, 0.5},
        {"an edge doubling back", {{0, 0}, {10, 0}, {10, 10}, {10, 5}, {0, 10}}, 0.5},
        {"a bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0.5},
        {"two points", {{0, 0}, {10, 0}}, 0.5},
    };
    for (const Case& c : refused) EXPECT_TRUE(NantesBuildingRoofs::inset_polygon(c.polygon, c.distance).empty()) << c.name;
    // 10 by 4.9 keeps 6 × 0.9 = 5.4 m², 11 %: still refused; 10 by 6 keeps 6 × 2, 20 %.
    EXPECT_TRUE(NantesBuildingRoofs::inset_polygon(rect(0, 0, 10, 4.9), 2.0).empty());
    // With the case above, this brackets the share of area an inset must keep: more than 11 %, at
    // most 20 %.
    EXPECT_EQ(NantesBuildingRoofs::inset_polygon(rect(0, 0, 10, 6), 2.0).size(), 4U);
}

TEST(NantesBuildingRoofs, FlatRoofsAndCeilingsCoverThePolygon) {
    struct Case {
        const char* name;
        Ring polygon;
        double area;  // 0: nothing drawn
    };
    // The L is 144 − 36 = 108 m². Repeated points, even a last one equal to the first, and corners
    // on a straight line are tolerated, unlike in inset_polygon, which refuses a repeated point.
    // The pinched ring passes (5, 5) twice and has a signed area of 50 m², yet draws nothing:
    // touching itself is enough to rule an outline out.
    const std::vector<Case> cases = {
        {"square", rect(0, 0, 10, 10), 100},
        {"clockwise square", reversed(rect(0, 0, 10, 10)), 100},
        {"L", L_SHAPE, 108},
        {"clockwise L", reversed(L_SHAPE), 108},
        {"repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 100},
        {"collinear corner", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0},
        {"pinched", {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}}, 0},
        {"no area", {{0, 0}, {5, 0}, {10, 0}}, 0},
        {"two points", {{0, 0}, {5, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildingArrays roof, ceiling;
        NantesBuildingRoofs::add_flat_roof(roof, c.polygon, 20.0);
        NantesBuildingRoofs::add_ceiling(ceiling, c.polygon, 4.0);
        // The same polygon must face up as a roof and down as a ceiling, whichever way it winds.
        const RoofLook up = look_at(roof, true), down = look_at(ceiling, false);
        EXPECT_NEAR(up.area, c.area, 1e-6);
        EXPECT_NEAR(down.area, c.area, 1e-6);
        for (const glm::vec3& v : roof.vertices) EXPECT_FLOAT_EQ(v.y, 20.0F);
        for (const glm::vec3& v : ceiling.vertices) EXPECT_FLOAT_EQ(v.y, 4.0F);
        for (const glm::vec4& col : roof.colors) EXPECT_EQ(col, NantesBuildings::roof_code_colour(NantesBuildings::Roof::FLAT));
    }
}

// The default mansard goes 2 m in, which turns 10 by 20 into 6 by 16. A pan's normal is then 3
// parts outward and 2 parts up over √13, so its y is about 0.555.
TEST(NantesBuildingRoofs, MansardsRiseToTheInsetTop) {
    BuildingArrays pans, top;
    EXPECT_TRUE(NantesBuildingRoofs::add_mansard(pans, top, rect(0, 0, 10, 20), 15.0));
    // Seen from above the pans cover the ring between the outline and the 6 m by 16 m top.
    const RoofLook sloped = look_at(pans, true), flat = look_at(top, true);
    // Two triangles for each of the four edges.
    EXPECT_EQ(sloped.triangles, 8U);
    EXPECT_NEAR(sloped.area, 200.0 - 96.0, 1e-4);
    EXPECT_NEAR(flat.area, 96.0, 1e-4);
    for (std::size_t i = 0; i < pans.vertices.size(); ++i) {
        const glm::vec3 v = pans.vertices[i];
        // Exact comparison works because the outline's coordinates are whole numbers, which floats
        // hold exactly; the top's corners lie at x = 2 or 8 and z = 2 or 18.
        const bool eaves = v.x == 0.0F || v.x == 10.0F || v.z == 0.0F || v.z == 20.0F;
        EXPECT_FLOAT_EQ(v.y, eaves ? 15.0F : 18.0F);
        EXPECT_EQ(pans.colors[i], NantesBuildings::roof_code_colour(NantesBuildings::Roof::SLATE));
        // A 45° pan: 2 m in for 3 m up.
        EXPECT_NEAR(pans.normals[i].y, 2.0 / std::sqrt(13.0), 1e-5);
    }
    for (const glm::vec3& v : top.vertices) EXPECT_FLOAT_EQ(v.y, 18.0F);
    for (const glm::vec4& c : top.colors) EXPECT_EQ(c, NantesBuildings::roof_code_colour(NantesBuildings::Roof::ZINC));

    // Too thin for the inset, or with a repeated point: a flat roof at the eaves instead.
    for (const Ring& poly : {rect(0, 0, 3, 10), Ring{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}}) {
        BuildingArrays no_pans, fallback;
        MansardSettings settings;
        // A colour given by the caller, to see that the fallback takes it from the settings
        // unchanged.
        settings.flat = glm::vec4(0.1F, 0.2F, 0.3F, 0.25F);
        EXPECT_FALSE(NantesBuildingRoofs::add_mansard(no_pans, fallback, poly, 12.0, settings));
        EXPECT_TRUE(no_pans.vertices.empty());
        // A repeated point adds nothing to the signed area, so this expects 30 m² for the thin
        // outline and 100 m² for the square.
        EXPECT_NEAR(look_at(fallback, true).area, std::abs(engine::geom::signed_area(poly)), 1e-6);
        for (const glm::vec3& v : fallback.vertices) EXPECT_FLOAT_EQ(v.y, 12.0F);
        for (const glm::vec4& c : fallback.colors) EXPECT_EQ(c, settings.flat);
    }
}

TEST(NantesBuildingArrays, SurfacesKeepOnlyTheChannelsEveryVertexHas) {
    BuildingArrays walls;
    NantesBuildingWalls::add_walls(walls, rect(0, 0, 4, 4), 0.0, 3.0, glm::vec4(0.5F, 0.4F, 0.3F, 1.0F));
    const engine::render::SurfaceArrays s = NantesBuildingArrays::to_surface(walls);
    ASSERT_EQ(s.positions.size(), walls.vertices.size());
    EXPECT_EQ(s.normals.size(), walls.vertices.size());
    EXPECT_EQ(s.uvs.size(), walls.vertices.size());
    EXPECT_EQ(s.uv2s.size(), walls.vertices.size());
    EXPECT_EQ(s.colors.size(), walls.vertices.size());
    // The record holds four floats per vertex for the custom values; the surface holds one vec4
    // per vertex, hence equal sizes here.
    ASSERT_EQ(s.custom.size(), walls.vertices.size());
    EXPECT_EQ(s.custom[0], DEFAULT_FACADE_CUSTOM);
    // The renderer's fronts wind counter-clockwise seen from the side the normal points to.
    for (std::size_t i = 0; i < s.positions.size(); i += 3) {
        const glm::vec3 a = s.positions[i], b = s.positions[i + 1], c = s.positions[i + 2];
        // The cross product takes the edges in the opposite order from look_at, so it is positive
        // only if the conversion has reversed each triangle's winding.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), s.normals[i]), 0.0F);
    }

    // Walls with a roof appended: every vertex has a colour, the second UVs and the custom
    // values only the walls.
    BuildingArrays roof;
    NantesBuildingRoofs::add_flat_roof(roof, rect(0, 0, 4, 4), 3.0);
    LidarRoofs::add_roof_mesh(roof, std::vector<glm::dvec3>{{0, 3, 0}, {4, 3, 0}, {0, 5, 2}}, glm::vec4(0.0F));
    BuildingArrays mixed = walls;
    // The roof brings no second UVs or custom values, so in the mixed record these two lists end
    // up shorter than the vertex list.
    NantesBuildingArrays::append_roof_mesh(mixed, roof);
    const engine::render::SurfaceArrays m = NantesBuildingArrays::to_surface(mixed);
    // Six vertices for the flat square and three for the single lidar triangle.
    EXPECT_EQ(m.positions.size(), walls.vertices.size() + 9);
    EXPECT_EQ(m.normals.size(), m.positions.size());
    EXPECT_EQ(m.uvs.size(), m.positions.size());
    EXPECT_EQ(m.colors.size(), m.positions.size());
    EXPECT_TRUE(m.uv2s.empty());
    EXPECT_TRUE(m.custom.empty());

    engine::Mesh mesh;
    // An empty record must add no surface at all, rather than an empty one.
    NantesBuildingArrays::to_mesh_surface(mesh, NantesBuildingArrays::new_arrays(), {});
    EXPECT_EQ(mesh.surface_count(), 0);
    NantesBuildingArrays::to_mesh_surface(mesh, walls, {});
    EXPECT_EQ(mesh.surface_count(), 1);
    EXPECT_EQ(mesh.triangle_count(), walls.vertices.size() / 3);
}

}  // namespace
}  // namespace game
