// The ferry boat as the player meets it: its hull and room from the interior file, the
// boarding gate, where a rider steps off, the deck's footprint, when one may dive, its line
// label, arrivals, a hull that floats at the water level, and a lookout that stops it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/world3d.h"
#include "src/navibus/ferry_json.h"
#include "src/navibus/ferry_lookout.h"
#include "src/navibus/ferry_vehicle.h"
#include "tests/src/navibus/ferry_data_fixture.h"
#include "tests/src/navibus/ferry_test_routes.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

using ferry_test::day;
using ferry_test::every;
using ferry_test::Json;
using State = TramMotionState;

constexpr double TICK = 1.0 / 60.0;

// In service all morning both ways; 5-minute turnarounds.
std::shared_ptr<FerryTimetable> morning() {
    return std::make_shared<FerryTimetable>(ferry_test::timetable_file(
        "NL", {{{"A", "M", "B"}, "weekday", day(every(420, 720, 15), {3, 3}, {0.1})},
               {{"B", "M", "A"}, "weekday", day(every(415 - 6.1, 720, 15), {3, 3}, {0.1})}}));
}

// A scene with the null renderer and a physics world, and boats on the test line.
class FerryScene {
public:
    FerryScene() { engine::World3D::install(&render, &physics); }
    ~FerryScene() {
        tree.reset();
        engine::World3D::install(nullptr, nullptr);
    }
    FerryVehicle& add_boat() {
        auto& boat = *tree->root()->emplace_child<FerryVehicle>("Bateau NL 0");
        boat.level_at = [this](glm::dvec3) { return water; };
        boat.cycle.timetable = morning();
        boat.cycle.hour = 8.0;
        boat.cycle.pair_of = [this](const FerryCycle::RoutePtr& r) { return r == out ? back : out; };
        return boat;
    }
    void advance(FerryVehicle& boat, double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / TICK)); i < n; ++i) boat.advance(TICK);
    }
    // Ticks until `done`; false when it never happens within half an hour of game time.
    template <class Done>
    bool until(FerryVehicle& boat, Done done) {
        for (int i = 0; i < 60 * 1800; ++i) {
            boat.advance(TICK);
            if (done()) return true;
        }
        return false;
    }
    // The point in the hull's frame.
    static glm::vec3 local(const FerryVehicle& boat, glm::vec3 world) {
        return boat.part_transform(0).inverse().xform(world);
    }

    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    double water = 3.0;
    // The pontoon at A lies to port (its berth opens east; the boat sails north).
    FerryCycle::RoutePtr out = ferry_test::route({{0, 0}, {0, 100}, {0, 200}, {0, 300}, {0, 400}}, {"A", "M", "B"},
                                                 {0, 200, 400}, "NL", 0,
                                                 Json{{"A", {{"berths", {{"NL", {{"out", {1, 0}}}}}}}}});
    FerryCycle::RoutePtr back = ferry_test::inbound();
};

class FerryVehicleTest : public ferry_test::GameDataTest, public FerryScene {};

