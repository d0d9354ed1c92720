// The rider aboard a ride, on a two-section fixture: boarding plans and stepping in, walking
// and the walls, crossing into the next section, seats, leaving through the nearest door and
// the landing beside it, leaving at once, and the cabin camera.

#include <gtest/gtest.h>

#include <cmath>

#include "src/player/cabin_camera.h"
#include "src/player/ride_exit.h"
#include "src/player/vehicle_rider.h"
#include "tests/src/player/ride_fixture.h"

namespace {

using game::BoardingPlan;
using game::RidableStandIn;
using game::TramMotionState;
using game::VehicleInterior;
using game::VehicleRider;
using Phase = VehicleRider::Phase;
using test_support::front_z;

constexpr float PI = 3.14159265f;

// `seconds` of frames at 60 Hz with the same input.
void frames(VehicleRider& r, double seconds, glm::vec2 input = {0.0f, 0.0f}, bool run = false) {
    const int n = static_cast<int>(std::lround(seconds * 60.0));
    for (int i = 0; i < n; ++i) r.update(1.0 / 60.0, input, run);
}

// Frames until the phase is `want` (true), at most `seconds`.
bool frames_until(VehicleRider& r, Phase want, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0) && r.phase() != want; ++i) r.update(1.0 / 60.0, {0, 0}, false);
    return r.phase() == want;
}

// A rider standing in the front section at (0, z), looking along -z: placed in the middle,
// then walked along the aisle.
std::unique_ptr<VehicleRider> walking_at(RidableStandIn& ride, glm::vec2 pos,
                                         VehicleRider::GroundProbe probe = [](glm::vec3) { return 0.0; }) {
    auto r = std::make_unique<VehicleRider>(ride, std::move(probe));
    ride.seat_section = 0;
    ride.seat_at = glm::vec3(0.0f);
    r->place_aboard();
    double left = std::abs(pos.y) / VehicleRider::WALK_SPEED;
    const glm::vec2 input(0.0f, pos.y > 0.0f ? 1.0f : -1.0f);
    while (left > 1e-9) {
        const double dt = std::min(left, 1.0 / 60.0);
        r->update(dt, input, false);
        left -= dt;
    }
    r->update(1.0 / 60.0, {0.0f, 0.0f}, false);
    return r;
}

