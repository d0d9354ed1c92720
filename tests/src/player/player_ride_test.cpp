// The player's side of a ride, on a floor with a two-section ride at a stop: the walk to the
// nearest door, stepping in, the camera in the cabin, walking out at the stop, and a fixed
// seat left at once.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene3d/spring_arm3d.h"
#include "src/player/alight_camera.h"
#include "src/player/boat_passenger.h"
#include "src/player/cabin_camera.h"
#include "src/player/car_theft.h"
#include "src/player/vehicle_rider.h"
#include "tests/src/player/player_fixture.h"
#include "tests/src/player/ride_fixture.h"

namespace {

using game::Player;
using game::RidableStandIn;
using game::VehicleRider;
using test_support::front_z;

struct RideWorld {
    test_support::PlayerWorld world;
    RidableStandIn* ride = nullptr;

    explicit RideWorld(std::unique_ptr<RidableStandIn> r) { ride = world.tree().root()->add(std::move(r)); }

    // Ticks until `done` (true), at most `seconds`.
    template <class F>
    bool until(F done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            world.ticks(1);
        }
        return done();
    }
};

TEST(PlayerRide, WalksToTheNearestDoorStepsInAndOutAtTheStop) {
    RideWorld w(test_support::two_section_ride());
    Player& p = w.world.spawn({3.5f, 0.0f, front_z(-1.5f)});
    ASSERT_TRUE(p.try_board());
    EXPECT_TRUE(p.boarding());
    EXPECT_EQ(p.boarding_plan().door, 0);
    // The walk to the door, then the step in.
    ASSERT_TRUE(w.until([&] { return p.riding_tram() != nullptr; }, 3.0));
    EXPECT_FALSE(p.boarding());
    EXPECT_FALSE(p.is_aboard());  // still on the step
    EXPECT_TRUE(w.ride->hold_doors());
    ASSERT_TRUE(w.until([&] { return p.is_aboard(); }, 1.0));
    EXPECT_FALSE(w.ride->hold_doors());
    EXPECT_EQ(w.ride->rider_part(), 0);
    // Standing aboard: the pivot at shoulder height and side, the arm no longer than the cabin.
    w.world.ticks(1);
    EXPECT_NEAR(p.camera_pivot()->position().y, game::CabinCamera::STANDING_PIVOT, 1e-5f);
    EXPECT_NEAR(p.spring_arm()->position().x, game::CabinCamera::SHOULDER, 1e-5f);
    EXPECT_LE(p.spring_arm()->settings().length, game::CabinCamera::CABIN_ARM);
    EXPECT_NEAR(p.global_position().y, 0.35f, 1e-3f);
    // The interact key with the doors open: to the nearest door and down onto the platform.
    ASSERT_TRUE(p.ride_interact());
    EXPECT_EQ(p.rider()->phase(), VehicleRider::Phase::TO_DOOR);
    ASSERT_TRUE(w.until([&] { return p.riding_tram() == nullptr; }, 4.0));
    EXPECT_EQ(p.get_current_state(), "Idle");
    EXPECT_EQ(p.rider(), nullptr);
    EXPECT_EQ(w.ride->rider_part(), -1);
    EXPECT_NEAR(p.global_position().x, 1.75f, 0.05f);
    EXPECT_NEAR(p.global_position().z, front_z(-2.0f), 0.05f);
    // The on-foot camera is back, and for a while keeps clear of the ride along whose axis
    // the player now faces (he stepped out facing +x).
    EXPECT_NEAR(p.spring_arm()->settings().length, Player::ARM_LENGTH, 1e-5f);
    EXPECT_EQ(p.spring_arm()->position().x, 0.0f);
    ASSERT_NE(p.find_child(game::AlightCamera::NAME), nullptr);
    const float yaw = p.global_transform().yaw();
    EXPECT_TRUE(std::abs(yaw) < 1e-4f || std::abs(std::abs(yaw) - 3.14159265f) < 1e-4f) << yaw;
    w.world.ticks(static_cast<int>(game::AlightCamera::KEEP_S * 60.0) + 2);
    EXPECT_EQ(p.find_child(game::AlightCamera::NAME), nullptr);
}

