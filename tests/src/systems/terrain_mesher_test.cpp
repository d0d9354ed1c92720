/*
 * Checks how TerrainMesher turns flat polygons into draped ground triangles, cutting them by a
 * square grid and around holes. Most cases mesh a small polygon whose area is known by hand and
 * compare it with the area of the triangles that come out. The rest feed single triangles or rings
 * to the helper calls to pin down winding, normals and the shape of cut pieces. The fixture
 * empties the static terrain and landmark state before each test, so results depend only on the
 * arguments given.
 */
#include "src/systems/terrain_mesher.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "src/systems/landmark_exclusions.h"
#include "src/systems/terrain_manager.h"

namespace game {
namespace {

using Points = std::vector<glm::dvec2>;

// Vertices are read as unindexed triples. Taking only the y of the cross product measures area in
// plan, so slopes do not inflate it, and the absolute value makes winding irrelevant.
double area_of(const MeshArrays& a) {
    double sum = 0.0;
    for (size_t t = 0; t + 2 < a.vertices.size(); t += 3) {
        const glm::dvec3 u = glm::dvec3(a.vertices[t + 1] - a.vertices[t]);
        const glm::dvec3 v = glm::dvec3(a.vertices[t + 2] - a.vertices[t]);
        sum += std::abs(glm::cross(u, v).y) / 2.0;
    }
    return sum;
}

class TerrainMesherTest : public ::testing::Test {
protected:
    void SetUp() override {
        TerrainManager::clear();
        LandmarkExclusions::clear();
    }
};

TEST_F(TerrainMesherTest, WholeCellsAreTwoTrianglesAndNarrowPolygonsNothing) {
    MeshArrays a;
    // Two 4 by 4 cells, each two triangles of three vertices, give 12.
    TerrainMesher::mesh_polygon(a, Points{{0, 0}, {8, 0}, {8, 4}, {0, 4}}, 4.0);
    EXPECT_EQ(a.vertices.size(), 12U);
    EXPECT_NEAR(area_of(a), 32.0, 1e-6);
    MeshArrays narrow;
    TerrainMesher::mesh_polygon(narrow, Points{{0.5, 0.5}, {1.5, 0.5}, {1.5, 3.5}, {0.5, 3.5}}, 4.0);
    EXPECT_TRUE(narrow.vertices.empty());
    MeshArrays too_few;
    TerrainMesher::mesh_polygon(too_few, Points{{0, 0}, {8, 0}}, 4.0);
    EXPECT_TRUE(too_few.vertices.empty());
}

TEST_F(TerrainMesherTest, EdgesAreClippedAndHolesCutOut) {
    // A triangle: cells on its hypotenuse are clipped to it.
    MeshArrays tri;
    TerrainMesher::mesh_polygon(tri, Points{{0, 0}, {8, 0}, {0, 8}}, 2.0);
    EXPECT_NEAR(area_of(tri), 32.0, 1e-3);
    // A hole inside one cell is cut around, split at its mean x.
    const std::vector<engine::geom::Ring> holes = {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}};
    DrapeOptions o;
    o.extra_holes = holes;
    o.height_offset = 2.0;
    MeshArrays holed;
    TerrainMesher::mesh_polygon(holed, Points{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, 4.0, o);
    // The 8 by 8 square less the 1 by 1 hole: 64 - 1 = 63.
    EXPECT_NEAR(area_of(holed), 63.0, 1e-3);
    for (size_t t = 0; t < holed.vertices.size(); t += 3) {
        const glm::vec3 c = (holed.vertices[t] + holed.vertices[t + 1] + holed.vertices[t + 2]) / 3.0F;
        EXPECT_FALSE(c.x > 5.0F && c.x < 6.0F && c.z > 5.0F && c.z < 6.0F) << "a triangle covers the hole";
        EXPECT_FLOAT_EQ(holed.vertices[t].y, 2.0F);
    }
}

TEST_F(TerrainMesherTest, HeightFunctionAndUvsInMetres) {
    const GroundFunction slope = [](glm::dvec2 w) { return w.x * 0.5; };
    DrapeOptions o;
    // The height function gets world positions while vertices and UVs stay local: local x = 4 is
    // asked as 104 and gives height 52.
    o.origin = {100.0, 0.0};
    o.height_fn = &slope;
    MeshArrays a;
    TerrainMesher::mesh_polygon(a, Points{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 4.0, o);
    ASSERT_EQ(a.vertices.size(), 6U);
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(a.vertices[i].y, (100.0F + a.vertices[i].x) * 0.5F);
        EXPECT_EQ(a.uvs[i], glm::vec2(a.vertices[i].x, a.vertices[i].z));
        EXPECT_GT(a.normals[i].y, 0.0F);
        EXPECT_LT(a.normals[i].x, 0.0F);  // leans away from the rise
    }
}

TEST_F(TerrainMesherTest, TrianglesAreTurnedClockwiseFromAboveAndWallsDropped) {
    MeshArrays a;
    TerrainMesher::add_triangle(a, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});  // counter-clockwise from above
    TerrainMesher::add_triangle(a, {0, 0, 0}, {1, 0, 0}, {1, 1, 0});  // vertical wall
    ASSERT_EQ(a.vertices.size(), 3U);
    // The winding's cross product points down while the stored normal points up, so one must not
    // be derived from the other without a sign change.
    const glm::vec3 n = glm::cross(a.vertices[1] - a.vertices[0], a.vertices[2] - a.vertices[0]);
    EXPECT_LT(n.y, 0.0F);
    EXPECT_EQ(a.normals[0], glm::vec3(0, 1, 0));
}

TEST_F(TerrainMesherTest, SubtractNeverEnclosesTheHole) {
    const std::vector<engine::geom::Ring> pieces = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    const Points hole = {{4, 4}, {6, 4}, {6, 6}, {4, 6}};
    const std::vector<engine::geom::Ring> out = TerrainMesher::subtract(pieces, hole);
    double total = 0.0;
    for (const auto& r : out) {
        // An outer ring of 100 plus a reversed hole ring of -4 would also total 96 with two rings;
        // the sign check on each ring rules that out.
        EXPECT_GT(engine::geom::signed_area(r), 0.0);
        total += engine::geom::signed_area(r);
    }
    EXPECT_NEAR(total, 96.0, 1e-6);
    EXPECT_GE(out.size(), 2U);
}

}  // namespace
}  // namespace game
