/*
 * Follows a ride client from the pick-up point to the car, onto the seat and back to the street. A
 * fake car and a fake driver stand in for the real ones, while the client is a real NPC in a
 * running scene tree. The tests give the handler one order (wait, board or alight), then step the
 * tree until the expected phase comes up. Signals, position and seat mark are checked at the phase
 * changes, because that is where the handler switches them.
 */
#include "src/rides/ride_passenger.h"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "src/npc/npc_fade.h"
#include "src/player/contracts/player_character.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

// A car facing +z with the driver's seat on its left (+x) and the driver's exit beyond it.
class FakeCar : public engine::Node3D, public DrivableCar {
public:
    FakeCar() : engine::Node3D("Voiture") {}
    [[nodiscard]] bool is_occupied() const override { return true; }
    // Given in the car's own axes and then transformed, so the seat and the exit follow the car
    // when it moves or turns.
    [[nodiscard]] glm::vec3 get_driver_seat_position() const override { return global_transform().xform({0.38F, 1.0F, 0.1F}); }
    [[nodiscard]] glm::vec3 get_exit_position() const override { return global_transform().xform({2.0F, 0.5F, 0.1F}); }
    void set_driver(engine::Node3D*) override {}
    void place_at(glm::dvec3, double) override {}
};

class FakeDriver : public engine::Node3D, public PlayerCharacter {
public:
    // No test passes the player to the handler, so membership of this group is what lets it be
    // found in the tree.
    FakeDriver() : engine::Node3D("Player") { add_to_group(GROUP); }
    [[nodiscard]] glm::dvec3 world_origin() const override { return at; }
    [[nodiscard]] double world_yaw() const override { return 0.0; }
    [[nodiscard]] bool is_driving() const override { return driving; }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return nullptr; }
    [[nodiscard]] engine::Node3D* riding_tram() const override { return nullptr; }
    void leave_tram() override {}
    void exit_vehicle() override {}
    void enter_vehicle(engine::Node3D&) override {}
    void place_at(glm::dvec3 p, double) override { at = p; }
    glm::dvec3 at{0.0};
    bool driving = false;
};

class RidePassengerTest : public NpcFixture {
protected:
    // The base fixture must be set up first, as the nodes are added to its tree. The tree owns the
    // handler and the player; the fixture keeps plain pointers.
    void SetUp() override {
        NpcFixture::SetUp();
        handler = tree.root()->add(std::make_unique<RidePassenger>());
        handler->boarded.connect([this] { ++boardings; });
        handler->alighted.connect([this] { ++alightings; });
        player = tree.root()->add(std::make_unique<FakeDriver>());
    }
    // One frame and one physics tick of the whole scene: the bodies, their fades, the handler.
    void step() {
        // Rounding can leave one iteration just short of a physics tick, so this repeats until the
        // tick counter has moved.
        const uint64_t ticks = tree.physics_tick_count();
        while (tree.physics_tick_count() == ticks) tree.iteration(TICK);
    }
    // Steps until the handler reaches `phase`, at most `seconds` of game time; false if it never does.
    bool run_until(RidePassenger::Phase phase, double seconds) {
        // The phase is looked at before each step, so a phase already reached costs no time, and
        // once more after the last step.
        for (double t = 0.0; t < seconds; t += TICK) {
            if (handler->phase() == phase) return true;
            step();
        }
        return handler->phase() == phase;
    }
    static double ground_distance(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

    RidePassenger* handler = nullptr;
    FakeDriver* player = nullptr;
    int boardings = 0;
    int alightings = 0;
};

TEST_F(RidePassengerTest, TheKerbDoorAndTheSeatMirrorTheDriversAcrossTheCarsLength) {
    // Mirroring flips only the sideways part: an exit at x = 2.0 gives a door at x = -2.0, with
    // height and length kept. In the turned car the local point (-2.0, 0.5, 0.1) becomes (0.1,
    // 0.5, 2.0) from its origin, hence (10.1, 0.5, 7.0).
    const struct {
        glm::vec3 at;
        float yaw;
        glm::vec3 door, seat;
    } cases[] = {
        {{0.0F, 0.0F, 0.0F}, 0.0F, {-2.0F, 0.5F, 0.1F}, {-0.38F, 1.0F, 0.1F}},
        // Turned a quarter to face +x: its right is now +z.
        {{10.0F, 0.0F, 5.0F}, std::numbers::pi_v<float> / 2.0F, {10.1F, 0.5F, 7.0F}, {10.1F, 1.0F, 5.38F}},
    };
    for (const auto& c : cases) {
        FakeCar car;
        car.set_transform({engine::Transform3D::yaw_basis(c.yaw), c.at});
        const glm::vec3 door = RidePassenger::kerb_door(car);
        const glm::vec3 seat = RidePassenger::passenger_seat(car).origin;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(door[k], c.door[k], 1e-4F) << c.at.x << " axis " << k;
            EXPECT_NEAR(seat[k], c.seat[k], 1e-4F) << c.at.x << " axis " << k;
        }
    }
    // A car without seat or exit: the door stands beyond its right side, the seat is its origin.
    engine::Node3D plain("Boite");
    plain.set_position({3.0F, 0.0F, 0.0F});
    // The fallback puts the side 1 m from the origin and the door DOOR_OUT_M beyond it.
    EXPECT_NEAR(RidePassenger::kerb_door(plain).x, 3.0F - 1.0F - static_cast<float>(RidePassenger::DOOR_OUT_M), 1e-5F);
    EXPECT_EQ(RidePassenger::passenger_seat(plain).origin, glm::vec3(3.0F, 0.0F, 0.0F));
}

