#include "src/systems/landmark_exclusions.h"

#include <cmath>

#include "tests/support/ground_fixture.h"

namespace game {
namespace {

class LandmarkExclusionsTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        LandmarkExclusions::clear();
        load_flat_terrain(20.0);
        const glm::dvec2 o = TerrainManager::world_to_gps({0.0, 0.0});
        write("landmarks/fosse.json",
              engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f},
                  "outline": [[-20, -20], [40, -20], [40, 40], [-20, 40]],
                  "ground_cuts": [
                      {"polygon": [[0, 0], [10, 0], [10, 10], [0, 10]],
                       "floor_grid": {"x0": 0, "y0": 0, "step": 2, "nx": 3, "ny": 2, "z": [0, 1, 2, 2, 3, 4]}},
                      {"polygon": [[20, 0], [30, 0], [30, 10], [20, 10]], "floor": -3}]})",
                             o.x, o.y));
    }
    void TearDown() override {
        LandmarkExclusions::clear();
        GroundFixture::TearDown();
    }
};

TEST_F(LandmarkExclusionsTest, GradedFloorsAreBilinearAndClampedAtTheirEdges) {
    const GroundCutList cuts = LandmarkExclusions::cuts();
    ASSERT_EQ(cuts.size(), 2U);
    const double ground = cuts[0]->ground;
    EXPECT_NEAR(ground, 20.0, 1e-9);
    EXPECT_NEAR(cuts[0]->floor, ground, 1e-6);
    // 1 m east and 1 m north of the origin (north is −z).
    EXPECT_NEAR(LandmarkExclusions::cut_floor_at(*cuts[0], {1.0, -1.0}), ground + 1.5, 1e-6);
    EXPECT_NEAR(LandmarkExclusions::cut_floor_at(*cuts[0], {10.0, -1.0}), ground + 3.0, 0.01);
    EXPECT_NEAR(LandmarkExclusions::graded_floor_at({1.0, -1.0}), ground + 1.5, 1e-6);
    EXPECT_TRUE(std::isnan(LandmarkExclusions::graded_floor_at({25.0, -5.0})));  // a flat cut
    EXPECT_TRUE(LandmarkExclusions::in_ground_cut({25.0, -5.0}));
    EXPECT_TRUE(LandmarkExclusions::contains({35.0, -35.0}));
    EXPECT_FALSE(LandmarkExclusions::contains({50.0, 0.0}));
}

TEST_F(LandmarkExclusionsTest, GroundNearACutIsPulledBelowItsFloor) {
    const GroundCutList cuts = LandmarkExclusions::cuts();
    const GroundCutList flat = {cuts[1]};  // floor 17 m
    const glm::dvec2 outside(33.0, -5.0);    // 3 m east of the cut
    EXPECT_NEAR(LandmarkExclusions::cut_ground_height(outside, 20.0, 5.0, flat), 16.85, 1e-6);
    EXPECT_NEAR(LandmarkExclusions::cut_ground_height(outside, 20.0, 2.0, flat), 20.0, 1e-6);
    EXPECT_NEAR(LandmarkExclusions::cut_ground_height(outside, 17.1, 5.0, flat), 17.1, 1e-6);
}

TEST_F(LandmarkExclusionsTest, ListsFollowTheReferenceTile) {
    const glm::dvec2 before = LandmarkExclusions::cuts()[1]->rect.min;
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(0.0, 1.0));
    const glm::dvec2 after = LandmarkExclusions::cuts()[1]->rect.min;
    EXPECT_NEAR(after.y, before.y - engine::map::TILE_SIZE, 1e-6);
}

}  // namespace
}  // namespace game
