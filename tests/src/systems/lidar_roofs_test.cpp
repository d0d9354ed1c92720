#include "src/systems/lidar_roofs.h"

#include "tests/src/systems/building_data_fixture.h"

namespace game {
namespace {

class LidarRoofsTest : public BuildingDataTest {
protected:
    // "lon,lat" key of a world point, as the file writes it.
    [[nodiscard]] static std::string key(double x, double z) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return engine::format("%.9f,%.9f", g.x, g.y);
    }
    [[nodiscard]] static std::string roof(double x, double z, double gutter) {
        return engine::format(R"("%s": {"g": %.2f, "t": [%s, 10, %s, 12, %s, 10]})", key(x, z).c_str(), gutter,
                              flat({{x, z}}).c_str(), flat({{x + 4, z}}).c_str(), flat({{x, z + 4}}).c_str());
    }
};

TEST_F(LidarRoofsTest, NearestRoofStrictlyWithinTheMatchDistance) {
    write_gz(std::string(LidarRoofs::FILE),
             "{\"roofs\": {" + roof(0, 0, 7) + ", " + roof(100, 0, 8) + ", " + roof(100, 40, 9) + ", " + roof(60, 20, 10) + "}}");
    struct Case {
        const char* name;
        glm::dvec2 at;
        float gutter;  // 0: none
    };
    const std::vector<Case> cases = {
        {"24.9 m", {24.9, 0}, 7.0F},
        {"25 m", {25.0, 0}, 0.0F},
        {"in a neighbouring cell", {0, -20}, 7.0F},
        // (100, 20) is 20 m from both (100, 0) and (100, 40), and 40 m from (60, 20): the lower
        // row of the same column wins.
        {"equal distances", {100, 20}, 8.0F},
        // (80, 20) is 20 m from (60, 20), in the lower column, and ~28 m from the others.
        {"lower column", {80, 20}, 10.0F},
        {"far", {500, 500}, 0.0F},
    };
    for (const Case& c : cases) {
        const LidarRoof* r = LidarRoofs::lookup(c.at);
        EXPECT_EQ(r != nullptr ? r->gutter : 0.0F, c.gutter) << c.name;
    }
    EXPECT_EQ(LidarRoofs::count(), 4U);
    const LidarRoof* r = LidarRoofs::lookup({1, 1});
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->tris.size(), 3U);
    EXPECT_NEAR(r->tris[1].x, 4.0, 1e-6);
    EXPECT_NEAR(r->tris[1].y, 12.0, 1e-9);
    EXPECT_NEAR(r->tris[2].z, 4.0, 1e-6);
}

TEST_F(LidarRoofsTest, RoofTrianglesAreTurnedToFaceUp) {
    // Seen from above (x east, north up the page, so +z down it): (0,0) → (0,4) → (4,0) turns
    // counter-clockwise and comes out with its last two vertices swapped; the upright one keeps
    // a level normal.
    const std::vector<glm::dvec3> tris = {{0, 10, 0}, {0, 10, 4}, {4, 12, 0},   // counter-clockwise
                                          {0, 10, 0}, {4, 12, 0}, {0, 10, 4},   // clockwise
                                          {0, 10, 0}, {4, 10, 0}, {0, 14, 0}};  // upright
    MeshArrays out;
    LidarRoofs::add_roof_mesh(out, tris, {0.5F, 0.4F, 0.3F, 0.25F});
    ASSERT_EQ(out.vertices.size(), 9U);
    EXPECT_EQ(out.vertices[1], glm::vec3(4, 12, 0));
    EXPECT_EQ(out.vertices[2], glm::vec3(0, 10, 4));
    EXPECT_EQ(out.vertices[4], glm::vec3(4, 12, 0));
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_GE(out.normals[i].y, 0.0F) << i;
        EXPECT_EQ(out.uvs[i], glm::vec2(out.vertices[i].x, out.vertices[i].z));
        EXPECT_EQ(out.colors[i].a, 0.25F);
    }
    EXPECT_GT(out.normals[0].y, 0.5F);
    EXPECT_NEAR(out.normals[6].y, 0.0F, 1e-6F);
}

TEST_F(LidarRoofsTest, WithoutTheFileThereAreNoRoofsAndNoMessage) {
    EXPECT_EQ(LidarRoofs::count(), 0U);
    EXPECT_EQ(LidarRoofs::lookup({0, 0}), nullptr);
    EXPECT_TRUE(logged.empty());
    // A damaged roof is skipped and said; the others load.
    forget();
    write_gz(std::string(LidarRoofs::FILE), "{\"roofs\": {" + roof(0, 0, 7) + R"(, "x,y": {}, ")" + key(50, 0) +
                                                R"(": {"t": [1, 2]}}})");
    EXPECT_EQ(LidarRoofs::count(), 1U);
    EXPECT_EQ(count_logged("LidarRoofs : " + (data / LidarRoofs::FILE).string() + " illisible (2 toits ignorés)"), 1);
}

}  // namespace
}  // namespace game