TEST_F(RidePassengerTest, AClientWaitsWavesAtADriverNearbyBoardsRidesAndGetsOutOnTheKerbSide) {
    NPCBase& client = stand(0.0F, 0.0F);
    RidePoint point;
    point.position = {5.0, 0.0, 0.0};
    point.xz = {5.0, 0.0};
    point.face_yaw = std::numbers::pi / 2.0;
    handler->wait_at(&client, point);
    EXPECT_EQ(handler->phase(), RidePassenger::Phase::TO_POINT);
    ASSERT_TRUE(run_until(RidePassenger::Phase::WAITING, 10.0));
    EXPECT_LT(ground_distance(client.global_position(), {5.0F, 0.0F, 0.0F}), 0.6);
    EXPECT_NEAR(client.global_transform().basis[2].x, 1.0F, 1e-3F);  // facing the point's way (+x)

    // Waving only at a driver within 35 m.
    const struct {
        glm::dvec3 at;
        bool driving, waves;
    } drivers[] = {{{30.0, 0.0, 0.0}, true, true}, {{45.0, 0.0, 0.0}, true, false}, {{6.0, 0.0, 0.0}, false, false}};
    // The client stands near x = 5, so the drivers are about 25 m, 40 m and 1 m away. The last one
    // is close enough but on foot, which must stop the waving.
    for (const auto& d : drivers) {
        player->at = d.at;
        player->driving = d.driving;
        step();
        EXPECT_EQ(client.waving(), d.waves) << d.at.x << (d.driving ? " driving" : " on foot");
    }

    auto* car = tree.root()->add(std::make_unique<FakeCar>());
    // The kerb door is now at (6.0, 0.5, 3.1), away from the client, so it has to walk there
    // before the fade starts.
    car->set_position({8.0F, 0.0F, 3.0F});
    handler->board(&client, car);
    EXPECT_FALSE(client.waving());
    ASSERT_TRUE(run_until(RidePassenger::Phase::FADE_OUT_DOOR, 10.0));
    EXPECT_LE(ground_distance(client.global_position(), RidePassenger::kerb_door(*car)), RidePassenger::DOOR_M + 0.05);
    // Boarding is announced only once the client has faded out and been moved to the seat, not
    // when it reaches the door.
    EXPECT_EQ(boardings, 0);
    ASSERT_TRUE(run_until(RidePassenger::Phase::FADE_IN_SEAT, 1.0));
    EXPECT_EQ(boardings, 1);
    EXPECT_TRUE(handler->seated());
    EXPECT_TRUE(client.has_meta(RidePassenger::META_SEAT));
    ASSERT_TRUE(run_until(RidePassenger::Phase::SEATED, 1.0));
    // It rides with the car.
    car->set_position({20.0F, 0.0F, 3.0F});
    // A step is needed for the client to be carried along, since moving the car alone does not
    // place it.
    step();
    EXPECT_LT(glm::distance(client.global_position(), RidePassenger::passenger_seat(*car).origin), 1e-3F);

    handler->alight(&client, car, {25.0, 0.0, 0.0});
    // The client appears at the kerb door, here (18.0, 0.5, 3.1), before it walks on to the point
    // given to alight.
    ASSERT_TRUE(run_until(RidePassenger::Phase::FADE_IN_KERB, 1.0));
    EXPECT_LT(ground_distance(client.global_position(), RidePassenger::kerb_door(*car)), 0.05);
    EXPECT_FALSE(client.has_meta(RidePassenger::META_SEAT));
    // The signal waits for the fade-in to end, so it comes with the change to TO_KERB.
    EXPECT_EQ(alightings, 0);
    ASSERT_TRUE(run_until(RidePassenger::Phase::TO_KERB, 1.0));
    EXPECT_EQ(alightings, 1);
    ASSERT_TRUE(run_until(RidePassenger::Phase::NONE, 10.0));
    EXPECT_LT(ground_distance(client.global_position(), {25.0F, 0.0F, 0.0F}), 0.6);
    EXPECT_EQ(boardings, 1);
    EXPECT_EQ(alightings, 1);
}