TEST(CabinCamera, BackToTheWallTheArmTurnsAlongTheRoomToShowTheRider) {
    RideWorld w(test_support::two_section_ride());
    Player& p = w.world.spawn({3.5f, 0.0f, front_z(-1.5f)});
    ASSERT_TRUE(p.try_board());
    ASSERT_TRUE(w.until([&] { return p.is_aboard(); }, 5.0));
    w.world.ticks(2);
    // Just in at the door, facing across: the side wall stands a metre behind him.
    const game::VehicleRider* rider = p.rider();
    ASSERT_NE(rider, nullptr);
    EXPECT_LT(game::CabinCamera::cabin_arm(p, *rider, 0.0f), game::CabinCamera::MIN_VISIBLE);
    const float arm = p.spring_arm()->settings().length;
    EXPECT_GE(arm, game::CabinCamera::MIN_VISIBLE) << "the character is hidden, the view fills with the cabin";
    // Where the camera hangs: inside the room, clear of its walls, ceiling and floor.
    const engine::Transform3D& g = p.spring_arm()->global_transform();
    glm::vec3 along = g.basis[2];
    along /= glm::length(along);
    const glm::vec3 eye = rider->part_transform().inverse().xform(g.origin + along * arm);
    const game::VehicleInterior* room = rider->room();
    ASSERT_NE(room, nullptr);
    EXPECT_LE(std::abs(eye.x), room->half_width);
    EXPECT_GT(eye.y, room->floor_height);
    EXPECT_LT(eye.y, room->ceiling);
    EXPECT_GT(eye.z, room->z_min);
    // Once he turns to face the length of the cabin, the arm comes back straight behind.
    p.rider()->set_look_yaw(0.0f);
    w.world.ticks(2);
    EXPECT_NEAR(p.spring_arm()->transform().basis[2].x, 0.0f, 1e-4f);
}

TEST(AlightCamera, KeepsNearForAWhileAndTurnsAlongTheAxis) {
    struct Keep {
        float distance;
        double elapsed;
        bool keeps;
    };
    for (const Keep k : {Keep{13.9f, 5.9, true}, Keep{14.0f, 1.0, false}, Keep{1.0f, 6.0, false}}) {
        EXPECT_EQ(game::AlightCamera::keeps(k.distance, k.elapsed), k.keeps) << k.distance << " m " << k.elapsed << " s";
    }
    struct Along {
        float facing, axis, want;
    };
    const float pi = 3.14159265f;
    for (const Along a : {Along{0.3f, 0.0f, 0.0f}, Along{2.0f, 0.0f, pi}, Along{-2.0f, 0.0f, pi}, Along{-1.5f, 1.0f, -2.14159265f},
                          Along{pi / 2.0f, 0.0f, 0.0f}}) {
        EXPECT_NEAR(std::abs(std::remainder(game::AlightCamera::along(a.facing, a.axis) - a.want, 2.0f * pi)), 0.0f, 1e-4f)
            << a.facing << " along " << a.axis;
    }
}

TEST(AlightCamera, ASecondReturnToFootReplacesTheFirst) {
    RideWorld w(test_support::two_section_ride());
    Player& p = w.world.spawn({4.0f, 0.0f, front_z(0.0f)});
    EXPECT_EQ(game::AlightCamera::nearest_ride(p), w.ride);
    game::AlightCamera::release(p, p.spring_arm(), w.ride);
    w.world.ticks(30);
    game::AlightCamera::release(p, p.spring_arm(), game::AlightCamera::nearest_ride(p));
    w.world.ticks(1);
    int count = 0;
    for (const auto& c : p.get_children()) count += dynamic_cast<game::AlightCamera*>(c.get()) ? 1 : 0;
    EXPECT_EQ(count, 1);
    const auto* fresh = dynamic_cast<game::AlightCamera*>(p.find_child(game::AlightCamera::NAME));
    ASSERT_NE(fresh, nullptr);
    EXPECT_LT(fresh->elapsed(), 0.1);
    // 14 m away the ride is no longer near.
    p.set_global_position({16.0f, 0.0f, front_z(0.0f)});
    EXPECT_EQ(game::AlightCamera::nearest_ride(p), nullptr);
}

