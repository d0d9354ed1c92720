// Parked cars turned into real cars just before a moving car strikes them, and the shoved cars
// going back to the kerb.
#include "src/traffic/parked_push.h"

#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/vehicle_base.h"

namespace game {
namespace {

constexpr glm::vec2 HALF{0.9f, 2.1f};
constexpr glm::vec2 NORTH{0.0f, 1.0f};
const glm::vec2 DIAGONAL = glm::normalize(glm::vec2(1.0f, 1.0f));

TEST(ParkedPushGeometry, SeparatingAxesOfBothRectanglesCount) {
    struct Case {
        const char* name;
        glm::vec2 at_b, half_b, along_b;
        bool touching;
    };
    const Case cases[] = {
        {"côte à côte, 1 cm d'écart", {1.81f, 0.0f}, HALF, NORTH, false},
        {"côte à côte, 1 cm de recouvrement", {1.79f, 0.0f}, HALF, NORTH, true},
        {"bout à bout", {0.0f, 4.19f}, HALF, NORTH, true},
        // The boxes along x and z overlap; only the turned car's own axis separates them.
        {"coin d'une voiture tournée", {1.5f, 1.5f}, {0.5f, 0.5f}, DIAGONAL, false},
        {"voiture tournée plus près", {1.2f, 1.2f}, {0.5f, 0.5f}, DIAGONAL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec2 half_a = c.half_b == HALF ? HALF : glm::vec2(1.0f, 1.0f);
        EXPECT_EQ(ParkedPush::touch({0, 0}, half_a, NORTH, c.at_b, c.half_b, c.along_b), c.touching);
        EXPECT_EQ(ParkedPush::touch(c.at_b, c.half_b, c.along_b, {0, 0}, half_a, NORTH), c.touching);
    }
}

TEST(ParkedPushGeometry, OnlyAFastMoverAboutToMeetTheCarHitsIt) {
    struct Case {
        const char* name;
        glm::vec2 velocity;
        glm::vec2 car_at, car_along;
        bool hit;
    };
    const Case cases[] = {
        // Overlapping already, but too slow: the parked car stays a fixed obstacle.
        {"2,4 m/s contre la voiture", {0.0f, 2.4f}, {0.0f, 4.1f}, NORTH, false},
        {"2,5 m/s contre la voiture", {0.0f, 2.5f}, {0.0f, 4.1f}, NORTH, true},
        // 0.15 m beside the mover's box, within the 0.2 m margin.
        {"à 0,15 m de côté, 5 m/s", {0.0f, 5.0f}, {1.95f, 0.0f}, NORTH, true},
        {"à 0,25 m de côté, 5 m/s", {0.0f, 5.0f}, {2.05f, 0.0f}, NORTH, false},
        // Nose 1.0 m from the car: 10 m/s covers it in the look-ahead, 5 m/s does not.
        {"nez à 1 m, 10 m/s", {0.0f, 10.0f}, {0.0f, 5.2f}, NORTH, true},
        {"nez à 1 m, 5 m/s", {0.0f, 5.0f}, {0.0f, 5.2f}, NORTH, false},
        // Passing a car parked at an angle, apart in both tested positions.
        {"en biais, à l'écart", {0.0f, 5.0f}, {3.5f, 0.0f}, DIAGONAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParkedPush::will_hit({0, 0}, HALF, NORTH, c.velocity, c.car_at, HALF, c.car_along), c.hit);
    }
}

ParkedCar parked_at(glm::vec3 p) {
    ParkedCar c;
    c.xform = glm::translate(glm::mat4(1.0f), p);
    return c;
}

// A parked layer with its push node in a scene tree with a physics world; the physics is not
// stepped, so promoted cars stand still.
class ParkedPushTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        engine::World3D::install(nullptr, &world_);
        layer_ = tree_.root()->add(std::make_unique<ParkedCars>());
        push_ = &ParkedPush::attach(*layer_);
    }
    void TearDown() override {
        tree_.root()->remove_child(layer_);
        engine::World3D::install(nullptr, nullptr);
        engine::log::clear_sink();
    }
    // `n` parked cars on a circle of radius `r` around the origin, all shoved.
    void shove_ring(int n, float r) {
        std::vector<ParkedCar> cars;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            cars.push_back(parked_at({r * std::cos(a), 0.0f, r * std::sin(a)}));
        }
        layer_->set_tile(1, cars);
        for (const ParkedCar& c : layer_->all_cars()) ASSERT_NE(push_->release(c), nullptr);
    }

    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    ParkedCars* layer_ = nullptr;
    ParkedPush* push_ = nullptr;
};

TEST_F(ParkedPushTest, AttachingTwiceGivesTheSameNode) {
    EXPECT_EQ(&ParkedPush::attach(*layer_), push_);
    EXPECT_EQ(push_->name(), ParkedPush::NODE_NAME);
    EXPECT_EQ(push_->parked(), layer_);
}