TEST(VehicleRider, BoardingPlanPicksTheNearestDoorOnThePersonsSide) {
    auto ride = test_support::two_section_ride();
    struct Case {
        const char* name;
        glm::vec3 point;
        int door_side;  // of the room
        int door, side;
        glm::vec3 outside;
    };
    const Case cases[] = {
        {"platform side, by the first door", {3.0f, 0.0f, front_z(-1.0f)}, 0, 0, 1, {1.75f, 0.0f, front_z(-2.0f)}},
        {"platform side, by the second door", {2.0f, 0.0f, front_z(3.5f)}, 0, 1, 1, {1.75f, 0.0f, front_z(2.5f)}},
        {"road side", {-3.0f, 0.0f, front_z(-2.5f)}, 0, 0, -1, {-1.75f, 0.0f, front_z(-2.0f)}},
        {"doors on +x only", {-3.0f, 0.0f, front_z(2.0f)}, 1, 1, 1, {1.75f, 0.0f, front_z(2.5f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto room = test_support::front_room();
        room->door_side = c.door_side;
        std::vector<RidableStandIn::Section> s{{10.0f, room}, {10.0f, test_support::rear_room()}};
        RidableStandIn r(std::move(s));
        const std::optional<BoardingPlan> plan = VehicleRider::plan_boarding(r, c.point);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->part, 0);
        EXPECT_EQ(plan->door, c.door);
        EXPECT_EQ(plan->side, c.side);
        EXPECT_NEAR(glm::length(plan->outside - c.outside), 0.0f, 1e-4f);
    }
    // No section with a door: no plan (the player is placed aboard at once).
    RidableStandIn bare({{10.0f, test_support::rear_room()}});
    EXPECT_FALSE(VehicleRider::plan_boarding(bare, {3.0f, 0.0f, 0.0f}));
}

TEST(VehicleRider, StepsInThroughTheDoorHoldingItOpen) {
    auto ride = test_support::two_section_ride();
    const auto plan = VehicleRider::plan_boarding(*ride, {3.0f, 0.0f, front_z(-2.0f)});
    ASSERT_TRUE(plan);
    VehicleRider r(*ride);
    // From the kerb, 0.15 m above the road, so the floor (0.35 m) is 0.2 m up.
    r.begin_step_in(*plan, plan->outside + glm::vec3(0.0f, 0.15f, 0.0f));
    EXPECT_EQ(r.phase(), Phase::STEP_IN);
    EXPECT_TRUE(r.on_threshold());
    EXPECT_TRUE(ride->hold_doors());
    EXPECT_EQ(ride->rider_part(), 0);
    EXPECT_NEAR(r.height(), -0.2f, 1e-4f);
    // Facing inward, toward -x.
    EXPECT_NEAR(r.look_yaw(), PI / 2.0f, 1e-5f);
    frames(r, VehicleRider::STEP_TIME);
    EXPECT_EQ(r.phase(), Phase::WALK);
    EXPECT_FALSE(ride->hold_doors());
    EXPECT_NEAR(r.pos().x, 1.1f - VehicleRider::INSIDE, 1e-4f);
    EXPECT_NEAR(r.pos().y, -2.0f, 1e-4f);
    EXPECT_EQ(r.height(), 0.0f);
    EXPECT_NEAR(r.world_position().y, 0.35f, 1e-4f);
}

// Stepping in and out the body stands on the ground while it is beyond the vehicle's side by the
// step's reach, and on the floor once over it: the trailing leg never sinks into the floor.
TEST(VehicleRider, StepsUpAndDownWhereTheFloorBegins) {
    auto ride = test_support::two_section_ride();
    const float side = ride->width() * 0.5f;
    int over_floor = 0, outside = 0;
    const auto look = [&](const VehicleRider& r, float ground) {
        const float across = std::abs(r.pos().x);
        if (across <= side) {
            ++over_floor;
            EXPECT_NEAR(r.height(), 0.0f, 1e-4f) << across;
        } else if (across >= side + VehicleRider::STEP_REACH) {
            ++outside;
            EXPECT_NEAR(r.height(), ground, 1e-4f) << across;
        }
    };
    const auto plan = VehicleRider::plan_boarding(*ride, {3.0f, 0.0f, front_z(-2.0f)});
    ASSERT_TRUE(plan);
    VehicleRider in(*ride);
    in.begin_step_in(*plan, plan->outside + glm::vec3(0.0f, 0.15f, 0.0f));  // the floor 0.2 m up
    for (int i = 0; i < 120 && in.phase() == Phase::STEP_IN; ++i) {
        look(in, -0.2f);
        in.update(1.0 / 60.0, {0.0f, 0.0f}, false);
    }
    EXPECT_EQ(in.phase(), Phase::WALK);
    EXPECT_GT(over_floor, 5);
    EXPECT_GT(outside, 2);

    // Out onto the ground the probe gives, 0.35 m below the floor.
    over_floor = outside = 0;
    auto out = walking_at(*ride, {0.0f, -1.5f});
    ASSERT_TRUE(out->request_exit());
    ASSERT_TRUE(frames_until(*out, Phase::STEP_OUT, 5.0));
    for (int i = 0; i < 120 && out->phase() == Phase::STEP_OUT; ++i) {
        look(*out, -0.35f);
        out->update(1.0 / 60.0, {0.0f, 0.0f}, false);
    }
    EXPECT_TRUE(out->landed());
    EXPECT_GT(over_floor, 2);
    EXPECT_GT(outside, 2);
}

TEST(VehicleRider, PlacedAboard) {
    struct Case {
        const char* name;
        bool room;           // the seat section has a room
        glm::vec3 offset;
        Phase phase;
        int seat;
        glm::vec2 pos;
    };
    const Case cases[] = {
        {"no room: a fixed seat at the offset", false, {0.4f, 0.0f, 1.0f}, Phase::SEATED, VehicleRider::FIXED_SEAT,
         {0.4f, 1.0f}},
        {"an offset: the nearest seat, however far", true, {-1.0f, 0.0f, 3.0f}, Phase::SEATED, 1, {-0.7f, 4.0f}},
        {"no offset: standing in the middle", true, {0.0f, 0.0f, 0.0f}, Phase::WALK, -1, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RidableStandIn::Section> s{{10.0f, c.room ? test_support::front_room() : nullptr}};
        RidableStandIn ride(std::move(s));
        ride.seat_at = c.offset;
        VehicleRider r(ride);
        r.place_aboard();
        EXPECT_EQ(r.phase(), c.phase);
        EXPECT_EQ(r.seat(), c.seat);
        EXPECT_NEAR(glm::length(r.pos() - c.pos), 0.0f, 1e-4f);
        EXPECT_EQ(ride.rider_part(), 0);
    }
    // Standing placed in a seat block is pushed out of it.
    RidableStandIn ride({{10.0f, test_support::front_room()}});
    auto room = ride.interior(0);
    EXPECT_FALSE(room->overlaps(room->resolve({0.6f, 0.0f})));
}

TEST(VehicleRider, WalksWithTheViewAndTheWallsHoldUnlessADoorIsOpen) {
    struct Case {
        const char* name;
        glm::vec2 start;
        glm::vec2 input;  // x right, y back, with the view along -z
        double doors;     // how far open
        Phase phase;      // after 1 s
    };
    const Case cases[] = {
        {"forward along the aisle", {0.0f, 0.0f}, {0.0f, -1.0f}, 1.0, Phase::WALK},
        {"into the platform door, open", {0.0f, -2.0f}, {1.0f, 0.0f}, 1.0, Phase::STEP_OUT},
        {"into the platform door, still opening", {0.0f, -2.0f}, {1.0f, 0.0f}, 0.5, Phase::WALK},
        {"into the wall on the road side", {0.0f, -2.0f}, {-1.0f, 0.0f}, 1.0, Phase::WALK},
        {"into the platform wall between the doors", {0.0f, 1.0f}, {1.0f, 0.0f}, 1.0, Phase::WALK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ride = test_support::two_section_ride();
        ride->doors = c.doors;
        auto r = walking_at(*ride, c.start);
        ASSERT_EQ(r->phase(), Phase::WALK);
        frames(*r, 1.0, c.input);
        EXPECT_EQ(r->phase(), c.phase);
        if (c.phase == Phase::WALK) {
            EXPECT_LE(std::abs(r->pos().x), 1.1f - VehicleInterior::RADIUS + 1e-4f);
        }
    }
    // Walking covers 1.6 m a second, running twice that.
    auto ride = test_support::two_section_ride();
    auto r = walking_at(*ride, {0.0f, 3.0f});
    frames(*r, 1.0, {0.0f, -1.0f});
    EXPECT_NEAR(r->pos().y, 3.0f - VehicleRider::WALK_SPEED, 0.03f);
    EXPECT_TRUE(r->moving());
    frames(*r, 0.5, {0.0f, -1.0f}, true);
    EXPECT_NEAR(r->pos().y, 3.0f - VehicleRider::WALK_SPEED - 0.5f * VehicleRider::RUN_SPEED, 0.06f);
    EXPECT_TRUE(r->running());
}

TEST(VehicleRider, CrossesIntoTheNextSectionKeepingTheView) {
    auto ride = test_support::two_section_ride();
    // The rear section turns 0.2 rad on a curve, about the gangway.
    ride->part_node(1)->set_transform({engine::Transform3D::yaw_basis(0.2f), glm::vec3(0.0f)});
    ride->part_node(1)->set_position(glm::vec3(engine::Transform3D::yaw_basis(0.2f) * glm::vec3(0, 0, 5.0f)));
    auto r = walking_at(*ride, {0.0f, 4.5f});
    const float world_yaw = r->world_yaw();
    frames(*r, 1.0, {0.0f, 1.0f});  // backward, toward the rear
    EXPECT_EQ(r->part(), 1);
    EXPECT_EQ(ride->rider_part(), 1);
    EXPECT_NEAR(r->world_yaw(), world_yaw, 1e-4f);
    EXPECT_NEAR(r->look_yaw(), -0.2f, 1e-4f);
    // Still inside the rear room, having gone on past the gangway.
    EXPECT_GT(r->pos().y, -5.0f);
    EXPECT_LT(r->pos().y, -3.5f);
}

TEST(VehicleRider, SitsOnASeatWithinReachAndStandsUp) {
    auto ride = test_support::two_section_ride();
    ride->state = TramMotionState::RUNNING;
    auto r = walking_at(*ride, {0.0f, 3.5f});
    EXPECT_TRUE(r->try_sit());  // seat 1 at (-0.7, 4), 0.86 m away
    EXPECT_EQ(r->phase(), Phase::SIT_DOWN);
    EXPECT_EQ(r->seat(), 1);
    ASSERT_TRUE(frames_until(*r, Phase::SEATED, 2.0));
    EXPECT_NEAR(glm::length(r->pos() - glm::vec2(-0.7f, 4.0f)), 0.0f, 1e-4f);
    // Seated, the body faces the seat's way.
    EXPECT_NEAR(r->world_yaw(), PI, 1e-4f);
    // Doors closed: the interact key only stands up; leaving is refused.
    EXPECT_FALSE(r->request_exit());
    r->stand_up(false);
    EXPECT_EQ(r->phase(), Phase::STAND_UP);
    EXPECT_NEAR(r->world_yaw(), PI, 1e-4f);
    frames(*r, VehicleRider::SIT_TIME);
    EXPECT_EQ(r->phase(), Phase::WALK);
    EXPECT_NEAR(r->pos().x, 0.0f, 1e-4f);
    // Nothing within 1.3 m.
    auto far = walking_at(*ride, {0.0f, -3.0f});
    EXPECT_FALSE(far->try_sit());
}

TEST(VehicleRider, AskedToLeaveWhileSeatedWalksToTheNearestDoorAndStepsDown) {
    auto ride = test_support::two_section_ride();
    auto r = walking_at(*ride, {0.0f, 0.5f});
    r->sit_at(0, true);  // the seat at (0.7, 0), in its block
    ASSERT_EQ(r->phase(), Phase::SEATED);
    ASSERT_TRUE(r->request_exit());
    EXPECT_EQ(r->phase(), Phase::STAND_UP);
    ASSERT_TRUE(frames_until(*r, Phase::TO_DOOR, 1.0));
    ASSERT_TRUE(frames_until(*r, Phase::STEP_OUT, 5.0));
    EXPECT_TRUE(ride->hold_doors());
    ASSERT_TRUE(frames_until(*r, Phase::NONE, 1.0));
    EXPECT_TRUE(r->landed());
    EXPECT_FALSE(ride->hold_doors());
    EXPECT_EQ(ride->rider_part(), -1);
    // The door at z = -2 is nearer than the one at 2.5; the platform is on +x.
    EXPECT_NEAR(glm::length(r->landing() - glm::vec3(1.75f, 0.0f, front_z(-2.0f))), 0.0f, 1e-3f);
}

TEST(VehicleRider, AnAisleNarrowerThanAPersonDoesNotHoldTheRiderOnTheWayToTheDoor) {
    // Seat blocks on both sides leave 0.4 m between z = -1.5 and -0.5, less than a walker's width:
    // once stuck there the rider goes through rather than edging on a step every STUCK_TIME.
    auto narrow = test_support::front_room();
    narrow->doors = {{-2.0f, 1.3f}};
    narrow->boxes = {{{-1.1f, -1.5f}, {-0.2f, -0.5f}}, {{0.2f, -1.5f}, {1.1f, -0.5f}}};
    std::vector<RidableStandIn::Section> sections{{10.0f, narrow}, {10.0f, test_support::rear_room()}};
    auto ride = std::make_unique<RidableStandIn>(std::move(sections));
    ride->platform = 1;
    auto r = walking_at(*ride, {0.0f, 0.5f});
    ASSERT_TRUE(r->request_exit());
    ASSERT_EQ(r->phase(), Phase::TO_DOOR);
    EXPECT_TRUE(frames_until(*r, Phase::STEP_OUT, 2.0 * VehicleRider::STUCK_TIME + 3.0 / VehicleRider::WALK_SPEED))
        << "still at z = " << r->pos().y;
}

TEST(VehicleRider, DoorsClosingOnTheWayKeepTheRiderAboard) {
    auto ride = test_support::two_section_ride();
    auto r = walking_at(*ride, {0.0f, 4.0f});
    ASSERT_TRUE(r->request_exit());
    EXPECT_EQ(r->phase(), Phase::TO_DOOR);
    frames(*r, 0.3);
    ride->dwell = 0.5;
    frames(*r, 1.0 / 60.0);
    EXPECT_EQ(r->phase(), Phase::WALK);
    EXPECT_FALSE(r->request_exit());
}

TEST(VehicleRider, LandsOnTheHighestGroundBesideTheDoor) {
    // Probes 0.55, 0.8, 1.05, 1.3 and 1.55 m beyond the side: a higher one wins by more than 0.1 m.
    const double heights[] = {0.0, 0.05, 0.3, 0.3, 0.45};
    auto ride = test_support::two_section_ride();
    auto r = walking_at(*ride, {0.0f, -2.0f}, [&](glm::vec3 p) {
        const int k = static_cast<int>(std::lround((p.x - 1.2f - 0.55f) / 0.25f));
        return k >= 0 && k < 5 ? heights[k] : std::nan("");
    });
    frames(*r, 1.0, {1.0f, 0.0f});
    ASSERT_TRUE(frames_until(*r, Phase::NONE, 1.0));
    EXPECT_NEAR(r->landing().x, 1.2f + 0.55f + 1.0f, 1e-3f);
    EXPECT_NEAR(r->landing().y, 0.45f, 1e-3f);
    // No ground at all: the section origin's height.
    auto none = walking_at(*ride, {0.0f, -2.0f}, [](glm::vec3) { return std::nan(""); });
    frames(*none, 1.0, {1.0f, 0.0f});
    ASSERT_TRUE(frames_until(*none, Phase::NONE, 1.0));
    EXPECT_NEAR(none->landing().x, 1.75f, 1e-3f);
    EXPECT_NEAR(none->landing().y, 0.0f, 1e-3f);
}

TEST(VehicleRider, LeavingFromARoomWithoutDoorsGoesThroughTheNextSection) {
    auto ride = test_support::two_section_ride();
    auto r = std::make_unique<VehicleRider>(*ride, [](glm::vec3) { return 0.0; });
    ride->seat_section = 1;
    r->place_aboard();
    ASSERT_EQ(r->phase(), Phase::WALK);
    ASSERT_EQ(r->part(), 1);
    ASSERT_TRUE(r->request_exit());
    EXPECT_EQ(r->part(), 0);
    ASSERT_TRUE(frames_until(*r, Phase::NONE, 8.0));
    // From the gangway the nearest door is the one at 2.5.
    EXPECT_NEAR(r->landing().z, front_z(2.5f), 1e-3f);
    // A lone section without doors refuses.
    RidableStandIn bare({{10.0f, test_support::rear_room()}});
    VehicleRider stuck(bare);
    stuck.place_aboard();
    EXPECT_FALSE(stuck.request_exit());
    EXPECT_EQ(stuck.phase(), Phase::WALK);
}

TEST(RideExit, TheDoorNearestThePlayerOnTheExitSide) {
    auto ride = test_support::two_section_ride();
    // The exit position is on the platform side (+x).
    const glm::vec3 at(-3.0f, 0.0f, front_z(2.0f));
    const glm::vec3 p = game::RideExit::preferred(*ride, at);
    EXPECT_NEAR(glm::length(p - glm::vec3(1.75f, 0.0f, front_z(2.5f))), 0.0f, 1e-4f);
    EXPECT_EQ(game::RideExit::door_points(*ride, at).size(), 2u);
    EXPECT_EQ(game::RideExit::nearest({}, at), -1);
    // Without rooms, the exit position itself.
    RidableStandIn bare({{10.0f, nullptr}});
    EXPECT_EQ(game::RideExit::preferred(bare, at), bare.exit_position());
}

TEST(CabinCamera, TheArmStopsAtTheCabinsFaces) {
    const auto room = test_support::front_room();
    const glm::vec3 eye(0.0f, 0.35f + 1.5f, 4.0f);
    struct Case {
        const char* name;
        glm::vec3 origin, back;
        bool threshold;
        float length;
    };
    const Case cases[] = {
        {"across to the side wall", {0.0f, 1.85f, 0.0f}, {1, 0, 0}, false, 1.1f - 0.12f},
        {"across while on the step", {0.0f, 1.85f, 0.0f}, {1, 0, 0}, true, 2.2f},
        {"back through the open gangway", eye, {0, 0, 1}, false, 2.2f},
        {"forward to the closed front end", {0.0f, 1.85f, -4.0f}, {0, 0, -1}, false, 1.0f - 0.12f},
        {"up to the ceiling", {0.0f, 1.85f, 0.0f}, {0, 1, 0}, false, 2.9f - 0.12f - 1.85f},
        {"down to the floor", {0.0f, 1.85f, 0.0f}, {0, -1, 0}, false, 1.85f - 0.5f},
        {"outside already: none", {0.0f, 3.5f, 0.0f}, {0, 1, 0}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(game::CabinCamera::cabin_arm(room.get(), c.origin, c.back, c.threshold), c.length, 1e-4f);
    }
    EXPECT_EQ(game::CabinCamera::cabin_arm(nullptr, eye, {0, 0, 1}, false), 0.0f);
}

}  // namespace