TEST(BoatPassenger, DivesOffAFerryUnderWayOnTheSideHeStands) {
    auto ferry = std::make_unique<RidableStandIn>(
        std::vector<RidableStandIn::Section>{{10.0f, test_support::rear_room()}});
    ferry->dive_offered = true;
    RideWorld w(std::move(ferry));
    Player& p = w.world.spawn({4.0f, 0.0f, 0.0f});
    // Out of the water, on foot: nobody swims.
    EXPECT_EQ(game::BoatPassenger::swimmers(p).count, 0);
    p.board_tram(*w.ride);
    ASSERT_EQ(p.rider()->phase(), VehicleRider::Phase::WALK);
    EXPECT_EQ(game::BoatPassenger::swimmers(p).count, 0);
    // At the pontoon the jump does nothing.
    EXPECT_FALSE(game::BoatPassenger::can_dive(p));
    EXPECT_FALSE(game::BoatPassenger::dive(p));
    w.ride->state = game::TramMotionState::RUNNING;
    // Stepping to the -x side, then jumping off there.
    p.rider()->update(0.5, {-1.0f, 0.0f}, false);
    ASSERT_LT(p.rider()->pos().x, 0.0f);
    EXPECT_TRUE(game::BoatPassenger::can_dive(p));
    EXPECT_TRUE(game::BoatPassenger::dive(p));
    EXPECT_EQ(p.riding_tram(), nullptr);
    EXPECT_LT(p.global_position().x, -1.2f);
    EXPECT_EQ(w.ride->exit_side, 0);
}

TEST(PlayerRide, TheInteractKeyBoardsCancelsAndActsAboard) {
    RideWorld w(test_support::two_section_ride());
    engine::input::Input::map().add_action("interact");
    Player& p = w.world.spawn({3.5f, 0.0f, front_z(-1.5f)});
    const auto press = [&] {
        p.handle_input(engine::input::InputEvent::action_event("interact", true, 1.0f));
        p.handle_input(engine::input::InputEvent::action_event("interact", false, 0.0f));
    };
    press();
    EXPECT_TRUE(p.boarding());
    // Again while walking to the door: the walk is given up.
    press();
    EXPECT_FALSE(p.boarding());
    EXPECT_EQ(p.riding_tram(), nullptr);
    press();
    ASSERT_TRUE(w.until([&] { return p.is_aboard(); }, 4.0));
    // Aboard with the doors open: off to the nearest door.
    press();
    EXPECT_EQ(p.rider()->phase(), VehicleRider::Phase::TO_DOOR);
}

