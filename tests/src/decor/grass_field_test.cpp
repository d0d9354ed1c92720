// The grass field's lattice: its hash, its buffers and the strips of a lawn.

#include "src/decor/grass_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/jobs/worker_pool.h"
#include "engine/scene3d/camera3d.h"
#include "src/systems/furniture_quality.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

TEST(GrassField, CellHashKeepsTheSignOfItsShifts) {
    struct Case {
        int64_t ix, iz, k;
        int expected;  // / 65536
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 5798}, Case{0, 1, 0, 58224}, Case{-1, 0, 0, 48117}}) {
        EXPECT_FLOAT_EQ(GrassField::cell_hash(c.ix, c.iz, c.k), static_cast<float>(c.expected) / 65536.0F)
            << c.ix << ", " << c.iz << ", " << c.k;
    }
    // Far lattice cells wrap without harm and stay in [0, 1).
    const float far = GrassField::cell_hash(-40000000, 40000000, 5);
    EXPECT_GE(far, 0.0F);
    EXPECT_LT(far, 1.0F);
}

std::shared_ptr<const GrassResult> lawn(glm::dvec2 origin, std::vector<float> spans) {
    auto r = std::make_shared<GrassResult>();
    r->origin = origin;
    r->spans = std::move(spans);
    r->height = [](double x, double z) { return 0.01 * x - 0.02 * z; };
    return r;
}

// The tufts of a buffer as their lattice positions before jitter can no longer be read; their
// world x/z rounded to the millimetre serve.
std::multiset<std::pair<long, long>> positions(const std::vector<float>& buffer) {
    std::multiset<std::pair<long, long>> out;
    for (size_t i = 0; i + GrassField::STRIDE <= buffer.size(); i += GrassField::STRIDE) {
        out.insert({std::lround(buffer[i + 3] * 1000.0F), std::lround(buffer[i + 11] * 1000.0F)});
    }
    return out;
}

TEST(GrassField, TheSameGroundGivesTheSameTuftsWhereverTheCameraWent) {
    const std::vector<std::shared_ptr<const GrassResult>> ground = {lawn({100.0, 200.0}, {0.0F, 0.0F, 30.0F, 1.0F, 2.0F, 25.0F, 2.0F, 0.0F, 30.0F})};
    const std::vector<float> a = GrassField::build_buffer(ground, {115.0, 201.5}, 40.0, 0.25);
    const std::vector<float> b = GrassField::build_buffer(ground, {115.0, 201.5}, 40.0, 0.25);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size() % GrassField::STRIDE, 0U);
    // From elsewhere, the tufts both builds reach are the very same ones.
    const auto here = positions(a);
    const auto there = positions(GrassField::build_buffer(ground, {112.0, 200.0}, 40.0, 0.25));
    EXPECT_EQ(here, there);  // the reach covers the whole lawn from both places
    // Each record: a turn and a uniform scale, the ground's height, its custom values.
    for (size_t i = 0; i < a.size(); i += GrassField::STRIDE) {
        const float sc = a[i + 5];
        EXPECT_NEAR(a[i] * a[i] + a[i + 2] * a[i + 2], sc * sc, 1e-4F);
        EXPECT_GE(sc, 0.8F);
        EXPECT_LE(sc, 1.25F);
        EXPECT_NEAR(a[i + 7], 0.01F * a[i + 3] - 0.02F * a[i + 11], 1e-3F);
        EXPECT_GE(a[i + 12], 0.86F);
        EXPECT_LE(a[i + 15], 1.3F);
    }
}

TEST(GrassField, ARowOnAStripsFarEdgeBelongsToTheNextStripOnly) {
    // Two strips stacked at z 0..1 and 1..2 on a 0.25 m lattice: the row z = 1 lies on the first
    // strip's far edge.
    const auto one = lawn({0.0, 0.0}, {0.0F, 0.0F, 1.0F});
    const auto two = lawn({0.0, 0.0}, {0.0F, 0.0F, 1.0F, 1.0F, 0.0F, 1.0F});
    const size_t first = GrassField::build_buffer({one}, {0.5, 1.0}, 20.0, 0.25).size() / GrassField::STRIDE;
    const size_t both = GrassField::build_buffer({two}, {0.5, 1.0}, 20.0, 0.25).size() / GrassField::STRIDE;
    // Rows 0, 0.25, 0.5, 0.75 in the first, 1 to 1.75 in the second; five columns each, ends included.
    EXPECT_EQ(first, 4U * 5U);
    EXPECT_EQ(both, 8U * 5U);
    // Out of reach: nothing; a spacing of 0: nothing.
    EXPECT_TRUE(GrassField::build_buffer({one}, {100.0, 100.0}, 20.0, 0.25).empty());
    EXPECT_TRUE(GrassField::build_buffer({one}, {0.5, 0.5}, 20.0, 0.0).empty());
}

TEST(GrassField, TheBuildStopsAtItsCap) {
    // A 400 m wide lawn 40 m deep at a 0.1 m spacing holds far more than the cap.
    std::vector<float> spans;
    for (int z = 0; z < 40; ++z) spans.insert(spans.end(), {static_cast<float>(z), 0.0F, 400.0F});
    const std::vector<float> buffer = GrassField::build_buffer({lawn({0.0, 0.0}, spans)}, {200.0, 20.0}, 300.0, 0.1);
    EXPECT_EQ(buffer.size(), static_cast<size_t>(GrassField::MAX_INSTANCES) * GrassField::STRIDE);
}

