#include "src/rides/ride_service.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(RideService, DistanceToAPolylineIsToItsNearestSegment) {
    const std::vector<glm::vec2> route{{0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}, {100.0, 50.0}};
    struct Case {
        glm::vec2 p;
        double want;
        const char* what;
    };
    for (const Case& c : {Case{{50.0, 30.0}, 30.0, "across the first segment's middle"},
                          Case{{-30.0, -40.0}, 50.0, "behind the start: to the first point"},
                          Case{{130.0, 20.0}, 30.0, "beside the second segment"},
                          Case{{100.0, 90.0}, 40.0, "past the end, a repeated last point"},
                          Case{{100.0, 0.0}, 0.0, "on a corner"},
                          Case{{90.0, 10.0}, 10.0, "inside the corner: both segments at 10 m"}}) {
        EXPECT_NEAR(RideService::distance_to_polyline(route, c.p), c.want, 1e-4) << c.what;
    }
}

TEST(RideService, AnEmptyPolylineIsInfinitelyFarAndAPointIsItsOwnDistance) {
    EXPECT_TRUE(std::isinf(RideService::distance_to_polyline({}, {1.0, 2.0})));
    const std::vector<glm::vec2> one{{3.0, 4.0}};
    EXPECT_DOUBLE_EQ(RideService::distance_to_polyline(one, {0.0, 0.0}), 5.0);
}

}  // namespace
}  // namespace game