TEST_F(RidePassengerTest, FadingOutAtTheDoorTheClientVanishesAndStaysUnseenUntilSeated) {
    NPCBase& client = stand(0.0F, 0.0F);
    auto* car = tree.root()->add(std::make_unique<FakeCar>());
    // With the door at x = 0 there is almost no walk, so the fade begins at once and its timing
    // can be counted in steps.
    car->set_position({2.0F, 0.0F, 0.0F});  // its kerb door is where the client stands
    handler->board(&client, car);
    ASSERT_TRUE(run_until(RidePassenger::Phase::FADE_OUT_DOOR, 1.0));
    for (int i = 0; i < 6; ++i) step();  // halfway through the fade
    const auto* fade = dynamic_cast<const NpcFade*>(client.find_child("Fondu"));
    ASSERT_NE(fade, nullptr);
    EXPECT_GT(fade->opacity(), 0.2);
    EXPECT_LT(fade->opacity(), 0.8);
    ASSERT_TRUE(run_until(RidePassenger::Phase::FADE_IN_SEAT, 1.0));
    // Looked up again, so the check does not rely on the same fade node living on from the door to
    // the seat.
    fade = dynamic_cast<const NpcFade*>(client.find_child("Fondu"));
    ASSERT_NE(fade, nullptr);
    EXPECT_LT(fade->opacity(), 0.2);  // fading in from nothing on the seat
}

TEST_F(RidePassengerTest, ACarThatGoesGivesItsClientBackToTheStreet) {
    // Losing the car is tried once while the client is still walking and once when it sits inside.
    // The same handler serves both rounds, so it must be back at NONE, ready for a new client.
    const RidePassenger::Phase phases[] = {RidePassenger::Phase::TO_DOOR, RidePassenger::Phase::SEATED};
    for (const RidePassenger::Phase gone_in : phases) {
        NPCBase& client = stand(0.0F, 0.0F);
        auto* car = tree.root()->add(std::make_unique<FakeCar>());
        car->set_position({6.0F, 0.0F, 0.0F});
        handler->board(&client, car);
        ASSERT_TRUE(run_until(gone_in, 10.0));
        // Worked out while the car still exists; after the next step its pointer may no longer be
        // used.
        const glm::vec3 door = RidePassenger::kerb_door(*car);
        car->queue_free();
        step();
        EXPECT_EQ(handler->phase(), RidePassenger::Phase::NONE);
        EXPECT_FALSE(client.seated);
        EXPECT_FALSE(client.has_meta(RidePassenger::META_SEAT));
        // Only a seated client has to be put somewhere; one still walking is already on the
        // street.
        if (gone_in == RidePassenger::Phase::SEATED) {
            EXPECT_LT(ground_distance(client.global_position(), door), 0.05) << "out at the door it was last seen at";
        }
    }
}

}  // namespace
}  // namespace game
