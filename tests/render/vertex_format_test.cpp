#include "engine/render/gl_vertex_format.h"

#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

bool same_bits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0; }

TEST(DepthIndices, ABoxIsDrawnFromItsEightCornersWithItsOwnTriangles) {
    SurfaceArrays box = testing::box_arrays(glm::vec3(0.4f, 1.5f, 2.0f));
    box.indices.push_back(99);  // past the vertices: left for the draw to deal with, as the surface's own
    const std::vector<uint32_t> depth = depth_indices(box);
    ASSERT_EQ(depth.size(), box.indices.size());
    const std::set<uint32_t> used(depth.begin(), depth.end() - 1);
    EXPECT_EQ(used.size(), 8u);
    for (size_t k = 0; k + 1 < depth.size(); ++k) {
        EXPECT_TRUE(same_bits(box.positions[depth[k]], box.positions[box.indices[k]])) << k;
        EXPECT_LE(depth[k], box.indices[k]) << "the first vertex at a position stands for it";
    }
    EXPECT_EQ(depth.back(), 99u);
}

TEST(DepthIndices, NoneWhereTheySpareTooLittleOrCouldMoveCorners) {
    const SurfaceArrays box = testing::box_arrays(glm::vec3(1.0f));
    SurfaceArrays signed_zeros;  // the same place but not the same bits: never merged, so nothing to spare
    for (int i = 0; i < 8; ++i) signed_zeros.positions.push_back({i % 2 ? -0.0f : 0.0f, float(i / 2), 0.0f});
    signed_zeros.indices = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7};
    SurfaceArrays unindexed = box;
    unindexed.indices.clear();
    SurfaceArrays skinned = box;
    skinned.bones.assign(box.positions.size(), glm::uvec4(0));
    skinned.weights.assign(box.positions.size(), glm::vec4(1, 0, 0, 0));
    SurfaceArrays fan;  // one quad in two triangles: 4 vertices, all distinct
    fan.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    fan.indices = {0, 1, 2, 0, 2, 3};
    for (const auto& [name, arrays] : {std::pair{"zéros signés", signed_zeros}, std::pair{"sans indices", unindexed},
                                       std::pair{"squelette", skinned}, std::pair{"quad", fan}}) {
        EXPECT_TRUE(depth_indices(arrays).empty()) << name;
    }
}

}  // namespace
}  // namespace engine::render