// The prompt names what the key does beside and aboard a ride: board it, nothing on the step,
// leave while the doors open, stand up from a seat, sit down beside one.
TEST(PlayerRide, ThePromptOffersBoardingThenTheRidersOwnAction) {
    RideWorld w(test_support::two_section_ride());
    w.ride->ref = "2";
    w.ride->line = "Tram 2 : Orvault-Grand Val => Gare de Pont-Rousseau";
    Player& p = w.world.spawn({3.5f, 0.0f, front_z(-1.5f)});
    game::CarTheft& prompt = *p.theft();
    const auto shows = [&](std::string_view text, std::string_view action) {
        EXPECT_EQ(prompt.current_hint(), text);
        EXPECT_EQ(prompt.current_action(), action);
    };
    shows("E : monter (Tram 2 → Gare de Pont-Rousseau)", "monter");
    ASSERT_TRUE(p.try_board());
    shows("", "");  // walking to the door
    ASSERT_TRUE(w.until([&] { return p.riding_tram() != nullptr; }, 3.0));
    shows("", "");  // on the step
    ASSERT_TRUE(w.until([&] { return p.is_aboard(); }, 1.0));
    shows(game::CarTheft::HINT_LEAVE, "descendre");
    // Under way, standing by the door with no seat in reach: nothing.
    w.ride->state = game::TramMotionState::RUNNING;
    shows("", "");
    p.rider()->sit_at(0, true);
    shows(game::CarTheft::HINT_STAND, "se_lever");
    // The key stands him up by the seat, where the prompt offers to sit again.
    ASSERT_TRUE(p.ride_interact());
    ASSERT_TRUE(w.until([&] { return p.rider()->phase() == VehicleRider::Phase::WALK; }, 2.0));
    shows(game::CarTheft::HINT_SIT, "s_asseoir");
    // The ride stops again: leaving comes first.
    w.ride->state = game::TramMotionState::DWELLING;
    shows(game::CarTheft::HINT_LEAVE, "descendre");
    // Its own label wins over the reference; a ride under way is not offered.
    RideWorld other(test_support::two_section_ride());
    other.ride->label = "Navette";
    Player& q = other.world.spawn({3.5f, 0.0f, front_z(-1.5f)});
    EXPECT_EQ(q.theft()->current_hint(), "E : monter (Navette)");
    other.ride->state = game::TramMotionState::RUNNING;
    EXPECT_EQ(q.theft()->current_hint(), "");
}

TEST(PlayerRide, BoardingIsCancelledByTheMoveKeysOrClosingDoors) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "doors closing" : "move keys");
        RideWorld w(test_support::two_section_ride());
        Player& p = w.world.spawn({4.0f, 0.0f, front_z(-1.5f)});
        ASSERT_TRUE(p.try_board());
        w.world.ticks(5);
        if (closing) {
            w.ride->dwell = 0.8;
            w.ride->doors = 0.8;
        } else {
            engine::input::Input::action_press("move_back");
        }
        w.world.ticks(2);
        EXPECT_FALSE(p.boarding());
        EXPECT_EQ(p.riding_tram(), nullptr);
        engine::input::Input::action_release("move_back");
    }
    // Nothing stopped nearby: no boarding.
    RideWorld w(test_support::two_section_ride());
    w.ride->state = game::TramMotionState::RUNNING;
    Player& p = w.world.spawn({3.5f, 0.0f, front_z(-1.5f)});
    EXPECT_FALSE(p.try_board());
}

TEST(PlayerRide, AFixedSeatHasTheViewAtEyeHeightAndIsLeftAtOnce) {
    // A ride without a room: the player sits at its seat offset.
    auto ride = std::make_unique<RidableStandIn>(std::vector<RidableStandIn::Section>{{10.0f, nullptr}});
    ride->seat_at = {0.5f, 0.0f, 1.0f};
    ride->eye = 1.2f;
    RideWorld w(std::move(ride));
    Player& p = w.world.spawn({4.0f, 0.0f, 0.0f});
    ASSERT_TRUE(p.try_board());  // no doors: placed aboard at once
    EXPECT_FALSE(p.boarding());
    ASSERT_NE(p.rider(), nullptr);
    EXPECT_EQ(p.rider()->seat(), VehicleRider::FIXED_SEAT);
    EXPECT_TRUE(p.is_aboard());
    EXPECT_NEAR(p.camera_pivot()->position().y, 1.2f, 1e-5f);
    EXPECT_EQ(p.spring_arm()->settings().length, 0.0f);
    EXPECT_NEAR(p.global_position().x, 0.5f, 1e-4f);
    // Doors closed: nothing; opening: off at once, beside the ride, falling.
    w.ride->dwell = 0.5;
    p.ride_interact();
    EXPECT_TRUE(p.is_aboard());
    w.ride->dwell = 10.0;
    p.ride_interact();
    EXPECT_EQ(p.riding_tram(), nullptr);
    EXPECT_EQ(p.get_current_state(), "Fall");
    EXPECT_NEAR(p.global_position().x, w.ride->exit_position().x, 1e-4f);
    EXPECT_NEAR(p.spring_arm()->settings().length, Player::ARM_LENGTH, 1e-5f);
}

}  // namespace
