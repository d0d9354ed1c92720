// Which traffic car the player can take, and which one the player's car has just struck.
#include "src/traffic/traffic_impacts.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

constexpr glm::vec3 SIZE{1.8f, 1.5f, 4.2f};

class TrafficImpactsTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        town_.emplace();
        start(town_->file);
    }
    // A posed car on the street W -> C, moved to `pos` facing `yaw` at `v` m/s.
    TrafficCar& car(glm::vec3 pos, float yaw = 0.0f, float v = 0.0f) {
        TrafficCar& c = sim->add_car(edge({-100, 0}, {0, 0}), 10.0f, 0, 0.0f, 0);
        sim->update_pose(c);
        c.pos = pos;
        c.yaw = yaw;
        c.v = v;
        c.pitch = 0.0f;
        c.xform = glm::mat4(glm::vec4(std::cos(yaw), 0, -std::sin(yaw), 0), glm::vec4(0, 1, 0, 0),
                            glm::vec4(std::sin(yaw), 0, std::cos(yaw), 0), glm::vec4(pos, 1));
        return c;
    }
    TrafficCar* takeable(glm::vec3 at, TrafficImpacts::Pinned pinned = {}) {
        return TrafficImpacts::takeable(*sim, [](int) { return SIZE; }, pinned, at);
    }
    TrafficCar* struck(glm::vec3 at, glm::vec3 velocity) {
        return TrafficImpacts::struck(*sim, [](int) { return SIZE; }, at, velocity);
    }

    std::optional<Town> town_;
};

TEST_F(TrafficImpactsTest, TheDoorIsOutsideTheDriversSide) {
    // Facing +z the driver's side is +x.
    const TrafficCar& c = car({5.0f, 1.0f, 5.0f});
    const glm::vec3 door = TrafficImpacts::driver_door(c, SIZE);
    EXPECT_NEAR(door.x, 5.0f + 0.9f + 0.3f, 1e-4f);
    EXPECT_NEAR(door.y, 1.0f, 1e-4f);
    EXPECT_NEAR(door.z, 5.25f, 1e-4f);
    // Facing +x (yaw 90°) the driver's side is -z.
    const TrafficCar& east = car({0.0f, 0.0f, 0.0f}, 1.5707963f);
    EXPECT_NEAR(TrafficImpacts::driver_door(east, SIZE).z, -1.2f, 1e-4f);
}

TEST_F(TrafficImpactsTest, OnlyAStoppedFreeCarWithinReachCanBeTaken) {
    // The player stands 1 m out from the door of a car at the origin facing +z.
    const glm::vec3 player{2.2f, 0.0f, 0.25f};
    struct Case {
        const char* name;
        float v;
        bool on_move;
        bool pinned;
        glm::vec3 at;
        bool taken;
    };
    const Case cases[] = {
        {"arrêtée", 0.0f, false, false, player, true},
        {"0,9 m/s", 0.9f, false, false, player, true},
        {"1,1 m/s", 1.1f, false, false, player, false},
        {"dans le carrefour", 0.0f, true, false, player, false},
        {"à destination imposée", 0.0f, false, true, player, false},
        {"porte 2,5 m plus haut", 0.0f, false, false, player - glm::vec3(0, 2.5f, 0), false},
        {"porte 2,5 m plus bas", 0.0f, false, false, player + glm::vec3(0, 2.5f, 0), false},
        {"porte à 2,9 m", 0.0f, false, false, {1.2f + 2.9f, 0.0f, 0.25f}, true},
        {"porte à 3,05 m", 0.0f, false, false, {1.2f + 3.05f, 0.0f, 0.25f}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TrafficCar& c = car({0.0f, 0.0f, 0.0f}, 0.0f, k.v);
        c.on_move = k.on_move;
        const int id = c.id;
        TrafficCar* got = takeable(k.at, [&](const TrafficCar& x) { return k.pinned && x.id == id; });
        EXPECT_EQ(got != nullptr, k.taken);
        if (got) {
            EXPECT_EQ(got->id, id);
        }
        sim->remove_car(c);
    }
}

TEST_F(TrafficImpactsTest, OfTwoCarsTheNearerDoorOnTheGroundWins) {
    // Both doors about 1.5 m away; the second car's door is 0.2 m nearer.
    const TrafficCar& far = car({0.0f, 0.0f, 0.0f});
    const TrafficCar& near = car({0.0f, 0.0f, 5.0f});
    const glm::vec3 door_far = TrafficImpacts::driver_door(far, SIZE);
    const glm::vec3 door_near = TrafficImpacts::driver_door(near, SIZE);
    const glm::vec3 at{door_far.x + 0.5f, 1.5f, (door_far.z + door_near.z) * 0.5f + 0.2f};
    TrafficCar* got = takeable(at);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->id, near.id);
}

TEST_F(TrafficImpactsTest, OnlyAFastEnoughClosingInsideTheGrownBoxStrikes) {
    // A traffic car at the origin driving +z at 8 m/s.
    const TrafficCar& c = car({0.0f, 0.0f, 0.0f}, 0.0f, 8.0f);
    const glm::vec3 behind{0.0f, 0.3f, -2.1f - 2.5f};  // inside the box grown by 2.6 m at its end
    struct Case {
        const char* name;
        glm::vec3 at;
        glm::vec3 velocity;
        bool hit;
    };
    const Case cases[] = {
        {"même vitesse", behind, {0, 0, 8.0f}, false},
        {"2 m/s de plus", behind, {0, 0, 10.0f}, false},
        {"3 m/s de plus", behind, {0, 0, 11.0f}, true},
        {"de côté, hors de la boîte", {0.9f + 1.3f, 0.3f, 0.0f}, {0, 0, 0}, false},
        {"de côté, dans la boîte", {0.9f + 1.1f, 0.3f, 0.0f}, {0, 0, 0}, true},
        {"trop loin derrière", {0.0f, 0.3f, -2.1f - 2.7f}, {0, 0, 20.0f}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TrafficCar* got = struck(k.at, k.velocity);
        EXPECT_EQ(got != nullptr, k.hit);
        if (got) {
            EXPECT_EQ(got->id, c.id);
        }
    }
    // An unposed car is never struck.
    sim->slot(c.slot).pose_valid = false;
    EXPECT_EQ(struck(behind, {0, 0, 20.0f}), nullptr);
}

}  // namespace
}  // namespace game