TEST_F(FerryVehicleTest, HullAndRoomComeFromTheInteriorFile) {
    FerryVehicle& boat = add_boat();
    EXPECT_TRUE(boat.is_in_group(RidableVehicle::GROUP));
    EXPECT_FLOAT_EQ(boat.width(), 5.2f);
    EXPECT_FLOAT_EQ(boat.length(), 20.0f);
    EXPECT_FLOAT_EQ(boat.floor_height(), 1.0f);
    ASSERT_EQ(boat.part_count(), 1);
    ASSERT_NE(boat.hull(), nullptr);
    EXPECT_EQ(boat.part_node(0)->name(), "Hull");
    EXPECT_FALSE(boat.part_body(0).is_null());
    ASSERT_EQ(boat.hull()->shapes().size(), 1u);
    const engine::CollisionShape3D& box = *boat.hull()->shapes()[0];
    EXPECT_NEAR(box.shape().half_extents.x, 2.6f, 1e-6);
    EXPECT_NEAR(box.shape().half_extents.y, 1.45f, 1e-6);
    EXPECT_NEAR(box.shape().half_extents.z, 9.5f, 1e-6);
    EXPECT_FLOAT_EQ(box.position().y, 0.65f);
    const VehicleInterior* room = boat.interior(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(boat.interior(1), nullptr);
    ASSERT_EQ(room->doors.size(), 2u);
    EXPECT_FLOAT_EQ(room->doors[0].z, -4.5f);
    EXPECT_FALSE(room->passengers.empty());
    EXPECT_TRUE(room->driver.has_value());
}

TEST_F(FerryVehicleTest, LineLabelIsTheServiceAndRef) {
    FerryVehicle& boat = add_boat();
    boat.start_on(out, 10.0);
    EXPECT_EQ(boat.line_label(), "Navibus NL");
    EXPECT_EQ(boat.line_ref(), "NL");
    EXPECT_EQ(boat.ride_line(), out->line.get());
    Json record = {{"ref", "N2"}, {"service", ""}, {"points", {{0, 0}, {0, 100}}}, {"stops", {"A", "B"}},
                   {"stop_distances", {0, 100}}};
    boat.start_on(FerryRoute::from_dict(record, Json::object(), ferry_test::metres), 10.0);
    EXPECT_EQ(boat.line_label(), "N2");
}

TEST_F(FerryVehicleTest, GateOpensOverOneSecondAndClosesOneSecondBeforeLeaving) {
    FerryVehicle& boat = add_boat();
    boat.start_on(out, 5.0);
    EXPECT_EQ(boat.cycle.phase(), FerryPhase::BOARDING);
    EXPECT_TRUE(boat.doors_opening());
    EXPECT_FALSE(boat.doors_open());
    advance(boat, 0.5);
    EXPECT_NEAR(boat.door_open(), 0.5, 1e-6);
    EXPECT_FALSE(boat.doors_open());
    advance(boat, 0.5);
    EXPECT_TRUE(boat.doors_open());
    advance(boat, 3.0 - TICK);  // 4 s of 5 gone, less one tick
    EXPECT_TRUE(boat.doors_opening());
    advance(boat, 2 * TICK);
    EXPECT_FALSE(boat.doors_opening());
    EXPECT_EQ(boat.motion_state(), State::DWELLING);
    EXPECT_LT(boat.door_open(), 1.0);
}

TEST_F(FerryVehicleTest, ARiderOnTheStepHoldsTheBoatAtThePontoon) {
    FerryVehicle& boat = add_boat();
    boat.start_on(out, 2.0);
    boat.set_hold_doors(true);
    advance(boat, 30.0);
    EXPECT_EQ(boat.cycle.phase(), FerryPhase::BOARDING);
    EXPECT_GE(boat.dwell_left(), RidableVehicle::DOOR_TIME + 0.1);
    boat.set_hold_doors(false);
    advance(boat, 1.3);
    EXPECT_EQ(boat.cycle.phase(), FerryPhase::UNDERWAY);
}

TEST_F(FerryVehicleTest, ExitPositionIsBesideTheFirstGateOnTheChosenSide) {
    FerryVehicle& boat = add_boat();
    boat.start_on(out, 30.0);
    advance(boat, 0.1);
    ASSERT_EQ(boat.platform_side(0), -1);  // the pontoon at A is to port
    const float out_x = 2.6f + 1.2f;
    struct Case {
        int exit_side;
        float x;
    };
    for (const Case c : {Case{0, -out_x}, Case{-1, -out_x}, Case{1, out_x}}) {
        boat.set_exit_side(c.exit_side);
        const glm::vec3 p = local(boat, boat.exit_position());
        EXPECT_NEAR(p.x, c.x, 1e-4) << c.exit_side;
        EXPECT_NEAR(p.y, 1.0f, 1e-4);
        EXPECT_NEAR(p.z, -4.5f, 1e-4);
    }
    // Sailing between stops: starboard unless told otherwise, port when told.
    boat.set_exit_side(0);
    ASSERT_TRUE(until(boat, [&] { return boat.cycle.motion.distance > 50.0; }));
    EXPECT_EQ(boat.platform_side(0), 1);
    EXPECT_NEAR(local(boat, boat.exit_position()).x, out_x, 1e-4);
    boat.set_exit_side(-1);
    EXPECT_NEAR(local(boat, boat.exit_position()).x, -out_x, 1e-4);
}

TEST_F(FerryVehicleTest, DistanceToBodyIsZeroOverTheDeck) {
    FerryVehicle& boat = add_boat();
    boat.start_on(out, 30.0);
    const engine::Transform3D hull = boat.part_transform(0);
    struct Case {
        glm::vec3 local;
        float distance;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, 0.0f},    {{2.5f, 40.0f, 9.9f}, 0.0f},  {{-2.6f, -3.0f, -10.0f}, 0.0f},
        {{3.6f, 1.0f, 0.0f}, 1.0f},    {{-3.6f, 1.0f, 0.0f}, 1.0f},  {{0.0f, 1.0f, 12.0f}, 2.0f},
        {{3.6f, 1.0f, -11.0f}, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(boat.distance_to_body(hull.xform(c.local)), c.distance, 1e-4)
            << c.local.x << " " << c.local.y << " " << c.local.z;
    }
}

TEST_F(FerryVehicleTest, DivingIsOfferedOnlyWhileSailing) {
    FerryVehicle& boat = add_boat();
    EXPECT_TRUE(boat.offers_dive());
    boat.start_on(out, 1.0);
    EXPECT_FALSE(boat.can_dive_from());
    ASSERT_TRUE(until(boat, [&] { return boat.cycle.motion.speed > 1.0; }));
    EXPECT_TRUE(boat.can_dive_from());
    // Docked at the call.
    ASSERT_TRUE(until(boat, [&] { return boat.cycle.motion.state == State::DWELLING; }));
    EXPECT_FALSE(boat.can_dive_from());
    // Laid up with someone aboard: the doors stay open, no diving.
    boat.cycle.enabled = false;
    boat.start_on(out);
    ASSERT_EQ(boat.cycle.phase(), FerryPhase::LAID_UP);
    boat.set_rider_part(0);
    advance(boat, 1.0);
    EXPECT_TRUE(boat.doors_open());
    EXPECT_FALSE(boat.can_dive_from());
    boat.set_rider_part(-1);
    advance(boat, 1.0);
    EXPECT_EQ(boat.motion_state(), State::FINISHED);
    EXPECT_FALSE(boat.doors_opening());
}

TEST_F(FerryVehicleTest, ArrivalsAreToldOncePerPontoon) {
    FerryVehicle& boat = add_boat();
    std::vector<std::string> arrivals;
    boat.arrived_at_stop.connect([&](std::string_view s) { arrivals.emplace_back(s); });
    boat.start_on(out, 1.0);
    ASSERT_TRUE(until(boat, [&] { return boat.cycle.route() == back && boat.cycle.phase() == FerryPhase::UNDERWAY; }));
    ASSERT_TRUE(until(boat, [&] { return boat.cycle.phase() == FerryPhase::ALIGHTING; }));
    // Turning back at B starts the return route's boarding there: no second "B".
    EXPECT_EQ(arrivals, (std::vector<std::string>{"A", "M", "B", "M", "A"}));
}

TEST_F(FerryVehicleTest, HullFloatsAtTheWaterLevelAndFollowsItSlowly) {
    FerryVehicle& boat = add_boat();
    water = 2.4;
    boat.start_on(out, 120.0);
    EXPECT_NEAR(boat.hull_position().y, 2.4f, FerryFloat::HEAVE + 1e-6);
    // At rest the hull heaves at most 0.035 m about the water.
    double highest = 0.0;
    for (int i = 0; i < 60 * 60; ++i) {
        boat.advance(TICK);
        highest = std::max(highest, std::abs(boat.hull_position().y - 2.4));
    }
    EXPECT_LE(highest, FerryFloat::HEAVE + 1e-5);
    EXPECT_GT(highest, 0.03);
    // The river rises one metre: the hull follows at 0.25 m/s.
    water = 3.4;
    advance(boat, 2.0);
    EXPECT_NEAR(*boat.floating.level, 2.9, 1e-6);
    EXPECT_NEAR(boat.hull_position().y, 2.9f, FerryFloat::HEAVE + 1e-5);
    advance(boat, 3.0);
    EXPECT_DOUBLE_EQ(*boat.floating.level, 3.4);
    // Docked again, it stands at the water at once.
    water = 1.0;
    boat.start_on(back, 60.0);
    EXPECT_NEAR(boat.hull_position().y, 1.0f, FerryFloat::HEAVE + 1e-6);
}

TEST_F(FerryVehicleTest, UnderWayTheHullHeavesMoreAndTrimsBowUp) {
    FerryVehicle& boat = add_boat();
    // 1.2 km straight: long enough to hold the cruise speed for a while.
    boat.cycle.timetable = std::make_shared<FerryTimetable>(
        ferry_test::timetable_file("NL", {{{"A", "B"}, "weekday", day(every(420, 720, 15), {5})}}));
    boat.start_on(ferry_test::route({{0, 0}, {0, 600}, {0, 1200}}, {"A", "B"}, {0, 1200}), 1.0);
    double highest = 0.0;
    int cruising = 0;
    double trim = 0.0;
    for (int i = 0; i < 60 * 240; ++i) {
        boat.advance(TICK);
        if (boat.cycle.motion.speed < FerryRoute::CRUISE_SPEED - 1e-6) continue;
        ++cruising;
        highest = std::max(highest, std::abs(boat.hull_position().y - water));
        trim += -boat.part_transform(0).basis[2].y;
    }
    ASSERT_GT(cruising, 60 * 60);
    EXPECT_LE(highest, FerryFloat::max_heave() + 1e-5);
    EXPECT_GT(highest, FerryFloat::HEAVE);
    // The bow sits up by the trim on average (the pitch swell averages out).
    EXPECT_NEAR(trim / cruising, std::sin(FerryFloat::TRIM), 0.003);
    EXPECT_DOUBLE_EQ(FerryFloat::max_heave(), 0.063);
}

TEST_F(FerryVehicleTest, LookoutStopsTheBoatShortOfASwimmer) {
    FerryVehicle& boat = add_boat();
    std::vector<FerryObstacle> obstacles = {FerryLookout::swimmer({0.0, 0.0, -150.0})};
    boat.lookout = [&](const FerryVehicle& b) {
        return FerryLookout::free_distance(*b.ride_line(), b.cycle.motion.distance, obstacles, b.length() / 2.0,
                                           b.width() / 2.0);
    };
    boat.start_on(out, 1.0);
    advance(boat, 120.0);
    // The bow (10 m ahead of the centre) waits 10 m short of the swimmer's edge.
    EXPECT_NEAR(boat.cycle.motion.distance, 150.0 - 0.5 - 10.0 - 10.0, 0.1);
    EXPECT_LE(boat.cycle.motion.distance, 129.5);
    EXPECT_DOUBLE_EQ(boat.cycle.motion.speed, 0.0);
    EXPECT_TRUE(boat.can_dive_from());
    // Once he has swum away the boat goes on.
    obstacles.clear();
    advance(boat, 10.0);
    EXPECT_GT(boat.cycle.motion.distance, 131.0);
}

class FerryVehicleWithoutPlan : public DataFolderTest, public FerryScene {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        FerryVehicle::clear_plan();
    }
    void TearDown() override {
        FerryVehicle::clear_plan();
        DataFolderTest::TearDown();
    }
};

