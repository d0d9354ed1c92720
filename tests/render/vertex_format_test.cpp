#include "engine/render/gl_vertex_format.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/render/test_scene.h"

namespace engine::render {
namespace {

bool same_bits(const float* a, const float* b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }

// What the vertex stage reads at each corner of each triangle drawn: the packed position and
// attributes, as bytes.
std::vector<std::string> corners(const PackedVertices& p) {
    const size_t n = p.positions.size() / 3;
    std::vector<uint32_t> order = p.indices;
    if (order.empty()) {
        for (uint32_t i = 0; i < n / 3 * 3; ++i) order.push_back(i);
    }
    std::vector<std::string> out;
    for (const uint32_t i : order) {
        if (i >= n) {
            out.push_back("past " + std::to_string(i - n));
            continue;
        }
        std::string bytes(reinterpret_cast<const char*>(&p.positions[3 * size_t{i}]), 3 * sizeof(float));
        bytes.append(reinterpret_cast<const char*>(&p.attributes[i * p.layout.stride]), p.layout.stride);
        out.push_back(std::move(bytes));
    }
    return out;
}

// The corners of `a` packed one vertex at a time, so that nothing is shared.
std::vector<std::string> corners_unshared(const SurfaceArrays& a, const VertexLayout& layout) {
    const size_t n = a.positions.size();
    std::vector<uint32_t> order = a.indices;
    if (order.empty()) {
        for (uint32_t i = 0; i < n / 3 * 3; ++i) order.push_back(i);
    }
    std::vector<std::string> out;
    for (const uint32_t i : order) {
        if (i >= n) {
            out.push_back("past " + std::to_string(i - n));
            continue;
        }
        SurfaceArrays one;
        one.positions = {a.positions[i]};
        if (!a.normals.empty()) one.normals = {a.normals[i]};
        if (!a.colors.empty()) one.colors = {a.colors[i]};
        if (!a.uvs.empty()) one.uvs = {a.uvs[i]};
        const PackedVertices p = pack_vertices(one);
        EXPECT_EQ(p.layout.stride, layout.stride) << "the fixture packs alike one vertex at a time";
        std::string bytes(reinterpret_cast<const char*>(p.positions.data()), 3 * sizeof(float));
        bytes.append(reinterpret_cast<const char*>(p.attributes.data()), p.layout.stride);
        out.push_back(std::move(bytes));
    }
    return out;
}

// A strip of `quads` unit squares in a row, two triangles each, every corner repeated as the
// builders of flat ground emit them (six vertices a square, no indices).
SurfaceArrays strip_soup(int quads, bool with_normals) {
    SurfaceArrays a;
    for (int q = 0; q < quads; ++q) {
        const float x = static_cast<float>(q);
        for (const glm::vec3 p : {glm::vec3(x, 0, 0), glm::vec3(x + 1, 0, 0), glm::vec3(x + 1, 0, 1),
                                  glm::vec3(x, 0, 0), glm::vec3(x + 1, 0, 1), glm::vec3(x, 0, 1)}) {
            a.positions.push_back(p);
            if (with_normals) a.normals.push_back({0, 1, 0});
        }
    }
    return a;
}

TEST(PackVertices, VerticesPackedAlikeAreKeptOnceAndEveryTriangleReadsTheSame) {
    struct Case {
        const char* name;
        SurfaceArrays arrays;
        size_t vertices;   // kept
        bool indexed;
    };
    SurfaceArrays box = testing::box_arrays(glm::vec3(0.4f, 1.5f, 2.0f));
    SurfaceArrays box_twice = box;  // the same box listed twice over, as a merge of two copies gives it
    for (const uint32_t i : box.indices) box_twice.indices.push_back(i + 24);
    box_twice.positions.insert(box_twice.positions.end(), box.positions.begin(), box.positions.end());
    box_twice.normals.insert(box_twice.normals.end(), box.normals.begin(), box.normals.end());
    box_twice.uvs.insert(box_twice.uvs.end(), box.uvs.begin(), box.uvs.end());
    SurfaceArrays past = box_twice;
    past.indices.insert(past.indices.end(), {48, 49, 60});  // past the vertices: past them still
    SurfaceArrays near_colours = strip_soup(1, true);  // colours apart by less than a step of 8 bits
    for (size_t i = 0; i < near_colours.positions.size(); ++i) {
        near_colours.colors.push_back(glm::vec4(0.5f + (i % 2 ? 0.0001f : 0.0f), 0.25f, 1.0f, 1.0f));
    }
    SurfaceArrays split_normals = strip_soup(1, true);  // a crease: same corners, normals apart
    split_normals.normals[3] = split_normals.normals[4] = split_normals.normals[5] = glm::vec3(1, 0, 0);
    SurfaceArrays tail = strip_soup(2, true);  // two vertices past the last whole triangle
    tail.positions.insert(tail.positions.end(), {glm::vec3(9), glm::vec3(8)});
    tail.normals.insert(tail.normals.end(), {glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)});
    SurfaceArrays one_shared;  // two triangles meeting at one corner: 12 bytes spared, 12 of indices
    one_shared.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 2}, {2, 0, 0}};
    const Case cases[] = {
        {"boîte : rien de commun", box, 24, true},
        {"boîte deux fois", box_twice, 24, true},
        {"indices au-delà", past, 24, true},
        {"bande plate sans indices", strip_soup(8, true), 18, true},
        {"couleurs à moins d'un pas", near_colours, 4, true},
        {"arête vive", split_normals, 6, false},  // 6 -> 6: nothing spared, stays as it is
        {"un seul sommet commun : trop peu épargné", one_shared, 6, false},
        {"positions seules", strip_soup(1, false), 4, true},
        {"positions seules : assez", strip_soup(8, false), 18, true},
        {"sommets en trop au bout", tail, 8, true},
    };
    for (const Case& c : cases) {
        const PackedVertices packed = pack_vertices(c.arrays);
        EXPECT_EQ(packed.positions.size() / 3, c.vertices) << c.name;
        EXPECT_EQ(packed.attributes.size(), c.vertices * packed.layout.stride) << c.name;
        EXPECT_EQ(!packed.indices.empty(), c.indexed) << c.name;
        EXPECT_EQ(corners(packed), corners_unshared(c.arrays, packed.layout)) << c.name;
    }
}

