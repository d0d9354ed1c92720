// The drawn pitches: each pitch's slab in its surface's material at the walkable height, its
// lines just above it, and a skatepark on the concrete slab.

#include <gtest/gtest.h>

#include <map>

#include "engine/map/map_surfaces.h"
#include "src/decor/pitch_materials.h"
#include "src/decor/pitch_nodes.h"

namespace game {
namespace {

engine::map::TilePitch pitch(const char* sport, const char* surface, std::vector<engine::map::TilePoint> ring) {
    engine::map::TilePitch p;
    p.sport = sport;
    p.surface = surface;
    p.points = std::move(ring);
    return p;
}

TEST(PitchNodes, SlabsAndLinesStandOnTheGroundAtTheWalkableHeight) {
    engine::map::TileData data;
    // An L-shaped court (concave: its slab must not cover the missing corner).
    data.pitches.push_back(pitch("basketball", "asphalt", {{0, 0}, {30, 0}, {30, 17}, {0, 17}}));
    data.pitches.push_back(pitch("skateboard", "concrete", {{50, 0}, {70, 0}, {70, 10}, {60, 10}, {60, 20}, {50, 20}}));
    data.pitches.push_back(pitch("golf", "grass", {{0, 0}, {1, 1}}));  // too few points
    const auto ground = [](glm::dvec2 p) { return 10.0 + 0.01 * p.x; };
    PitchMeshBuilder b;
    PitchNodes::mesh_pitches(b, data, ground);
    std::map<std::string, const PitchMeshBuilder::Bucket*> by_name;
    for (const PitchMeshBuilder::Bucket& s : b.surfaces()) by_name[s.material] = &s;
    const std::string asphalt = "slab_" + std::to_string(PitchMaterials::surface_of("asphalt"));
    ASSERT_EQ(by_name.size(), 3U);
    ASSERT_TRUE(by_name.count(asphalt));
    ASSERT_TRUE(by_name.count("line_orange"));
    ASSERT_TRUE(by_name.count("skate_slab"));
    EXPECT_EQ(by_name[asphalt]->v.size(), 6U);
    for (const glm::vec3& v : by_name[asphalt]->v) {
        EXPECT_NEAR(v.y, ground({v.x, v.z}) + engine::map::PITCH_SLAB, 1e-4);
    }
    for (const glm::vec3& v : by_name["line_orange"]->v) {
        EXPECT_NEAR(v.y, ground({v.x, v.z}) + engine::map::PITCH_SLAB + PitchNodes::LINE_LIFT, 1e-4);
    }
    // The skatepark's six-point L: four triangles, none over the cut-away corner (60..70, 10..20).
    const PitchMeshBuilder::Bucket& skate = *by_name["skate_slab"];
    ASSERT_EQ(skate.v.size(), 12U);
    for (std::size_t t = 0; t < skate.v.size(); t += 3) {
        const glm::vec3 c = (skate.v[t] + skate.v[t + 1] + skate.v[t + 2]) / 3.0F;
        EXPECT_FALSE(c.x > 60.0F && c.z > 10.0F);
        EXPECT_NEAR(c.y, ground({c.x, c.z}) + engine::map::SKATEPARK_SLAB, 1e-4);
    }
}

}  // namespace
}  // namespace game
