/*
 * Checks how tile layers are merged into one simple mesh for the distance, kept in the user's tile
 * cache, and shown by a node around the loaded window. The mesh tests go from surface arrays to a
 * packed entry and back to a mesh, without a cache. The node tests store entries first, name the
 * wanted cells, then step the node by hand and watch what it places. The cache and the mesh tables
 * are static and are cleared around each node test, whose files go to a scratch user folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.h"
#include "engine/map/cache_entry.h"
#include "engine/map/map_streamer.h"
#include "engine/map/packed_values.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/far_ring.h"
#include "src/systems/far_ring_mesh.h"
#include "src/systems/tile_cache.h"
#include "tests/support/data_folder_fixture.h"

using namespace game;
namespace fs = std::filesystem;
using engine::io::Json;
using engine::render::SurfaceArrays;

namespace {

// The digest is taken before the arrays are moved into the mesh, since the move leaves them empty.
std::shared_ptr<engine::Mesh> kept_mesh(SurfaceArrays a) {
    auto mesh = std::make_shared<engine::Mesh>();
    const engine::SurfaceDigest d = engine::digest_of(a);
    mesh->add_kept_surface(std::make_shared<const SurfaceArrays>(std::move(a)), {}, d);
    return mesh;
}

// Vertices stand in a row one metre apart, without indices. Only their number, colour and order
// matter here, and the number need not be a multiple of three.
SurfaceArrays triangles(size_t vertices, glm::vec4 colour = {1, 0, 0, 1}) {
    SurfaceArrays a;
    for (size_t i = 0; i < vertices; ++i) {
        a.positions.push_back({static_cast<float>(i), 1.0f, 0.0f});
        a.normals.push_back({0, 1, 0});
        a.colors.push_back(colour);
    }
    return a;
}

// A layer without vertex colours, which has to get its colour from elsewhere.
SurfaceArrays bare(size_t vertices) {
    SurfaceArrays a = triangles(vertices);
    a.colors.clear();
    return a;
}

// A key that cannot be unpacked fails the test through EXPECT, but the count is still returned and
// the test goes on.
size_t vertex_count(const Json& entry, const char* key) {
    std::vector<glm::vec3> v;
    EXPECT_TRUE(engine::map::unpack(entry[key], v));
    return v.size();
}

}  // namespace

TEST(FarRingMesh, MergesWholeTrianglesOfTheSolidLayersAndTheWater) {
    SurfaceArrays indexed = triangles(4);
    // Two triangles sharing an edge: four vertices become six once each index is written out as a
    // vertex of its own.
    indexed.indices = {0, 1, 2, 0, 2, 3};
    struct Case {
        const char* what;
        std::vector<FarItem> items;
        size_t solid;  // vertices
        size_t water;
    };
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
    // Ten vertices hold three whole triangles, so nine are kept and the tenth is dropped. The last
    // case mixes both kinds, and its six water vertices must not be counted with the three solid
    // ones.
    const std::vector<Case> cases = {
        {"ten vertices give three triangles", {{kept_mesh(triangles(10)), glm::mat4(1.0f), "Buildings"}}, 9, 0},
        {"an indexed layer is laid out", {{kept_mesh(indexed), glm::mat4(1.0f), "Ground"}}, 6, 0},
        {"roads stay out of the ring", {{kept_mesh(triangles(3)), glm::mat4(1.0f), "Roads"}}, 0, 0},
        {"water goes to its own surface",
         {{kept_mesh(triangles(6)), moved, "Water"}, {kept_mesh(triangles(3)), glm::mat4(1.0f), "Buildings"}}, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json entry = FarRingMesh::data(c.items);
        EXPECT_EQ(vertex_count(entry, "v"), c.solid);
        EXPECT_EQ(vertex_count(entry, "n"), c.solid);
        EXPECT_EQ(vertex_count(entry, "w"), c.water);
        std::vector<glm::vec4> colours;
        ASSERT_TRUE(engine::map::unpack_colours(entry["c"], colours));
        EXPECT_EQ(colours.size(), c.solid);
        const std::shared_ptr<engine::Mesh> mesh = FarRingMesh::build(entry, {});
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->surface_count(), c.water > 0 ? 2 : 1) << "a mesh always has its solid surface";
        // With nothing solid, as for roads alone, the surface is still there and holds a single
        // triangle of three vertices.
        EXPECT_EQ(mesh->digests().at(0).vertex_count, c.solid > 0 ? c.solid : 3U);
    }
}

TEST(FarRingMesh, LayersKeepTheirOwnColoursAndBareOnesTakeTheirTableColour) {
    // Three layers of three vertices are joined in the order given, so places 0, 3 and 6 are the
    // first vertex of each.
    const Json entry = FarRingMesh::data({{kept_mesh(triangles(3, {0.1f, 0.2f, 0.3f, 1})), glm::mat4(1.0f), "Buildings"},
                                          {kept_mesh(triangles(3, {0.1f, 0.2f, 0.3f, 1})), glm::mat4(1.0f), "Ground"},
                                          {kept_mesh(bare(3)), glm::mat4(1.0f), "Ground"}});
    std::vector<glm::vec4> c;
    ASSERT_TRUE(engine::map::unpack_colours(entry["c"], c));
    ASSERT_EQ(c.size(), 9U);
    EXPECT_EQ(c[0], glm::vec4(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(c[3], glm::vec4(0.1f, 0.2f, 0.3f, 1)) << "the ring shows a coloured layer as its tile does";
    EXPECT_EQ(c[6], TileChunks::layer_colour("Ground"));
    // Here the key for the solid vertices is absent altogether. An entry that has the key with no
    // vertices in it, as in the roads case, does build a mesh.
    EXPECT_FALSE(FarRingMesh::build(Json{{"w", 1}}, {})) << "an entry without solid vertices gives no mesh";
}

namespace {

// A user tile cache holding far-ring entries, and the ring node alone in a tree.
class FarRingTest : public DataFolderTest {
protected:
    // The user folder is set before the cache is cleared, so the cache starts afresh in the
    // scratch folder. Without threads the work is done inside step, which lets a test count
    // frames. Cells lie 100 m apart, and the callback records the order in which they are placed.
    void SetUp() override {
        DataFolderTest::SetUp();
        use_args({"--user-dir=" + (data / "user").string()});
        TileCache::clear();
        FarRingMesh::clear();
        ring_ = tree_.root()->add(std::make_unique<FarRing>());
        ring_->set_threaded(false);
        ring_->set_origin_of([](glm::ivec2 c) { return glm::dvec2(c.x * 100.0, c.y * 100.0); });
        ring_->set_placed_callback([this](glm::ivec2 c) { placed_.push_back(c); });
    }
    void TearDown() override {
        TileCache::clear();
        FarRingMesh::clear();
        DataFolderTest::TearDown();
    }
    // Goes through the same store call as the game's entries, with a key made from the cell so
    // that no two cells share one.
    void store(glm::ivec2 c) {
        FarInputs in;
        in.ring = {{kept_mesh(triangles(3)), glm::mat4(1.0f), "Buildings"}};
        in.ring_key = FarRingMesh::key("tuile " + std::to_string(c.x) + "," + std::to_string(c.y));
        in.ring_cell = c;
        FarRingMesh::store(in);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) ring_->step();
    }

    engine::SceneTree tree_;
    // The tree owns the node; this pointer is good only as long as tree_ is.
    FarRing* ring_ = nullptr;
    std::vector<glm::ivec2> placed_;
};

}  // namespace

TEST_F(FarRingTest, ShowsTheNearestCellsFirstOnePerFrameInTheWantedOrderAmongEquals) {
    for (const glm::ivec2 c : {glm::ivec2{3, 0}, {0, 2}, {2, 0}, {1, 1}}) store(c);
    EXPECT_EQ(FarRingMesh::stored(), 4);
    // From (0, 0) the distances are about 1.4 for (1, 1), 2 for (0, 2) and (2, 0), and 3 for (3,
    // 0). The two equal ones keep their order in this list. Cell (9, 9) was never stored.
    ring_->set_wanted({{3, 0}, {0, 2}, {2, 0}, {1, 1}, {9, 9}}, {0, 0});
    // A single step places a single cell although four are ready.
    run(1);
    ASSERT_EQ(placed_.size(), 1U);
    run(10);
    EXPECT_EQ(placed_, (std::vector<glm::ivec2>{{1, 1}, {0, 2}, {2, 0}, {3, 0}}));
    EXPECT_TRUE(ring_->is_idle());
    EXPECT_FALSE(ring_->is_shown({9, 9})) << "a cell without an entry";
    auto* node = dynamic_cast<engine::MeshInstance3D*>(ring_->find_child("lointain_0_2"));
    ASSERT_NE(node, nullptr);
    // The second number of a cell runs along world z, so cell (0, 2) stands at z = 200.
    EXPECT_EQ(node->position(), glm::vec3(0, 0, 200));
    EXPECT_EQ(node->cast_shadows(), engine::render::ShadowCasting::off);

    // No step follows, so the removals below must happen within this call.
    ring_->set_wanted({{0, 2}}, {0, 0});
    EXPECT_EQ(ring_->find_child("lointain_1_1"), nullptr) << "freed at once";
    // Cells (1, 1), (2, 0) and (3, 0) were shown and go; (9, 9) was never shown and is not
    // counted.
    EXPECT_EQ(ring_->dropped_count(), 3);
    EXPECT_TRUE(ring_->is_shown({0, 2}));
}

TEST_F(FarRingTest, AnUnreadableEntryIsForgottenAndAStaleOneIsShown) {
    store({1, 0});
    const auto entries = TileCache::newest_entries(FarRingMesh::CACHE);
    // The file keeps its name and place, so it is still found as the newest for its cell and fails
    // only when it is read.
    std::ofstream(entries.at({1, 0}), std::ios::binary | std::ios::trunc) << "abîmé";
    // An entry of another key: the ring shows the newest file of a cell whatever its key.
    const fs::path stale = data / "user" / TileCache::FOLDER / TileCache::entry_path(FarRingMesh::CACHE, 2, 0, "ancienne clé");
    ASSERT_TRUE(engine::map::write_cache_entry(stale, TileCache::header_of("ancienne clé"),
                                               engine::map::encode_value(FarRingMesh::data({{kept_mesh(triangles(3)), glm::mat4(1.0f), "Ground"}})),
                                               "test"));
    ring_->set_wanted({{1, 0}, {2, 0}}, {0, 0});
    run(5);
    // The bad entry leaves its own cell empty and does not hold up the one after it.
    EXPECT_FALSE(ring_->is_shown({1, 0}));
    EXPECT_TRUE(ring_->is_shown({2, 0}));
}

TEST_F(FarRingTest, TheWindowsRingIsTheCellsAroundItOutsideIt) {
    ring_->window_changed(engine::map::TileRect{10, 10, 3, 3}, 1);
    // A window of 3 × 3 tiles with one more on each side makes 5 × 5 = 25, less the 9 the window
    // itself covers, leaving 16.
    EXPECT_EQ(ring_->wanted().size(), 25U - 9U);
    for (const glm::ivec2 c : ring_->wanted()) EXPECT_FALSE(c.x >= 10 && c.x < 13 && c.y >= 10 && c.y < 13);
}

TEST_F(FarRingTest, WithTheCacheOffNothingIsStoredOrShown) {
    use_args({"--user-dir=" + (data / "user").string(), TileCache::ARG_OFF});
    // The cache has to be cleared for the new argument to count, since SetUp already started it
    // with the cache on.
    TileCache::clear();
    store({1, 1});
    EXPECT_EQ(FarRingMesh::stored(), 0);
    ring_->set_wanted({{1, 1}}, {0, 0});
    run(3);
    EXPECT_FALSE(ring_->is_shown({1, 1}));
}
