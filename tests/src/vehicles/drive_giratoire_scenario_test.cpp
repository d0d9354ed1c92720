#include "src/vehicles/scenarios/drive_giratoire_scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/scene3d/node3d.h"

namespace game {
namespace {

// A crossing runs the way a car turned to its heading faces (its +z), so that the crossings and
// the car placed at their start agree, and the four of a roundabout are a quarter turn apart.
TEST(RoundaboutCrossingDirection, IsTheForwardOfACarTurnedToTheHeading) {
    for (int k = 0; k < 4; ++k) {
        const double heading = k * std::numbers::pi / 2.0 + DriveGiratoireScenario::TURN_OFFSET;
        const glm::dvec2 dir = DriveGiratoireScenario::crossing_direction(heading);
        const glm::vec3 forward = engine::Transform3D::yaw_basis(static_cast<float>(heading)) * glm::vec3(0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(dir.x, forward.x, 1e-6) << k;
        EXPECT_NEAR(dir.y, forward.z, 1e-6) << k;
        // The car is put down at the start facing along the crossing with this same heading.
        EXPECT_NEAR(std::remainder(std::atan2(dir.x, dir.y) - heading, 2.0 * std::numbers::pi), 0.0, 1e-9) << k;
    }
}

}  // namespace
}  // namespace game
