#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/capture_near.h"
#include "src/traffic/parked_cars.h"

using namespace game;

namespace {

double flat_two(double, double) { return 2.0; }
// Ground rising 0.1 m a metre to the east.
double slope_east(double x, double) { return 0.1 * x; }

TEST(CaptureNear, NearestCandidateWithinTheSearchRadius) {
    const std::vector<glm::vec3> points = {{50, 0, 0}, {0, 5, 30}, {-30, 0, 0}, {0, 0, 70}};
    // Equal distances: the first found stays.
    EXPECT_EQ(CaptureNear::nearest(points, {0, 0}), glm::vec3(0, 5, 30));
    EXPECT_EQ(CaptureNear::nearest(points, {45, 0}), glm::vec3(50, 0, 0));
    // Only what lies closer than 60 m on the ground counts; heights play no part.
    EXPECT_FALSE(CaptureNear::nearest(points, {0, 200}).has_value());
    EXPECT_FALSE(CaptureNear::nearest({}, {0, 0}).has_value());
}

TEST(CaptureNear, CameraStandsBackFromTheObjectAndAimsAtItsFoot) {
    struct Case {
        double yaw;
        glm::vec3 expected_origin;
    };
    const glm::vec3 target(10, 0, 20);
    // Yaw 0 looks north (-z): the camera stands south of the object; yaw 90 looks east.
    for (const Case& c : {Case{0.0, {10, 3.65f, 23.5f}}, Case{90.0, {6.5f, 3.65f, 20}}, Case{180.0, {10, 3.65f, 16.5f}}}) {
        SCOPED_TRACE(c.yaw);
        const engine::Transform3D t = CaptureNear::camera_near(target, 3.5, c.yaw, &flat_two);
        EXPECT_NEAR(glm::distance(t.origin, c.expected_origin), 0.0f, 1e-4f);
        // The view axis passes through the point 0.3 m above the surface under the object.
        const glm::vec3 forward = -t.basis[2];
        const glm::vec3 to_aim = glm::normalize(glm::vec3(target.x, 2.3f, target.z) - t.origin);
        EXPECT_NEAR(glm::dot(forward, to_aim), 1.0f, 1e-5f);
        EXPECT_NEAR(t.basis[0].y, 0.0f, 1e-6f);  // no roll
    }
}

TEST(CaptureNear, EyeAndAimFollowTheSurfaceAtEachEnd) {
    const glm::vec3 target(20, 0, 0);
    const engine::Transform3D t = CaptureNear::camera_near(target, 4.5, 90.0, &slope_east);
    EXPECT_NEAR(t.origin.x, 15.5f, 1e-4f);
    EXPECT_NEAR(t.origin.y, 1.55f + 1.65f, 1e-4f);
    const glm::vec3 forward = -t.basis[2];
    const glm::vec3 to_aim = glm::normalize(glm::vec3(20, 2.0f + 0.3f, 0) - t.origin);
    EXPECT_NEAR(glm::dot(forward, to_aim), 1.0f, 1e-5f);
}

}  // namespace

namespace game {
namespace {

// "contact_voiture" stands by a real parked car: the candidates are the parked-car layer's.
TEST(CaptureNear, ParkedCarsAreTheCarCandidates) {
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    engine::physics::PhysicsWorld world;
    engine::World3D::install(nullptr, &world);
    engine::SceneTree tree;
    EXPECT_FALSE(CaptureNear::target(tree, "voiture", {0.0, 0.0})) << "no layer, no car";
    auto* layer = tree.root()->add(std::make_unique<ParkedCars>());
    const auto car_at = [](float x, float z) {
        ParkedCar c;
        c.xform = glm::translate(glm::mat4(1.0F), glm::vec3(x, 0.5F, z));
        return c;
    };
    layer->set_tile(3, {car_at(40.0F, 0.0F), car_at(12.0F, 5.0F), car_at(500.0F, 0.0F)});
    EXPECT_EQ(CaptureNear::candidates(tree, "voiture").size(), 3U);
    const std::optional<glm::vec3> near = CaptureNear::target(tree, "voiture", {0.0, 0.0});
    ASSERT_TRUE(near);
    EXPECT_EQ(*near, glm::vec3(12.0F, 0.5F, 5.0F));
    EXPECT_FALSE(CaptureNear::target(tree, "voiture", {0.0, 300.0})) << "none within the search radius";
    tree.root()->remove_child(layer);
    engine::World3D::install(nullptr, nullptr);
    engine::log::clear_sink();
}

}  // namespace
}  // namespace game