TEST_F(FerryVehicleWithoutPlan, DefaultBoatHasNoDoorsSoRidersStepOffAbreastTheMiddle) {
    write(FerryVehicle::LAYOUT_PATH, R"({"Autre": {"width": 9}})");
    FerryVehicle& boat = add_boat();
    EXPECT_FLOAT_EQ(boat.width(), 5.2f);
    EXPECT_FLOAT_EQ(boat.length(), 20.0f);
    EXPECT_FLOAT_EQ(boat.floor_height(), 1.0f);
    ASSERT_NE(boat.interior(0), nullptr);
    EXPECT_TRUE(boat.interior(0)->doors.empty());
    EXPECT_FLOAT_EQ(boat.interior(0)->floor_height, 0.35f);
    boat.start_on(out, 30.0);
    const glm::vec3 p = local(boat, boat.exit_position());
    EXPECT_NEAR(p.z, 0.0f, 1e-4);
    EXPECT_NEAR(p.x, -3.8f, 1e-4);
    // The section turns up later: the next read finds it.
    write(FerryVehicle::LAYOUT_PATH, R"({"Navibus": {"width": 6.0, "length": 24.0, "floor": 1.2}})");
    EXPECT_DOUBLE_EQ(ferry_json::number(FerryVehicle::plan_data(), "width", 0.0), 6.0);
    FerryVehicle& second = add_boat();
    EXPECT_FLOAT_EQ(second.width(), 6.0f);
    EXPECT_FLOAT_EQ(second.length(), 24.0f);
    EXPECT_FLOAT_EQ(second.floor_height(), 1.2f);
}

}  // namespace
}  // namespace game
