// A tram platform's slab in the world collider: a wheel's ray finds the ground up to the drawn
// edge and the platform's top past the edge's slope, a walker's capsule walks onto it from the
// side, and a platform too thin for the slopes still stands, with upright edges.

#include <gtest/gtest.h>

#include <cmath>

#include "src/systems/platform_collider.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/collider_faces.h"

namespace {

using game::PlatformCollider;

constexpr double TOP = 0.36;  // m: a track at 0.06 and the slab 0.3 above it

// A platform along x from 10 to 40, between z = 20 and z = 20 + width, its top rising 0.01 m a
// metre along x (the track's slope), outlined clockwise or counter-clockwise.
game::GlobalSlab platform(double width, bool clockwise = false) {
    game::GlobalSlab s;
    s.poly = {{10.0, 20.0}, {40.0, 20.0}, {40.0, 20.0 + width}, {10.0, 20.0 + width}};
    if (clockwise) std::swap(s.poly[1], s.poly[3]);
    s.rect = engine::geom::bounds_of(s.poly);
    s.height = [](glm::dvec2 w) { return TOP + 0.01 * (w.x - 10.0); };
    s.platform = true;
    return s;
}

std::vector<glm::vec3> faces_of(const game::GlobalSlab& slab, glm::dvec2 origin = {0.0, 0.0}) {
    std::vector<glm::vec3> out;
    PlatformCollider::add_faces(out, slab, origin);
    return out;
}

class PlatformColliderTest : public ::testing::Test {
protected:
    void SetUp() override { game::TerrainManager::clear(); }
};

TEST_F(PlatformColliderTest, AWheelMeetsTheSlabAtItsDrawnEdgeAndRidesItsTop) {
    const float run = static_cast<float>(PlatformCollider::EDGE_RUN);
    for (const bool clockwise : {false, true}) {
        const game::ColliderFaces w(faces_of(platform(3.0, clockwise)));
        struct Case {
            float x, z;
            float height;  // NAN: somewhere on the slope, strictly between the ground and the top
            const char* where;
        };
        const float top_at_20 = static_cast<float>(TOP + 0.1);
        for (const Case& c : {Case{20.0F, 19.9F, 0.0F, "beside the long edge"}, Case{20.0F, 20.0F - 0.02F, 0.0F, "at the drawn edge"},
                              Case{20.0F, 20.0F + run * 0.5F, NAN, "on the edge's slope"},
                              Case{20.0F, 20.0F + run + 0.05F, top_at_20, "just past the slope"},
                              Case{20.0F, 21.5F, top_at_20, "the middle"}, Case{35.0F, 21.5F, static_cast<float>(TOP + 0.25), "further along"},
                              Case{20.0F, 23.0F - run - 0.05F, top_at_20, "by the track side"},
                              Case{9.9F, 21.5F, 0.0F, "beyond the end"}, Case{10.0F + run + 0.05F, 21.5F, static_cast<float>(TOP + 0.0065), "past the end's slope"}}) {
            const float h = w.ground_at(c.x, c.z);
            if (std::isnan(c.height)) {
                EXPECT_GT(h, 0.05F) << c.where << (clockwise ? " (clockwise)" : "");
                EXPECT_LT(h, top_at_20 - 0.05F) << c.where << (clockwise ? " (clockwise)" : "");
            } else {
                EXPECT_NEAR(h, c.height, 0.01F) << c.where << (clockwise ? " (clockwise)" : "");
            }
        }
    }
    // The faces are local to the tile's origin.
    const game::ColliderFaces moved(faces_of(platform(3.0), {100.0, -50.0}));
    EXPECT_NEAR(moved.ground_at(20.0F - 100.0F, 21.5F + 50.0F), TOP + 0.1, 0.01);
}

TEST_F(PlatformColliderTest, AWalkerWalksOntoThePlatformFromTheSide) {
    game::ColliderFaces w(faces_of(platform(3.0)));
    // From the ground beside the long edge, at 2 m/s across it (towards +z).
    const glm::vec3 end = w.walk({20.0F, 0.02F, 18.5F}, {0.0F, -3.0F, 2.0F}, 90);
    EXPECT_GT(end.z, 21.0F) << "held at the platform's edge";
    EXPECT_NEAR(end.y, TOP + 0.01 * (end.x - 10.0), 0.03);
}

TEST_F(PlatformColliderTest, ANarrowPlatformStandsUprightEdgesAndARefusedOneNothing) {
    // 1 m wide: no room for two slopes; the top covers the whole outline.
    const game::ColliderFaces narrow(faces_of(platform(1.0)));
    EXPECT_NEAR(narrow.ground_at(20.0F, 20.05F), TOP + 0.1, 0.01);
    EXPECT_NEAR(narrow.ground_at(20.0F, 20.95F), TOP + 0.1, 0.01);
    EXPECT_NEAR(narrow.ground_at(20.0F, 19.95F), 0.0, 0.01);
    // No height, an outline of two points, or larger than any line may hold: nothing.
    game::GlobalSlab blind = platform(3.0);
    blind.height = nullptr;
    EXPECT_TRUE(faces_of(blind).empty());
    game::GlobalSlab flat = platform(3.0);
    flat.poly.resize(2);
    EXPECT_TRUE(faces_of(flat).empty());
    game::GlobalSlab huge = platform(3.0);
    huge.poly = {{0.0, 0.0}, {2000.0, 0.0}, {2000.0, 3.0}, {0.0, 3.0}};
    EXPECT_TRUE(faces_of(huge).empty());
}

TEST_F(PlatformColliderTest, InsetShrinksEachEdgeByTheRun) {
    // A rectangle, either way round, with its closing point repeated.
    for (const bool clockwise : {false, true}) {
        engine::geom::Ring ring = {{0.0, 0.0}, {10.0, 0.0}, {10.0, 4.0}, {0.0, 4.0}, {0.0, 0.0}};
        if (clockwise) std::swap(ring[1], ring[3]);
        const engine::geom::Ring in = PlatformCollider::inset(ring, 0.5);
        ASSERT_EQ(in.size(), 4U);
        const engine::geom::Rect2 box = engine::geom::bounds_of(in);
        EXPECT_NEAR(box.min.x, 0.5, 1e-9);
        EXPECT_NEAR(box.max.x, 9.5, 1e-9);
        EXPECT_NEAR(box.min.y, 0.5, 1e-9);
        EXPECT_NEAR(box.max.y, 3.5, 1e-9);
    }
    // Too thin for the run, or no area at all.
    EXPECT_TRUE(PlatformCollider::inset(engine::geom::Ring{{0.0, 0.0}, {10.0, 0.0}, {10.0, 0.8}, {0.0, 0.8}}, 0.5).empty());
    EXPECT_TRUE(PlatformCollider::inset(engine::geom::Ring{{0.0, 0.0}, {10.0, 0.0}, {20.0, 0.0}}, 0.5).empty());
}

}  // namespace
