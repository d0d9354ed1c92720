#include "src/systems/ribbon_mesher.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "src/systems/terrain_manager.h"

namespace game {
namespace {

using Points = std::vector<glm::dvec2>;

bool has_vertex(const MeshArrays& a, glm::vec2 xz) {
    for (const glm::vec3& v : a.vertices) {
        if (glm::length(glm::vec2(v.x, v.z) - xz) < 1e-3F) return true;
    }
    return false;
}

TEST(RibbonMesherTest, PolylineToolsTrimSubdivideAndOffset) {
    const Points ten = {{0, 0}, {10, 0}};
    EXPECT_TRUE(RibbonMesher::trim(ten, 4.8, 4.8).empty());
    const Points trimmed = RibbonMesher::trim(Points{{0, 0}, {10, 0}, {10, 10}}, 2.0, 3.0);
    ASSERT_EQ(trimmed.size(), 3U);
    EXPECT_EQ(trimmed.front(), glm::dvec2(2, 0));
    EXPECT_EQ(trimmed[1], glm::dvec2(10, 0));
    EXPECT_EQ(trimmed.back(), glm::dvec2(10, 7));

    const Points sub = RibbonMesher::subdivide(ten, 4.0);
    ASSERT_EQ(sub.size(), 4U);
    EXPECT_NEAR(sub[1].x, 10.0 / 3.0, 1e-9);
    EXPECT_EQ(RibbonMesher::subdivide(Points{{1, 1}, {1, 1}, {2, 1}}, 4.0).size(), 2U);  // repeats vanish
    EXPECT_TRUE(RibbonMesher::subdivide(Points{}, 4.0).empty());

    // Facing east, left is north (−z).
    const Points left = RibbonMesher::offset_polyline(ten, 2.0);
    EXPECT_EQ(left.front(), glm::dvec2(0, -2));
    EXPECT_TRUE(RibbonMesher::offset_polyline(Points{{0, 0}}, 2.0).empty());
    // Doubling back leaves no side at the turn.
    EXPECT_EQ(RibbonMesher::side_vectors(Points{{0, 0}, {5, 0}, {0, 0}})[1], glm::dvec2(0.0));
}

TEST(RibbonMesherTest, RibbonsAreLevelUpFacingAndNarrowAtCorners) {
    TerrainManager::clear();
    MeshArrays a;
    RibbonMesher::add_ribbon(a, Points{{0, 0}}, 4.0);
    RibbonMesher::add_ribbon(a, Points{{0, 0}, {10, 0}}, 0.0);
    EXPECT_TRUE(a.vertices.empty());

    RibbonOptions o;
    o.height_offset = 0.5;
    RibbonMesher::add_ribbon(a, Points{{0, 0}, {8, 0}, {8, 8}}, 4.0, o);
    ASSERT_EQ(a.vertices.size(), 4U * 6U);  // four 4 m segments, two triangles each
    EXPECT_EQ(a.colors.size(), a.vertices.size());
    for (size_t t = 0; t < a.vertices.size(); t += 3) {
        const glm::vec3 n = glm::cross(a.vertices[t + 1] - a.vertices[t], a.vertices[t + 2] - a.vertices[t]);
        EXPECT_LT(n.y, 0.0F) << "triangle " << t / 3 << " is not clockwise from above";
        EXPECT_EQ(a.normals[t], glm::vec3(0, 1, 0));
        EXPECT_FLOAT_EQ(a.vertices[t].y, 0.5F);
    }
    // At the right-angle corner the corners lie on the bisector: 0.707 of the width across
    // each segment; along a straight stretch, the full width.
    const float r = 2.0F * 0.70710678F;
    EXPECT_TRUE(has_vertex(a, {8.0F + r, -r}));
    EXPECT_TRUE(has_vertex(a, {8.0F - r, r}));
    EXPECT_TRUE(has_vertex(a, {4.0F, -2.0F}));
    EXPECT_TRUE(has_vertex(a, {4.0F, 2.0F}));
    // v runs along the ribbon in widths, u across it.
    EXPECT_FLOAT_EQ(a.uvs.back().y, 4.0F);
}

TEST(RibbonMesherTest, CurbWallsFaceOutwardEvenWithoutATop) {
    TerrainManager::clear();
    MeshArrays a;
    RibbonMesher::add_curb(a, Points{{0, 0}, {4, 0}}, 0.0, 0.0, 0.15);
    ASSERT_EQ(a.vertices.size(), 12U);  // no top, two walls of two triangles
    for (size_t t = 0; t < a.vertices.size(); t += 3) {
        const glm::vec3 n = glm::cross(a.vertices[t + 1] - a.vertices[t], a.vertices[t + 2] - a.vertices[t]);
        EXPECT_GT(glm::dot(n, a.normals[t]), 0.0F);
    }
}

TEST(RibbonMesherTest, SurfacesTakeColoursOnlyWhenEveryVertexHasOne) {
    MeshArrays a;
    RibbonMesher::add_ribbon(a, Points{{0, 0}, {4, 0}}, 2.0);
    EXPECT_EQ(RibbonMesher::to_surface(a).colors.size(), 6U);
    a.colors.pop_back();
    const engine::render::SurfaceArrays s = RibbonMesher::to_surface(a);
    EXPECT_TRUE(s.colors.empty());
    // The renderer's fronts are counter-clockwise: up-facing triangles turn.
    const glm::vec3 n = glm::cross(s.positions[1] - s.positions[0], s.positions[2] - s.positions[0]);
    EXPECT_GT(n.y, 0.0F);
    EXPECT_TRUE(RibbonMesher::to_surface(MeshArrays{}).positions.empty());
}

}  // namespace
}  // namespace game