TEST_F(ParkedPushTest, AReleasedCarLeavesTheLayerUnderItsOwnName) {
    layer_->set_tile(1, {parked_at({0, 0, 0})});
    const ParkedCar record = layer_->all_cars().front();
    VehicleBase* v = push_->release(record);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->name(), "VoiturePoussee_" + std::to_string(record.id));
    EXPECT_EQ(layer_->car_count(), 0);
    ASSERT_EQ(push_->pushed().size(), 1u);
    EXPECT_TRUE(layer_->promoted().empty());  // not the layer's own promoted car
}

TEST_F(ParkedPushTest, OfNineCarsAtRestNearTheCameraOnlyTheSurplusGoes) {
    shove_ring(9, 10.0f);
    const VehicleBase* first = push_->pushed().front().vehicle.get();
    push_->tick(1.0, glm::vec3(0.0f));
    EXPECT_EQ(push_->pushed().size(), 9u);  // rested 1 s only
    push_->tick(1.0, glm::vec3(0.0f));
    ASSERT_EQ(push_->pushed().size(), 8u);
    for (const ParkedPush::Pushed& e : push_->pushed()) EXPECT_NE(e.vehicle.get(), first);
    EXPECT_EQ(layer_->car_count(), 1);  // parked again where it stood
    push_->tick(5.0, glm::vec3(0.0f));
    EXPECT_EQ(push_->pushed().size(), 8u);
}

TEST_F(ParkedPushTest, CarsGoBackAtRestWithoutACameraAndAtOnceWhenFar) {
    shove_ring(3, 10.0f);
    push_->tick(1.5, std::nullopt);
    EXPECT_EQ(push_->pushed().size(), 3u);
    push_->tick(0.5, std::nullopt);
    EXPECT_TRUE(push_->pushed().empty());
    EXPECT_EQ(layer_->car_count(), 3);

    layer_->set_tile(2, {parked_at({40.0f, 0.0f, 0.0f})});
    ASSERT_NE(push_->release(layer_->all_cars().back()), nullptr);
    push_->tick(0.0, glm::vec3(400.0f, 0.0f, 0.0f));
    EXPECT_TRUE(push_->pushed().empty());
}

TEST_F(ParkedPushTest, TheCarThePlayerGetsIntoIsHandedToTheLayer) {
    layer_->set_tile(1, {parked_at({0, 0, 0})});
    VehicleBase* v = push_->release(layer_->all_cars().front());
    ASSERT_NE(v, nullptr);
    auto* driver = tree_.root()->add(std::make_unique<engine::Node3D>("Conducteur"));
    v->set_driver(driver);
    push_->tick(0.1, std::nullopt);
    EXPECT_TRUE(push_->pushed().empty());
    ASSERT_EQ(layer_->promoted().size(), 1u);
    EXPECT_EQ(layer_->promoted().front().vehicle.get(), v);
    push_->tick(5.0, std::nullopt);
    EXPECT_FALSE(v->is_queued_for_deletion());
}

// The driven car's own tick, after the handling model, turns the parked car it is about to
// strike into a real car; a parked car beside its path stays parked.
TEST_F(ParkedPushTest, ADrivenCarShovesTheParkedCarAheadAfterItsDriveTick) {
    layer_->set_tile(1, {parked_at({0, 0, 0}), parked_at({0, 0, 5.0f}), parked_at({6.0f, 0, 5.0f})});
    std::optional<ParkedCar> start;
    for (const ParkedCar& c : layer_->all_cars()) {
        if (glm::length(glm::vec3(c.xform[3])) < 0.1f) start = c;
    }
    ASSERT_TRUE(start.has_value());
    VehicleBase* mover = push_->release(*start);
    ASSERT_NE(mover, nullptr);
    auto* driver = tree_.root()->add(std::make_unique<engine::Node3D>("Conducteur"));
    mover->set_driver(driver);
    world_.set_linear_velocity(mover->body(), {0.0f, 0.0f, 12.0f});
    tree_.iteration(1.0 / 60.0);
    ASSERT_EQ(push_->pushed().size(), 1u);
    EXPECT_NEAR(push_->pushed().front().vehicle->global_position().z, 5.0f, 0.01f);
    EXPECT_EQ(layer_->car_count(), 1);  // the one beside the path
}

TEST_F(ParkedPushTest, TheTreesPhysicsTicksLookAfterTheShovedCars) {
    shove_ring(1, 10.0f);
    ASSERT_EQ(push_->pushed().size(), 1u);
    // No camera: back to the kerb after 2 s at rest, with nobody calling `tick` by hand.
    for (int i = 0; i < 150; ++i) tree_.iteration(1.0 / 60.0);
    EXPECT_TRUE(push_->pushed().empty());
    EXPECT_EQ(layer_->car_count(), 1);
}

}  // namespace
}  // namespace game
