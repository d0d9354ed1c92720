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

// The custom reals a surface carries come back bit for bit from the attribute stream, which
// grows by their sixteen bytes only on the surfaces that have them, whatever else the vertices
// carry. The values are those materials pack: integers past a half float's exact range (9999,
// 3631), decimals, lengths along a façade.
TEST(VertexFormat, CustomValuesAreStoredWholeAndOnlyWhenTheSurfaceHasThem) {
    const std::vector<glm::vec4> custom = {
        {37.0f, 3630.0f, 1.5f, 7.9f}, {53.0f, 9999.0f, 0.0f, 2.6f}, {0.0f, 3631.0f, 102.37f, -1.0f},
        {1e-3f, -0.0f, 4.2f, 4.0f}};
    SurfaceArrays bare;
    bare.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    SurfaceArrays dressed = bare;
    dressed.normals.assign(4, {0, 0, 1});
    dressed.colors.assign(4, {0.2f, 0.4f, 0.6f, 1.0f});
    dressed.uvs = {{0, 0}, {12.5f, 0}, {12.5f, 3}, {0, 3}};  // beyond one: full floats
    dressed.uv2s.assign(4, {0.5f, 0.5f});
    SurfaceArrays skinned = dressed;
    skinned.bones.assign(4, glm::uvec4(3, 0, 0, 0));
    skinned.weights.assign(4, glm::vec4(1, 0, 0, 0));
    for (const auto& [name, base] : {std::pair{"positions seules", bare}, std::pair{"tous les attributs", dressed},
                                     std::pair{"avec squelette", skinned}}) {
        SCOPED_TRACE(name);
        const PackedVertices without = pack_vertices(base);
        SurfaceArrays with_custom = base;
        with_custom.custom = custom;
        const PackedVertices with = pack_vertices(with_custom);
        EXPECT_EQ(without.layout.custom, Encoding::none);
        ASSERT_EQ(with.layout.custom, Encoding::full);
        EXPECT_EQ(with.layout.stride, without.layout.stride + 16u);
        ASSERT_EQ(with.attributes.size(), 4u * with.layout.stride);
        // After the other attributes and before the bones, which keep their bytes.
        const uint32_t at = with.layout.stride - 16u - (with.layout.skinned ? 12u : 0u);
        for (size_t v = 0; v < custom.size(); ++v) {
            glm::vec4 back;
            std::memcpy(&back, with.attributes.data() + v * with.layout.stride + at, sizeof(back));
            EXPECT_EQ(std::memcmp(&back, &custom[v], sizeof(back)), 0) << "vertex " << v;
            const uint8_t* before = without.attributes.data() + v * without.layout.stride;
            const uint8_t* now = with.attributes.data() + v * with.layout.stride;
            EXPECT_EQ(std::memcmp(before, now, at), 0) << "the other attributes stay as they were, vertex " << v;
            EXPECT_EQ(std::memcmp(before + at, now + at + 16, without.layout.stride - at), 0) << "vertex " << v;
        }
        with_custom.custom.pop_back();  // one short: not one per vertex, left out
        const PackedVertices short_one = pack_vertices(with_custom);
        EXPECT_EQ(short_one.layout.custom, Encoding::none);
        EXPECT_EQ(short_one.attributes, without.attributes);
    }
}

}  // namespace
}  // namespace engine::render