TEST(GrassField, TuftIsFourUprightBladesInsideItsBounds) {
    const engine::render::SurfaceArrays tuft = GrassField::tuft_mesh();
    ASSERT_EQ(tuft.positions.size(), static_cast<size_t>(GrassField::BLADES) * 3);
    for (size_t i = 0; i < tuft.positions.size(); ++i) {
        const glm::vec3 p = tuft.positions[i];
        EXPECT_GE(p.x, -0.2F);
        EXPECT_LE(p.x, 0.2F);
        EXPECT_GE(p.y, 0.0F);
        EXPECT_LE(p.y, 0.25F);
        EXPECT_EQ(tuft.normals[i], glm::vec3(0.0F, 1.0F, 0.0F));
    }
    // Each blade's tip stands above its base.
    for (size_t t = 0; t < tuft.positions.size(); t += 3) EXPECT_GT(tuft.positions[t + 2].y, 0.07F);
}

TEST(GrassField, StripsOfALawnFollowItsOutlineAndHoles) {
    // A 10 × 4 m lawn at (2, 3) with a 2 × 2 m bed cut out at (5, 4).
    const std::vector<std::vector<glm::dvec2>> outer = {{{2.0, 3.0}, {12.0, 3.0}, {12.0, 7.0}, {2.0, 7.0}}};
    const std::vector<std::vector<glm::dvec2>> hole = {{{5.0, 4.0}, {7.0, 4.0}, {7.0, 6.0}, {5.0, 6.0}}};
    const std::vector<float> strips = GrassLayer::strips_of(outer, hole, 20.0);
    const std::vector<float> expected = {3.0F, 2.0F, 12.0F, 4.0F, 2.0F, 5.0F, 4.0F, 7.0F, 12.0F,
                                         5.0F, 2.0F, 5.0F, 5.0F, 7.0F, 12.0F, 6.0F, 2.0F, 12.0F};
    EXPECT_EQ(strips, expected);
    // A ring reaching past the tile is kept to it.
    const std::vector<float> clipped = GrassLayer::strips_of({{{-5.0, 0.0}, {5.0, 0.0}, {5.0, 1.0}, {-5.0, 1.0}}}, {}, 20.0);
    EXPECT_EQ(clipped, (std::vector<float>{0.0F, 0.0F, 5.0F}));
}

// The field node in a tree with a camera, on the "moyen" profile (10 m of grass at 0.28 m).
class GrassFieldNode : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        FurnitureQuality::set_override("moyen");
        GrassField::enabled() = true;
        camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->make_current();
        camera->set_global_position({20.0F, 1.7F, 20.0F});
    }
    void TearDown() override {
        GrassField::enabled() = true;
        FurnitureQuality::set_override("");
        NullRendererTest::TearDown();
    }
    // A 60 × 60 m lawn with its corner at `corner`, as a tile's grass layer.
    GrassLayer* add_lawn(glm::dvec2 corner, float side = 60.0F) {
        std::vector<float> spans;
        for (int z = 0; z < static_cast<int>(side); ++z) spans.insert(spans.end(), {static_cast<float>(z), 0.0F, side});
        return tree.root()->emplace_child<GrassLayer>(lawn(corner, spans));
    }
    // A few frames, each letting a started build finish.
    int settle() {
        for (int i = 0; i < 4; ++i) {
            tree.iteration(1.0 / 60.0);
            engine::jobs::WorkerPool::shared().wait_idle();
        }
        GrassField* field = GrassField::instance();
        return field != nullptr ? field->drawn() : -1;
    }

    engine::SceneTree tree;
    engine::Camera3D* camera = nullptr;
};

TEST_F(GrassFieldNode, RebuildsAfterThreeMetresOrARegistryChange) {
    add_lawn({0.0, 0.0});
    // 17 m from the lawn's north edge: a whole disc of 16 m (radius and margin) of lattice.
    camera->set_global_position({30.0F, 1.7F, 17.0F});
    const int first = settle();
    ASSERT_NE(GrassField::instance(), nullptr);
    EXPECT_EQ(GrassField::instance()->name(), GrassField::NODE_NAME);
    EXPECT_NEAR(first, 3.14159 * 16.0 * 16.0 / (0.28 * 0.28), 200.0);
    // Towards the edge: 2.9 m keeps the tufts as they were, 3.1 m rebuilds a disc the edge cuts.
    camera->set_global_position({30.0F, 1.7F, 14.1F});
    EXPECT_EQ(settle(), first);
    camera->set_global_position({30.0F, 1.7F, 13.9F});
    const int cut = settle();
    EXPECT_LT(cut, first);
    // A lawn registered beyond that edge rebuilds where the camera stands.
    add_lawn({0.0, -60.0});
    EXPECT_NEAR(settle(), first, 200);
}

TEST_F(GrassFieldNode, NoneAboveTheRadiusNorWhenSwitchedOff) {
    add_lawn({0.0, 0.0});
    camera->set_global_position({20.0F, 9.5F, 20.0F});
    EXPECT_GT(settle(), 0);
    camera->set_global_position({20.0F, 10.5F, 20.0F});
    EXPECT_EQ(settle(), 0);
    camera->set_global_position({20.0F, 1.7F, 20.0F});
    EXPECT_GT(settle(), 0);
    GrassField::enabled() = false;
    EXPECT_EQ(settle(), 0);
}

TEST_F(GrassFieldNode, NoFieldWithoutAGrassRadius) {
    FurnitureQuality::set_override("bas");
    add_lawn({0.0, 0.0});
    settle();
    EXPECT_EQ(GrassField::instance(), nullptr);
}

}  // namespace
}  // namespace game
