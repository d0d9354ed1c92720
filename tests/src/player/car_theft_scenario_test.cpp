// Which parked car the theft scenario takes: nearest first, never one hemmed in by another
// parked car ahead or at its driver's door, nor one with something on the road ahead or at
// the door.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "src/player/scenarios/car_theft_scenario.h"

namespace {

using game::CarTheftScenario;
using game::ParkedCar;

// A record at `at` whose front points along the ground direction (sin yaw, cos yaw).
ParkedCar parked(int id, glm::vec3 at, float yaw = 0.0f, float scale = 1.0f) {
    ParkedCar c;
    c.id = id;
    c.xform = glm::translate(glm::mat4(1.0f), at) * glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0, 1, 0)) *
              glm::scale(glm::mat4(1.0f), glm::vec3(scale));
    return c;
}

const CarTheftScenario::RayFree ALL_FREE = [](glm::vec3, glm::vec3) { return true; };

int chosen_id(const std::vector<ParkedCar>& cars, glm::vec3 player, const CarTheftScenario::RayFree& free = ALL_FREE) {
    const auto c = CarTheftScenario::choose(cars, player, free);
    return c ? c->id : -1;
}

TEST(StealCarChoice, ANeighbourAheadOrAtTheDriversDoorRulesTheCarOut) {
    struct Case {
        const char* what;
        glm::vec3 other;  // in the frame of car 0 (facing +z, driver's side +x)
        bool car_0_taken;
    };
    const Case cases[] = {
        {"alone", {0.0f, 0.0f, -40.0f}, true},
        {"10 m ahead", {0.0f, 0.0f, 10.0f}, false},
        {"ahead, slightly off line", {2.3f, 0.0f, 6.0f}, false},
        {"16 m ahead, beyond the strip", {0.0f, 0.0f, 16.0f}, true},
        {"ahead but 2.5 m across", {-2.5f, 0.0f, 8.0f}, true},
        {"3 m out from the driver's door", {3.0f, 0.0f, 1.0f}, false},
        {"at the driver's side, 3.9 m back", {4.5f, 0.0f, -3.9f}, false},
        {"driver's side, 4.1 m back", {4.5f, 0.0f, -4.1f}, true},
        {"3 m out on the other side", {-3.0f, 0.0f, 1.0f}, true},
        {"right behind", {0.0f, 0.0f, -5.5f}, true},
    };
    for (const Case& c : cases) {
        const std::vector<ParkedCar> cars{parked(0, {0, 0, 0}), parked(1, c.other)};
        // The player stands nearer to car 0 than to any neighbour.
        const int id = chosen_id(cars, {-0.5f, 0.0f, 0.0f});
        EXPECT_EQ(id == 0, c.car_0_taken) << c.what << " (chosen " << id << ")";
    }
}

TEST(StealCarChoice, TheStripsTurnWithTheCarAndIgnoreItsScale) {
    // Facing +x, its driver's side is -z.
    const float yaw = static_cast<float>(M_PI / 2.0);
    const ParkedCar car = parked(0, {0, 0, 0}, yaw, 1.2f);
    EXPECT_NE(chosen_id({car, parked(1, {10.0f, 0.0f, 0.0f})}, {0, 0, 0.5f}), 0);
    EXPECT_NE(chosen_id({car, parked(1, {1.0f, 0.0f, -3.0f})}, {0, 0, 0.5f}), 0);
    EXPECT_EQ(chosen_id({car, parked(1, {1.0f, 0.0f, 3.0f})}, {0, 0, 0.5f}), 0);
    EXPECT_EQ(chosen_id({car, parked(1, {0.0f, 0.0f, 10.0f})}, {0, 0, 0.5f}), 0);
    const engine::Transform3D f = CarTheftScenario::frame_of(car);
    EXPECT_NEAR(glm::length(f.basis[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(f.xform({1.0f, 0.0f, 2.0f}).x, 2.0f, 1e-5f);
    EXPECT_NEAR(f.xform({1.0f, 0.0f, 2.0f}).z, -1.0f, 1e-5f);
}

TEST(StealCarChoice, RaysLookDownTheRoadAndOutOfTheDoor) {
    const float yaw = static_cast<float>(M_PI / 2.0);
    const std::vector<ParkedCar> one{parked(3, {10.0f, 0.0f, 20.0f}, yaw)};
    std::vector<std::pair<glm::vec3, glm::vec3>> asked;
    const auto record = [&](glm::vec3 a, glm::vec3 b) {
        asked.emplace_back(a, b);
        return true;
    };
    EXPECT_EQ(chosen_id(one, {10, 0, 19}, record), 3);
    ASSERT_EQ(asked.size(), 2u);
    // Ahead: 2.6 m to 12 m in front at 0.8 m; the door: 1.0 m to 2.6 m out at 1.0 m.
    EXPECT_NEAR(glm::distance(asked[0].first, glm::vec3(12.6f, 0.8f, 20.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(asked[0].second, glm::vec3(22.0f, 0.8f, 20.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(asked[1].first, glm::vec3(10.3f, 1.0f, 19.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(asked[1].second, glm::vec3(10.3f, 1.0f, 17.4f)), 0.0f, 1e-4f);

    // A wall across the road ahead of the nearer car, or a post at its door: the other is taken.
    const std::vector<ParkedCar> two{parked(0, {0, 0, 0}), parked(1, {30.0f, 0.0f, 0.0f})};
    const auto wall_ahead = [](glm::vec3 a, glm::vec3 b) { return !(a.x < 1.0f && b.z > 8.0f); };
    const auto post_at_door = [](glm::vec3 a, glm::vec3 b) { return !(a.x < 5.0f && b.x > 2.0f && b.z < 1.0f); };
    EXPECT_EQ(chosen_id(two, {2, 0, 0}, wall_ahead), 1);
    EXPECT_EQ(chosen_id(two, {2, 0, 0}, post_at_door), 1);
    EXPECT_EQ(chosen_id(two, {2, 0, 0}), 0);
}

TEST(StealCarChoice, NearestFirstWithinTheSearchRadiusOnly) {
    const std::vector<ParkedCar> cars{parked(0, {140, 0, 0}), parked(1, {0, 0, 100}), parked(2, {-151, 0, 0})};
    EXPECT_EQ(chosen_id(cars, {0, 0, 0}), 1);
    EXPECT_EQ(chosen_id({parked(2, {-151, 0, 0})}, {0, 0, 0}), -1);
    EXPECT_EQ(chosen_id({}, {0, 0, 0}), -1);
    // Nothing free anywhere: no car.
    EXPECT_EQ(chosen_id(cars, {0, 0, 0}, [](glm::vec3, glm::vec3) { return false; }), -1);
}

}  // namespace
