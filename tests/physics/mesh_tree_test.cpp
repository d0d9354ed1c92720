// Collision trees kept as bytes and read back: a tree read back answers queries as the built one
// does, and bytes that are not a whole tree of the mesh are refused before anything walks them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"

namespace engine::physics {
namespace {

// A bumpy grid of CELLS x CELLS quads, 1 m apart.
std::shared_ptr<TriangleMesh> bumpy_grid(int cells) {
    auto mesh = std::make_shared<TriangleMesh>();
    for (int i = 0; i <= cells; ++i) {
        for (int k = 0; k <= cells; ++k) mesh->vertices.push_back({float(i), 0.3f * std::sin(0.7f * float(i * k)), float(k)});
    }
    for (int i = 0; i < cells; ++i) {
        for (int k = 0; k < cells; ++k) {
            const auto a = static_cast<std::uint32_t>(i * (cells + 1) + k);
            const auto b = a + static_cast<std::uint32_t>(cells) + 1;
            mesh->indices.insert(mesh->indices.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
    }
    return mesh;
}

std::shared_ptr<TriangleMesh> copy_without_tree(const TriangleMesh& mesh) {
    auto out = std::make_shared<TriangleMesh>();
    out->vertices = mesh.vertices;
    out->indices = mesh.indices;
    return out;
}

// Heights where rays from above meet the mesh, over a grid of points (NaN for a miss).
std::vector<float> heights_under(const std::shared_ptr<TriangleMesh>& mesh, int cells) {
    PhysicsWorld world;
    BodySettings settings;
    settings.shapes.push_back(ShapePart{Shape::triangle_mesh(mesh), {}, "", false});
    EXPECT_FALSE(world.create_body(settings).is_null());
    std::vector<float> out;
    for (float x = 0.13f; x < float(cells); x += 0.61f) {
        for (float z = 0.29f; z < float(cells); z += 0.67f) {
            const auto hit = world.cast_ray({{x, 10, z}, {x, -10, z}, {}});
            out.push_back(hit ? hit->point.y : std::nanf(""));
        }
    }
    return out;
}

// Our header's fields, little-endian 32-bit words at fixed places.
std::uint32_t word(const std::vector<std::uint8_t>& bytes, size_t index) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + 4 * index, 4);
    return v;
}
constexpr size_t HEADER = 32;
constexpr size_t NODES = 5, SUBTREES = 6, IMAGE = 7;
// Where node `i`'s escape-or-triangle word sits: nodes come after Bullet's object, before the
// subtree headers, 16 bytes each with that word last.
size_t node_word(const std::vector<std::uint8_t>& bytes, std::uint32_t i) {
    const size_t nodes_end = HEADER + word(bytes, IMAGE) - 32 * size_t(word(bytes, SUBTREES));
    return nodes_end - 16 * size_t(word(bytes, NODES)) + 16 * i + 12;
}
void put_int(std::vector<std::uint8_t>& bytes, size_t at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
std::int32_t get_int(const std::vector<std::uint8_t>& bytes, size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(MeshTreeBytes, ATreeReadBackAnswersRaysAsTheBuiltOneAndOutlivesItsSource) {
    constexpr int CELLS = 40;
    auto built = bumpy_grid(CELLS);
    prepare_mesh_tree(*built);
    const std::vector<std::uint8_t> bytes = mesh_tree_bytes(*built);
    ASSERT_GT(bytes.size(), HEADER);
    auto read = copy_without_tree(*built);
    ASSERT_TRUE(load_mesh_tree(*read, bytes));
    ASSERT_TRUE(read->tree);
    const std::vector<float> expected = heights_under(built, CELLS);
    built.reset();
    const std::vector<float> got = heights_under(read, CELLS);
    ASSERT_EQ(got.size(), expected.size());
    int hits = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(std::isnan(got[i]), std::isnan(expected[i])) << i;
        if (!std::isnan(got[i])) {
            EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
            ++hits;
        }
    }
    EXPECT_EQ(hits, static_cast<int>(got.size())) << "every ray over the grid meets it";
    // Read back again from its own bytes: the image of a read-back tree is the same tree.
    EXPECT_EQ(mesh_tree_bytes(*read), bytes);
}

TEST(MeshTreeBytes, BytesThatAreNotAWholeTreeOfTheMeshAreRefused) {
    constexpr int CELLS = 24;
    auto mesh = bumpy_grid(CELLS);
    prepare_mesh_tree(*mesh);
    const std::vector<std::uint8_t> good = mesh_tree_bytes(*mesh);
    ASSERT_GT(good.size(), HEADER);
    const std::uint32_t nodes = word(good, NODES);
    ASSERT_GT(nodes, 2u);
    // The root is an inner node (a negative escape), the last node a leaf (a triangle).
    ASSERT_LT(get_int(good, node_word(good, 0)), 0);
    ASSERT_GE(get_int(good, node_word(good, nodes - 1)), 0);

    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&, TriangleMesh&)> damage;
    };
    const Case cases[] = {
        {"empty", [](auto& b, auto&) { b.clear(); }},
        {"cut short", [](auto& b, auto&) { b.resize(b.size() - 16); }},
        {"one byte more", [](auto& b, auto&) { b.push_back(0); }},
        {"another magic", [](auto& b, auto&) { b[0] ^= 0xFF; }},
        {"another Bullet", [](auto& b, auto&) { put_int(b, 4, get_int(b, 4) + 1); }},
        {"a mesh with one triangle less", [](auto&, auto& m) { m.indices.resize(m.indices.size() - 3); }},
        {"a mesh with one vertex more", [](auto&, auto& m) { m.vertices.push_back({0, 0, 0}); }},
        {"more nodes than the image holds", [](auto& b, auto&) { put_int(b, 20, get_int(b, 20) + 1); }},
        {"an escape past the end", [nodes](auto& b, auto&) { put_int(b, node_word(b, 0), -static_cast<std::int32_t>(nodes) - 1); }},
        {"a leaf past the triangles", [](auto& b, auto& m) {
             put_int(b, node_word(b, word(b, NODES) - 1), static_cast<std::int32_t>(m.indices.size() / 3));
         }},
        {"a leaf in another part", [](auto& b, auto&) { put_int(b, node_word(b, word(b, NODES) - 1), 1 << 21); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        auto target = copy_without_tree(*mesh);
        c.damage(bytes, *target);
        EXPECT_FALSE(load_mesh_tree(*target, bytes));
        EXPECT_FALSE(target->tree) << "the mesh is left without a tree, to be built";
    }
    auto untouched = copy_without_tree(*mesh);
    EXPECT_TRUE(load_mesh_tree(*untouched, good)) << "the cases damaged copies only";
}

TEST(MeshTreeBytes, AMeshWithoutATreeHasNoBytes) {
    const auto mesh = bumpy_grid(4);
    EXPECT_TRUE(mesh_tree_bytes(*mesh).empty());
}

}  // namespace
}  // namespace engine::physics
