/*
 * Checks the per-frame time budget for finishing tiles, the ranges of each quality preset, the
 * cutting of a mesh into square cells and the merging of layers into one far mesh. In the budget
 * tests a scene tree serves as the frame clock, a StartupProfile mark opens the budget, and spend
 * books time against it. Both TileChunks and StartupProfile hold static state, so the fixture
 * resets them around a test. The cutting and merging tests need no frames and compare plain vertex
 * arrays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/mesh.h"
#include "src/socle/startup_profile.h"
#include "src/systems/far_ring_mesh.h"
#include "src/systems/tile_chunks.h"

using namespace game;

namespace {

class TileBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::jobs::claim_main_thread_if_unset();
        StartupProfile::reset();
        TileChunks::clear();
        TileChunks::set_frame_source(&tree_);
    }
    // Runs before the members are destroyed, so tree_ is still alive while TileChunks is being
    // cleared of the state built on it.
    void TearDown() override {
        TileChunks::clear();
        StartupProfile::reset();
    }
    // One pass of the tree is one frame for TileChunks, which renews the budget and moves the idle
    // count on.
    void frame() { tree_.iteration(1.0 / 60); }

    engine::SceneTree tree_;
};

}  // namespace

TEST_F(TileBudgetTest, ClosedUntilTheWorldStandsWhateverItsSize) {
    // Even 20 ms per frame does not open the budget, so what closes it is the missing mark and not
    // its size.
    TileChunks::set_frame_budget_us(20000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(TileChunks::has_budget());
        frame();
    }
    StartupProfile::mark("monde posé");
    // No frame passes between the mark and this check: the budget opens within the same frame.
    EXPECT_TRUE(TileChunks::has_budget());
}

TEST_F(TileBudgetTest, AnOverrunEndsTheFrameButIsNotCarriedOver) {
    StartupProfile::mark("monde posé");
    ASSERT_TRUE(TileChunks::has_budget());
    TileChunks::spend(3000, "essai");
    EXPECT_TRUE(TileChunks::has_budget());
    TileChunks::spend(9000);  // a piece that ran long is finished, then the frame gives no more
    EXPECT_FALSE(TileChunks::has_budget());
    frame();
    EXPECT_TRUE(TileChunks::has_budget());
    // Gives up the rest of the frame without booking any time, so the totals below do not move.
    TileChunks::skip_frame();
    EXPECT_FALSE(TileChunks::has_budget());
    frame();
    EXPECT_TRUE(TileChunks::has_budget());
    // 3000 and 9000 microseconds make 12 ms under the common label. The named spend also counts
    // under its own label, while the unnamed one appears only in the common total.
    EXPECT_DOUBLE_EQ(StartupProfile::total_ms(TileChunks::PROFILE_LABEL), 12.0);
    EXPECT_DOUBLE_EQ(StartupProfile::total_ms("essai"), 3.0);
}

TEST_F(TileBudgetTest, IdleOnTheSixthFrameAfterTheLastSpendWhileNoTaskRuns) {
    StartupProfile::mark("monde posé");
    frame();
    ASSERT_TRUE(TileChunks::has_budget());
    TileChunks::spend(10);
    // Frames 1 to 5 after the spend still count as busy, so a short pause between two pieces of
    // work does not pass for rest.
    for (int i = 1; i <= 5; ++i) {
        frame();
        EXPECT_FALSE(TileChunks::is_idle()) << "frame " << i;
    }
    frame();
    EXPECT_TRUE(TileChunks::is_idle());
    // A running task makes the answer busy at once, and freeing the slot makes it idle at once:
    // the frames already waited are not counted again. One task fills the slot.
    TileChunks::take_task_slot();
    EXPECT_FALSE(TileChunks::is_idle());
    EXPECT_FALSE(TileChunks::task_slot_free());
    TileChunks::free_task_slot();
    EXPECT_TRUE(TileChunks::is_idle());
}

TEST(TileRanges, TreeShadowEndsAndTheFallbackRow) {
    EXPECT_NEAR(TileChunks::ranges_for("tres_bas").tree_shadow_cut_end(), 115.2544, 1e-9);
    EXPECT_NEAR(TileChunks::ranges_for("mobile").tree_shadow_cut_end(), 115.2544, 1e-9);
    EXPECT_NEAR(TileChunks::ranges_for("bas").tree_shadow_cut_end(), 112.6272, 1e-9);
    // An unknown preset name gets the row of moyen, so callers always receive a usable row.
    const TileRanges& unknown = TileChunks::ranges_for("inconnu");
    EXPECT_STREQ(unknown.preset, "moyen");
    EXPECT_TRUE(TileChunks::ranges_for("bas").is_whole("Ground"));
    EXPECT_FALSE(TileChunks::ranges_for("ultra").is_whole("Ground"));
    EXPECT_FALSE(TileChunks::ranges_for("ultra").release);
}

namespace {

using Triangle = std::array<float, 9>;

// Reads three corners through the indices, or straight from the positions when there are none. As
// nine plain floats, triangles can be sorted and compared whatever numbers their vertices carry
// after a cut.
Triangle triangle_at(const engine::render::SurfaceArrays& a, size_t first_corner) {
    Triangle t{};
    for (size_t k = 0; k < 3; ++k) {
        const size_t c = first_corner + k;
        const glm::vec3 p = a.positions[a.indices.empty() ? c : a.indices[c]];
        t[k * 3] = p.x;
        t[k * 3 + 1] = p.y;
        t[k * 3 + 2] = p.z;
    }
    return t;
}

std::vector<Triangle> triangles_of(const engine::render::SurfaceArrays& a) {
    std::vector<Triangle> out;
    const size_t corners = a.indices.empty() ? a.positions.size() : a.indices.size();
    // Written as i + 2 < corners because the count is unsigned: corners - 2 would wrap to a huge
    // number on empty arrays. It also skips an incomplete tail, so 97 loose vertices give 32
    // triangles.
    for (size_t i = 0; i + 2 < corners; i += 3) out.push_back(triangle_at(a, i));
    return out;
}

// Triangles scattered over and beyond a 400 m tile, sharing vertices when indexed, with one
// trailing vertex that makes no triangle when not.
engine::render::SurfaceArrays scattered(bool indexed) {
    engine::render::SurfaceArrays a;
    const int n = 97;
    // The remainders scatter the points without any randomness, with x and z reaching from below 0
    // to at most 429. For i = 12, x is -30 + 444 = 414, past the 400 m edge.
    for (int i = 0; i < n; ++i) {
        const float x = -30.0f + static_cast<float>((i * 37) % 460);
        const float z = -20.0f + static_cast<float>((i * 53) % 450);
        a.positions.push_back({x, 1.0f, z});
        a.colors.push_back({static_cast<float>(i) / n, 0.5f, 0.2f, 1.0f});
        // The first component repeats the vertex's red, which differs from vertex to vertex, so a
        // cut that moves one channel without the other can be noticed.
        a.custom.push_back({a.colors.back().r, 3630.0f, 1.5f, 7.9f});
    }
    if (indexed) {
        for (int i = 0; i + 2 < n; ++i) {
            // The remainder wraps the last triangles round to the first vertices: i = 94 gives 94,
            // 2 and 8.
            a.indices.insert(a.indices.end(), {static_cast<uint32_t>(i), static_cast<uint32_t>((i + 5) % n),
                                               static_cast<uint32_t>((i + 11) % n)});
        }
    }
    return a;
}

}  // namespace

TEST(TileCut, EveryTriangleLandsExactlyOnceInTheCellOfItsFirstVertex) {
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "triangle list");
        auto arrays = std::make_shared<engine::render::SurfaceArrays>(scattered(indexed));
        engine::Mesh mesh;
        mesh.add_kept_surface(arrays, {}, engine::digest_of(*arrays));
        // An origin other than zero shows whether the shift is applied when choosing the cell and
        // left out of the positions of the pieces.
        const glm::dvec2 origin{12.0, -8.0};
        const CellArrays cells = TileChunks::split_arrays(mesh, 100.0, origin, 4);

        std::vector<Triangle> cut;
        for (const auto& [c, pieces] : cells) {
            ASSERT_EQ(pieces.size(), 1u);
            const engine::render::SurfaceArrays& piece = pieces[0].arrays;
            EXPECT_EQ(piece.colors.size(), piece.positions.size()) << "channels follow their vertices";
            ASSERT_EQ(piece.custom.size(), piece.positions.size()) << "channels follow their vertices";
            for (size_t v = 0; v < piece.positions.size(); ++v) {
                EXPECT_EQ(piece.custom[v].x, piece.colors[v].r) << "vertex " << v;
            }
            for (const Triangle& t : triangles_of(piece)) {
                // t[0] and t[2] are x and z of the first corner. The cell is worked out again from
                // that corner alone, so a triangle lying across a border stays whole on one side.
                EXPECT_EQ(TileChunks::cell_of(t[0] + origin.x, t[2] + origin.y, 100.0), c);
                cut.push_back(t);
            }
        }
        std::vector<Triangle> source = triangles_of(*arrays);
        // The cut goes cell by cell and changes the order, so both lists are sorted. Comparing
        // them whole then catches a triangle that is lost, doubled or altered.
        std::sort(source.begin(), source.end());
        std::sort(cut.begin(), cut.end());
        EXPECT_EQ(cut, source);
        EXPECT_GT(cells.size(), 4u);
        EXPECT_LE(cells.size(), 16u) << "points beyond the tile join its border cells";
    }
}

TEST(TileCut, AMeshWithoutKeptArraysStaysWhole) {
    // A surface added without being kept leaves no arrays to read back, so the cut gives no cells
    // at all instead of a partial result.
    engine::Mesh mesh;
    mesh.add_surface(scattered(false));
    EXPECT_TRUE(TileChunks::split_arrays(mesh, 100.0).empty());
}

TEST(TileCut, CellsAreClampedOnlyWithAGrid) {
    struct Case {
        double x, z;
        int grid;
        glm::ivec2 cell;
    };
    // With a grid of 4 the cells stop at 0 and 3: 450 / 100 gives 4, held at 3. With a grid of 0
    // nothing is held back, and negatives round down, not towards zero, so -150 falls in cell -2.
    const Case cases[] = {
        {-0.1, 50.0, 4, {0, 0}}, {450.0, 399.9, 4, {3, 3}}, {100.0, 200.0, 4, {1, 2}},  // a boundary goes east and south
        {-0.1, -150.0, 0, {-1, -2}}, {450.0, 0.0, 0, {4, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(TileChunks::cell_of(c.x, c.z, 100.0, c.grid), c.cell) << c.x << "," << c.z;
}

TEST(TileFarMesh, AnEmptyInputStillGivesOneTriangle) {
    const engine::render::SurfaceArrays far = TileChunks::far_arrays({});
    EXPECT_EQ(far.positions.size(), 3u);
    EXPECT_EQ(far.colors.size(), 3u);
}

// A far mesh takes over from its near layers at a distance: it must show their own colours, or
// a view over the hand-over shows a seam. The table colour serves only a layer without any.
TEST(TileFarMesh, LayersKeepTheirOwnColoursElseTheirTableColourElseGrey) {
    auto coloured = std::make_shared<engine::render::SurfaceArrays>();
    coloured->positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    coloured->colors.assign(3, glm::vec4(0.9f, 0.1f, 0.1f, 1.0f));
    auto bare = std::make_shared<engine::render::SurfaceArrays>();
    bare->positions = coloured->positions;
    auto mesh_of = [](const std::shared_ptr<engine::render::SurfaceArrays>& a) {
        auto m = std::make_shared<engine::Mesh>();
        m->add_kept_surface(a, {}, engine::digest_of(*a));
        return m;
    };
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(10, 2, 30));
    // Each item adds three vertices in the order given, so indices 0, 3 and 6 below are the first
    // vertices of Roads, Ground and Buildings.
    const engine::render::SurfaceArrays far = TileChunks::far_arrays({{mesh_of(coloured), moved, "Roads"},
                                                                      {mesh_of(bare), glm::mat4(1.0f), "Ground"},
                                                                      {mesh_of(bare), glm::mat4(1.0f), "Buildings"}});
    ASSERT_EQ(far.positions.size(), 9u);
    // The second corner (1, 0, 0) plus the shift (10, 2, 30).
    EXPECT_EQ(far.positions[1], glm::vec3(11, 2, 30)) << "moved into tile space";
    EXPECT_EQ(far.colors[0], glm::vec4(0.9f, 0.1f, 0.1f, 1.0f)) << "a layer with colours keeps them";
    EXPECT_EQ(far.colors[3], TileChunks::layer_colour("Ground")) << "a bare layer takes its table colour";
    EXPECT_EQ(far.colors[6], FarRingMesh::GREY) << "a bare layer without a table colour is grey";
    // The source arrays carry no normals, so the merged mesh fills them in pointing up.
    EXPECT_EQ(far.normals[0], glm::vec3(0, 1, 0));
}

TEST(TileFarMesh, TheDemoCityTextureTableIsRead) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    // The folders are worked out from the arguments and remembered, so they are reset after each
    // change of arguments, here and again once the two colours are read.
    engine::os::Folders::reset();
    const glm::vec4 stone = TileChunks::texture_colour("landmarks/textures/tuffeau.png");
    const glm::vec4 absent = TileChunks::texture_colour("landmarks/textures/absente.png");
    engine::os::UserArgs::set_current(engine::os::UserArgs());
    engine::os::Folders::reset();
    EXPECT_FLOAT_EQ(stone.a, 1.0f);
    // Only the warm tint is checked, red above blue, so the exact colour in the data may change
    // without breaking the test.
    EXPECT_GT(stone.r, stone.b);
    // An alpha of 0 is the sign that the table has no such texture; a caller has to test it before
    // using the colour.
    EXPECT_FLOAT_EQ(absent.a, 0.0f);
}
