// The ferry's lookout: swimmers and hulls on the path ahead, what touches the boat's own box,
// what lies off the path, behind or beyond sight; the float's pose.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "src/navibus/ferry_float.h"
#include "src/navibus/ferry_lookout.h"
#include "tests/src/navibus/ferry_test_routes.h"

namespace game {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double HALF_LENGTH = 10.0;
constexpr double HALF_WIDTH = 2.6;

// A straight path north, 1 km; the boat's centre at 100 m (world z = -100).
class FerryLookoutTest : public ::testing::Test {
protected:
    double free(std::vector<FerryObstacle> obstacles) const {
        return FerryLookout::free_distance(*route->line, 100.0, obstacles, HALF_LENGTH, HALF_WIDTH);
    }
    static FerryObstacle swimmer(double east, double north) { return FerryLookout::swimmer({east, 1.0, -north}); }

    std::shared_ptr<FerryRoute> route = ferry_test::route({{0, 0}, {0, 500}, {0, 1000}}, {"A", "B"}, {0, 1000});
};

TEST_F(FerryLookoutTest, SwimmersAhead) {
    struct Case {
        const char* what;
        double east, north;
        double free;
    };
    const Case cases[] = {
        {"40 m ahead on the path", 0.0, 140.0, 19.5},
        {"40 m ahead, 5 m aside", 5.0, 140.0, 19.5},
        {"40 m ahead, 5.2 m aside", 5.2, 140.0, INF},
        {"just beyond the bow", 0.0, 115.0, 0.0},
        {"beside the middle within 5.1 m", 5.0, 100.0, 0.0},
        {"beside the middle, 5.2 m off", -5.2, 100.0, INF},
        {"at the stern", 0.0, 91.0, 0.0},
        {"behind", 0.0, 80.0, INF},
        {"beyond sight", 0.0, 205.0, INF},
    };
    for (const Case& c : cases) {
        const double got = free({swimmer(c.east, c.north)});
        if (std::isinf(c.free)) EXPECT_EQ(got, INF) << c.what;
        else EXPECT_NEAR(got, c.free, 1e-9) << c.what;
    }
    EXPECT_EQ(free({}), INF);
    // The nearest of several counts.
    EXPECT_NEAR(free({swimmer(0.0, 180.0), swimmer(1.0, 140.0)}), 19.5, 1e-9);
}

TEST_F(FerryLookoutTest, HullsAreCirclesFromBowToStern) {
    std::vector<FerryObstacle> circles;
    FerryLookout::hull({0.0, -300.0}, {0.0, 0.0, -1.0}, HALF_LENGTH, HALF_WIDTH, circles);
    ASSERT_EQ(circles.size(), 9u);
    for (size_t i = 0; i < circles.size(); ++i) {
        EXPECT_DOUBLE_EQ(circles[i].radius, 2.6);
        EXPECT_DOUBLE_EQ(circles[i].margin, FerryLookout::BOAT_MARGIN);
        EXPECT_DOUBLE_EQ(circles[i].gap, FerryLookout::BOAT_GAP);
        if (i > 0) {
            EXPECT_NEAR(glm::length(circles[i].xz - circles[i - 1].xz), 1.85, 1e-9);
        }
    }
    EXPECT_NEAR(circles.front().xz.y, -300.0 + 7.4, 1e-9);
    EXPECT_NEAR(circles.back().xz.y, -300.0 - 7.4, 1e-9);
    // Another hull centred 40 m ahead: its nearest circle (32.6 m) less the bow, radius and gap.
    std::vector<FerryObstacle> ahead;
    FerryLookout::hull({0.0, -140.0}, {0.0, 0.0, 1.0}, HALF_LENGTH, HALF_WIDTH, ahead);
    EXPECT_NEAR(free(ahead), 32.6 - 10.0 - 2.6 - 6.0, 1e-9);
    // Abreast at 6.2 m it is reached, at 6.3 m not.
    std::vector<FerryObstacle> side;
    FerryLookout::hull({6.2, -160.0}, {0.0, 0.0, -1.0}, HALF_LENGTH, HALF_WIDTH, side);
    EXPECT_LT(free(side), INF);
    side.clear();
    FerryLookout::hull({6.3, -160.0}, {0.0, 0.0, -1.0}, HALF_LENGTH, HALF_WIDTH, side);
    EXPECT_EQ(free(side), INF);
}

TEST(FerryFloat, PoseHeelsAwayFromTheTurnAndTrimsBowUp) {
    FerryFloat f;
    (void)f.step(0.0, 3.0);
    // At the float's clock 0 and phase 0 the swell is at its mean: only heel and trim remain.
    const engine::Transform3D turning = f.pose({10.0, -20.0}, {0.0, 0.0, -1.0}, 0.0, 0.1, 5.2);
    EXPECT_NEAR(turning.origin.x, 10.0f, 1e-6);
    EXPECT_NEAR(turning.origin.y, 3.0f, 1e-6);
    EXPECT_NEAR(turning.origin.z, -20.0f, 1e-6);
    // Turning to starboard, the starboard side rises: the hull heels to port.
    EXPECT_NEAR(turning.basis[0].y, std::sin(0.035), 1e-6);
    // A sharp turn heels no more than the largest lean.
    const engine::Transform3D sharp = f.pose({0.0, 0.0}, {0.0, 0.0, -1.0}, 0.0, -2.0, 5.2);
    EXPECT_NEAR(sharp.basis[0].y, -std::sin(FerryFloat::MAX_LEAN), 1e-6);
    // Full speed ahead, heading east: the bow (-z of the hull) points east and up by the trim.
    const engine::Transform3D cruise = f.pose({0.0, 0.0}, {1.0, 0.05, 0.0}, 5.2, 0.0, 5.2);
    const glm::vec3 bow = -cruise.basis[2];
    EXPECT_NEAR(bow.x, std::cos(FerryFloat::TRIM), 1e-6);
    EXPECT_NEAR(bow.y, std::sin(FerryFloat::TRIM), 1e-6);
    EXPECT_NEAR(glm::length(cruise.basis[0]), 1.0f, 1e-6);
    // Without a horizontal heading the hull faces north (the world's -z).
    EXPECT_NEAR(-f.pose({0.0, 0.0}, {0.0, 1.0, 0.0}, 0.0, 0.0, 5.2).basis[2].z, -1.0f, 1e-6);
}

TEST(FerryFloat, LevelSnapsOnceThenFollowsAtItsRate) {
    FerryFloat f(1.3);
    EXPECT_FALSE(f.level);
    EXPECT_DOUBLE_EQ(f.step(0.5, 2.0), 2.0);
    EXPECT_DOUBLE_EQ(f.step(1.0, 3.0), 2.25);
    EXPECT_DOUBLE_EQ(f.step(1.0, 0.0), 2.0);
    EXPECT_DOUBLE_EQ(f.clock, 2.5);
    f.forget_level();
    EXPECT_DOUBLE_EQ(f.step(0.1, -1.0), -1.0);
}

}  // namespace
}  // namespace game