TEST(PackVertices, TheFlatGroundOfATileTakesLessThanHalfItsUnsharedBytes) {
    // 64 x 64 squares of ground, as six vertices a square: the welded form with 16-bit indices.
    SurfaceArrays ground;
    for (int z = 0; z < 64; ++z) {
        for (int x = 0; x < 64; ++x) {
            const auto fx = static_cast<float>(x), fz = static_cast<float>(z);
            for (const glm::vec3 p : {glm::vec3(fx, 0, fz), glm::vec3(fx + 1, 0, fz), glm::vec3(fx + 1, 0, fz + 1),
                                      glm::vec3(fx, 0, fz), glm::vec3(fx + 1, 0, fz + 1), glm::vec3(fx, 0, fz + 1)}) {
                ground.positions.push_back(p);
                ground.normals.push_back({0, 1, 0});
            }
        }
    }
    const PackedVertices packed = pack_vertices(ground);
    ASSERT_EQ(index_type(packed.indices), static_cast<GLenum>(GL_UNSIGNED_SHORT));
    const size_t bytes = packed.positions.size() * sizeof(float) + packed.attributes.size() + packed.indices.size() * 2;
    EXPECT_EQ(packed.positions.size() / 3, 65u * 65u);
    EXPECT_LT(2 * bytes, ground.positions.size() * 16);
}

TEST(PackIndices, SixteenBitsWhileEveryIndexFitsThemAndTheValuesKept) {
    const struct {
        std::vector<uint32_t> indices;
        GLenum type;
        size_t bytes_each;
    } cases[] = {
        {{0, 1, 2}, GL_UNSIGNED_SHORT, 2},
        {{0, 65535, 7}, GL_UNSIGNED_SHORT, 2},
        {{0, 65536, 7}, GL_UNSIGNED_INT, 4},
        {{4000000000u, 1, 2}, GL_UNSIGNED_INT, 4},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(index_type(c.indices), c.type) << c.indices[1];
        const std::vector<uint8_t> bytes = pack_indices(c.indices, c.type);
        ASSERT_EQ(bytes.size(), c.indices.size() * c.bytes_each);
        for (size_t k = 0; k < c.indices.size(); ++k) {
            uint32_t value = 0;
            std::memcpy(&value, bytes.data() + k * c.bytes_each, c.bytes_each);  // little-endian
            EXPECT_EQ(value, c.indices[k]) << k;
        }
    }
}

TEST(DepthIndices, ABoxIsDrawnFromItsEightCornersWithItsOwnTriangles) {
    SurfaceArrays box = testing::box_arrays(glm::vec3(0.4f, 1.5f, 2.0f));
    box.indices.push_back(99);  // past the vertices: left for the draw to deal with, as the surface's own
    const PackedVertices packed = pack_vertices(box);
    const std::vector<uint32_t> depth = depth_indices(packed);
    ASSERT_EQ(depth.size(), packed.indices.size());
    const std::set<uint32_t> used(depth.begin(), depth.end() - 1);
    EXPECT_EQ(used.size(), 8u);
    for (size_t k = 0; k + 1 < depth.size(); ++k) {
        EXPECT_TRUE(same_bits(&packed.positions[3 * depth[k]], &packed.positions[3 * packed.indices[k]])) << k;
        EXPECT_LE(depth[k], packed.indices[k]) << "the first vertex at a position stands for it";
    }
    EXPECT_EQ(depth.back(), 99u);
}

TEST(DepthIndices, NoneWhereTheySpareTooLittleOrCouldMoveCorners) {
    const SurfaceArrays box = testing::box_arrays(glm::vec3(1.0f));
    SurfaceArrays signed_zeros;  // the same place but not the same bits: never merged, so nothing to spare
    for (int i = 0; i < 8; ++i) signed_zeros.positions.push_back({i % 2 ? -0.0f : 0.0f, float(i / 2), 0.0f});
    signed_zeros.indices = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7};
    SurfaceArrays unindexed = box;  // no indices, and too few vertices shared to be given some
    unindexed.indices.clear();
    SurfaceArrays skinned = box;
    skinned.bones.assign(box.positions.size(), glm::uvec4(0));
    skinned.weights.assign(box.positions.size(), glm::vec4(1, 0, 0, 0));
    SurfaceArrays fan;  // one quad in two triangles: 4 vertices, all distinct
    fan.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    fan.indices = {0, 1, 2, 0, 2, 3};
    for (const auto& [name, arrays] : {std::pair{"zéros signés", signed_zeros}, std::pair{"sans indices", unindexed},
                                       std::pair{"squelette", skinned}, std::pair{"quad", fan}}) {
        EXPECT_TRUE(depth_indices(pack_vertices(arrays)).empty()) << name;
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
