// A bus on its route: kinds and lengths, the sections laid like a bus and its trailers, the
// speed limit from bus lanes and curves, doors over a dwell, the obstacle probe's geometry,
// boarding at the pole, the ridden terminus, the sign code, and the levels of the demo models.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/label3d.h"
#include "engine/scene3d/world3d.h"
#include "src/bus/bus_passengers.h"
#include "src/bus/bus_profile.h"
#include "src/bus/bus_vehicle.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/player/contracts/player_character.h"
#include "src/services/instance_params.h"
#include "src/tram/ride_display.h"
#include "src/tram/ride_info.h"
#include "src/tram/vehicle_interior.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

// Runs buses in a real scene tree on a null render backend and reads back their motion, geometry,
// doors, texts, model levels and passengers. A test builds a route with northward or bent, puts a
// bus's head at a distance along it with start_on, then advances the tree in steps of 1/60 s
// through ticks or until. The render server, the physics world, the data folder and several caches
// are process-wide, so the fixture sets them up and clears them around each test. Tests that need
// generated models or interiors skip themselves when the files are missing.
constexpr double TICK = 1.0 / 60.0;
using State = TramMotionState;

// A route northward (toward -z) along x = 0, with its stops ({name, distance}, the pole 3 m
// before the stop on the right kerb).
std::shared_ptr<BusRoute> northward(double length, std::vector<TramStop> stops = {}, std::string ref = "C4",
                                    double x = 0.0) {
    auto route = std::make_shared<BusRoute>();
    // A distance d along the route lies at z = -d, which is how the tests below turn head
    // distances into positions.
    route->build_path(std::vector<glm::dvec2>{{x, 0.0}, {x, -length}}, std::vector<double>{0.0});
    for (const TramStop& s : stops) {
        route->stops.push_back(s);
        // With the pole set back by STOP_AHEAD, a stop at 50 m gets its pole at (3, -47).
        route->stop_points.push_back({s.name, s.distance, {x + 3.0, -(s.distance - BusRoute::STOP_AHEAD)}});
    }
    route->ref = std::move(ref);
    // The text after the arrow is the destination that the ride label and the bus's screens are
    // expected to show.
    route->name = "Foch - Cathédrale → Joneliere";
    route->relation = "busC4_0";
    return route;
}

// A route of points every 2 m, straight north for `bend_at` m, then turned by `angle` rad.
std::shared_ptr<BusRoute> bent(double bend_at, double angle, double length) {
    auto route = std::make_shared<BusRoute>();
    // An angle of 0 goes on north, and a positive one turns toward +x, the right of travel.
    const glm::dvec2 turn(std::sin(angle), -std::cos(angle));
    // Points and distances are filled in directly, so they must stay the same length. The
    // tolerance keeps the end point: 300 m gives 151 points, from 0 to 300.
    for (int i = 0; 2.0 * i <= length + 1e-9; ++i) {
        const double d = 2.0 * i;
        const glm::dvec2 p = d <= bend_at ? glm::dvec2(0.0, -d) : glm::dvec2(0.0, -bend_at) + turn * (d - bend_at);
        route->points.emplace_back(p.x, 0.0, p.y);
        route->distances.push_back(static_cast<float>(d));
    }
    return route;
}

class BusVehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server and the physics world have to be in place before a bus is added. The caches
        // are emptied after the data folder is set, so whatever they load next comes from that
        // folder.
        engine::World3D::install(&render, &physics);
        use_demo_data();
        VehicleInterior::clear();
        PedestrianScenes::clear();
        BusVehicle::clear_shared();
        BusProfile::clear();
        BusPassengers::reset();
        InstanceParams::clear();
    }
    void TearDown() override {
        // The tree goes first, while the server and the physics world that its nodes use are still
        // installed. Uninstalling them comes last for the same reason.
        tree.reset();
        BusVehicle::clear_shared();
        BusPassengers::reset();
        NpcKeepClear::clear();
        VehicleInterior::clear();
        PedestrianScenes::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        engine::World3D::install(nullptr, nullptr);
    }
    BusVehicle& add_bus(std::string_view kind = "standard", std::string name = "Bus") {
        // The tree's root owns the bus, so the reference stays good until the bus is freed or the
        // tree is reset.
        return *tree->root()->emplace_child<BusVehicle>(kind, std::move(name));
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tree->iteration(TICK);
    }
    // Ticks until the bus turns `state`; the ticks taken (-1 when it never does within `most`).
    int until(const BusVehicle& bus, State state, int most = 60 * 120) {
        // One tick is run before the state is first read, so a bus already in that state returns
        // 1, not 0. The default limit is 7200 ticks, two minutes of simulated time, and the -1
        // after it fails the callers' ASSERT_GT.
        for (int i = 1; i <= most; ++i) {
            tree->iteration(TICK);
            if (bus.motion.state == state) return i;
        }
        return -1;
    }
    engine::Camera3D& camera_at(glm::vec3 p, glm::vec3 look) {
        auto* c = tree->root()->emplace_child<engine::Camera3D>("Camera");
        c->set_position(p);
        // The transform is read after the position is set, so it already holds the right origin
        // and only the basis is replaced.
        engine::Transform3D t = c->transform();
        const glm::vec3 back = glm::normalize(p - look);
        // The camera looks along its own -z, so the third axis points back from the target.
        // Looking straight up or down would make this cross product zero and the basis invalid, so
        // the two points must differ in x or z.
        const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), back));
        t.basis = glm::mat3(right, glm::cross(back, right), back);
        c->set_transform(t);
        c->make_current();
        return *c;
    }
    void use_demo_data() {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
    }

    // The server and the physics world are declared before the tree so that they outlive it even
    // if TearDown has not reset it.
    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

glm::vec3 forward_of(const engine::Transform3D& t) { return -t.basis[2]; }

TEST_F(BusVehicleTest, KindsAndLengths) {
    EXPECT_DOUBLE_EQ(BusVehicle::length_of("standard"), 12.0);
    EXPECT_NEAR(BusVehicle::length_of("articule"), 18.0, 1e-5);
    EXPECT_NEAR(BusVehicle::length_of("busway"), 24.4, 1e-5);
    // An unknown kind falls back to the standard bus, in its length here and in the kind the built
    // vehicle reports below.
    EXPECT_DOUBLE_EQ(BusVehicle::length_of("trolley"), 12.0);
    BusVehicle& odd = add_bus("trolley");
    EXPECT_EQ(odd.kind(), "standard");
    EXPECT_FALSE(odd.is_electric());
    EXPECT_TRUE(add_bus("busway", "Bus_2").is_electric());
    EXPECT_TRUE(odd.is_in_group(BusVehicle::GROUP));
    EXPECT_TRUE(odd.is_in_group(RidableVehicle::GROUP));
}

TEST_F(BusVehicleTest, SectionsLieLikeABusAndItsTrailers) {
    BusVehicle& bus = add_bus();
    bus.start_on(northward(300.0), 100.0);
    ASSERT_EQ(bus.part_count(), 1);
    EXPECT_EQ(bus.part_node(0)->name(), "Std_0");
    EXPECT_TRUE(bus.part_node(0)->is_in_group(BusVehicle::BODY_GROUP));
    const engine::Transform3D t = bus.part_transform(0);
    EXPECT_NEAR(t.origin.z, -94.0f, 1e-3f) << "the centre 6 m behind the head";
    EXPECT_NEAR(t.origin.x, 0.0f, 1e-4f);
    EXPECT_NEAR(forward_of(t).z, -1.0f, 1e-5f);
    EXPECT_NEAR(t.basis[0].x, 1.0f, 1e-5f) << "its right side to the right of travel";

    // On a bend, each trailing section hangs from the rear end of the one before it.
    BusVehicle& busway = add_bus("busway", "Bus_2");
    // With the head 12 m past the bend, the 9.6 m front section is wholly on the new heading while
    // the rest of the 24.4 m reaches back over the bend, so the joints are really angled.
    busway.start_on(bent(100.0, 0.6, 300.0), 112.0);
    ASSERT_EQ(busway.part_count(), 3);
    for (int i = 1; i < 3; ++i) {
        const engine::Transform3D a = busway.part_transform(i - 1), b = busway.part_transform(i);
        // The origin is the centre of a section, so half its length backward gives the rear end,
        // and half the next one's length forward gives the front end that must meet it.
        const glm::vec3 rear_of_a = a.origin - forward_of(a) * (busway.part_length(i - 1) / 2.0f);
        const glm::vec3 front_of_b = b.origin + forward_of(b) * (busway.part_length(i) / 2.0f);
        EXPECT_LT(glm::length(rear_of_a - front_of_b), 1e-3f) << i;
    }
    // The front section's axles stay on the route: its front overhang swings out of the bend.
    const engine::Transform3D front = busway.part_transform(0);
    // The front axle sits 2.6 m behind the front end, that is 4.8 - 2.6 = 2.2 m ahead of the
    // section's centre. With the head at 112 m it must lie on the route at 109.4 m.
    const glm::vec3 front_axle = front.origin + forward_of(front) * (9.6f / 2.0f - 2.6f);
    const glm::dvec3 on_route = busway.route()->position_at(112.0 - 2.6);
    EXPECT_LT(glm::length(front_axle - glm::vec3(on_route)), 1e-3f);
}

TEST_F(BusVehicleTest, TheSpeedLimitFollowsBusLanesAndTheCurvesAhead) {
    BusVehicle& bus = add_bus();
    auto route = northward(400.0);
    route->reserved.push_back({50.0, 150.0});
    bus.start_on(route, 100.0);
    EXPECT_DOUBLE_EQ(bus.speed_limit(), 11.0);
    // Writing the distance moves the head out of the reserved stretch from 50 to 150 m without a
    // tick, so nothing but the position changes the limit.
    bus.motion.distance = 200.0;
    EXPECT_DOUBLE_EQ(bus.speed_limit(), 8.5);

    // A bend limited to 4 m/s: its first limited sample lies 4 m before it; 20 m before that
    // sample the bus may still go sqrt(16 + 2 × 1.4 × 0.8 × 20).
    const double angle = 1.3 * 8.0 / 16.0;
    BusVehicle& curving = add_bus("standard", "Bus_2");
    curving.start_on(bent(100.0, angle, 300.0), 76.0);
    // Spread over 8 m, the turn of 0.65 rad is a curvature of 0.08125 per metre, and 1.3 / 0.08125
    // is 16, the square of 4 m/s. The sample at 96 m is 20 m ahead of the head at 76 m.
    EXPECT_NEAR(curving.curve_speed(96.0), 4.0, 1e-5);
    EXPECT_NEAR(curving.speed_limit(), std::sqrt(16.0 + 44.8), 1e-4);
    // The root of 60.8 is about 7.80, below the 8.5 of an ordinary road, so here the curve ahead
    // decides the limit and not the road.
    EXPECT_NEAR(curving.speed_limit(), 7.80, 0.005);

    BusVehicle& hairpin = add_bus("standard", "Bus_3");
    // By the same reckoning 3 rad would allow about 1.86 m/s, the root of 1.3 × 8 / 3, so the
    // lower bound takes over.
    hairpin.start_on(bent(100.0, 3.0, 300.0), 100.0);
    EXPECT_DOUBLE_EQ(hairpin.speed_limit(), BusVehicle::CURVE_MIN_SPEED);
}

TEST_F(BusVehicleTest, DoorsOpenFullyInTheDoorTimeAndCloseBeforeDeparture) {
    BusVehicle& bus = add_bus();
    std::vector<std::string> arrivals;
    // The name is copied into a string because the view is not known to outlive the signal call.
    bus.arrived_at_stop.connect([&](std::string_view s) { arrivals.emplace_back(s); });
    bus.start_on(northward(300.0, {{"Bouffay", 100.0}}), 60.0);
    ASSERT_GT(until(bus, State::DWELLING), 0);
    ASSERT_EQ(arrivals, std::vector<std::string>{"Bouffay"});
    EXPECT_NEAR(bus.head_distance(), 100.0, 0.06);
    // The arrival tick is the first of the opening.
    ticks(52);
    EXPECT_LT(bus.door_open(), 1.0);
    EXPECT_FALSE(bus.doors_open()) << "still opening";
    EXPECT_TRUE(bus.doors_opening());
    ticks(1);
    EXPECT_TRUE(bus.doors_open()) << "0.9 s after arrival";
    // 0.9 s before departure the doors start closing.
    while (bus.motion.dwell_left > BusVehicle::DOOR_TIME + 1e-9) ticks(1);
    EXPECT_FALSE(bus.doors_opening());
    ticks(1);
    EXPECT_LT(bus.door_open(), 1.0);
    ASSERT_GT(until(bus, State::RUNNING), 0);
    EXPECT_NEAR(bus.door_open(), 0.0, 1e-6);
}

TEST_F(BusVehicleTest, TheProbeSeesWhatStandsOnItsPathAhead) {
    BusVehicle& bus = add_bus();
    bus.start_on(northward(300.0), 100.0);
    const double inf = BusVehicle::INF;
    // A result of 0 means something stands right at the front, and INF means nothing is in the
    // way. The probe therefore reaches a little behind the head line, with its edge somewhere
    // between 0.4 and 0.6 m.
    EXPECT_EQ(bus.free_distance_to({0.0, 0.0, -99.6}), 0.0) << "0.4 m behind the head line";
    EXPECT_EQ(bus.free_distance_to({0.0, 0.0, -99.4}), inf) << "0.6 m behind";
    // The path probed is wider than the bus, whose side is 1.275 m from the centre: by default
    // 1.59 m counts and 1.6 m does not. Passing NPC_CLEARANCE narrows it, so 1.3 m still counts
    // but 1.4 m does not.
    EXPECT_NEAR(bus.free_distance_to({1.59, 0.0, -110.0}), 10.0, 1e-6);
    EXPECT_EQ(bus.free_distance_to({1.6, 0.0, -110.0}), inf);
    EXPECT_NEAR(bus.free_distance_to({1.3, 0.0, -120.0}, BusVehicle::NPC_CLEARANCE), 20.0, 1e-6);
    EXPECT_EQ(bus.free_distance_to({1.4, 0.0, -120.0}, BusVehicle::NPC_CLEARANCE), inf);
    EXPECT_EQ(bus.free_distance_to({0.0, 0.0, -146.0}), inf) << "beyond the look-ahead";
}

TEST_F(BusVehicleTest, APlayerAtThePoleBoardsABusThatStoppedPastIt) {
    BusVehicle& bus = add_bus();
    bus.start_on(northward(300.0, {{"Commerce", 50.0}}), 20.0);
    // 6 m from the body's side, 5 m from the pole at (3, -47).
    const glm::vec3 player(1.275f + 6.0f, 0.0f, -47.0f + std::sqrt(25.0f - 4.275f * 4.275f));
    EXPECT_EQ(RidableVehicle::boarding_distance(bus, player), std::nullopt) << "not at a platform";
    ASSERT_GT(until(bus, State::DWELLING), 0);
    // Once stopped, the body spans z from -50 to -38 and the player stands at about -44.4, so the
    // distance is purely sideways.
    EXPECT_NEAR(bus.distance_to_body(player), 6.0f, 1e-3f);
    ASSERT_TRUE(bus.board_distance(player));
    // The nearer of two measures counts: 6 m to the body's side, or 5 m to the pole less a reach
    // of 4 m, which gives 1 m. Measured to the side alone the result would be 6.
    EXPECT_NEAR(*bus.board_distance(player), 1.0f, 1e-3f);
    RidableVehicle* rides[] = {&bus};
    EXPECT_EQ(RidableVehicle::find_boardable(rides, player), &bus);
    EXPECT_NEAR(bus.exit_position().x, 1.275f + 1.0f, 1e-4f);
    // The stop at 50 m holds the head at z = -50, so the positions behind it are larger in z: the
    // door 1.4 m back and the seat 4 m back.
    EXPECT_NEAR(bus.front_door_position().z, -50.0f + 1.4f, 1e-3f);
    EXPECT_NEAR(bus.seat_transform().origin.y, BusVehicle::FLOOR_HEIGHT, 1e-5f);
    EXPECT_NEAR(bus.seat_transform().origin.z, -50.0f + 4.0f, 1e-3f);
}

TEST_F(BusVehicleTest, RiddenToTheTerminusItWaitsWithItsDoorsCycling) {
    PlayerStandIn* rider = tree->root()->emplace_child<PlayerStandIn>();
    BusVehicle& bus = add_bus();
    int finished = 0;
    bus.finished.connect([&] { ++finished; });
    bus.start_on(northward(200.0), 150.0);
    // The rider is set before the bus reaches the end, since being ridden is what makes it dwell
    // there although the route has no stop.
    rider->ride = &bus;
    ASSERT_GT(until(bus, State::DWELLING), 0);
    EXPECT_NEAR(bus.head_distance(), 200.0, 0.06);
    // Thirty seconds with the rider aboard must not end the ride, so the signal may fire only
    // after the rider is taken off below.
    ticks(60 * 30);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(bus.motion.state, State::DWELLING);
    rider->ride = nullptr;
    ASSERT_GT(until(bus, State::FINISHED, 60 * 20), 0);
    EXPECT_EQ(finished, 1);

    // Not ridden, a bus finishes at the end without dwelling there.
    BusVehicle& other = add_bus("standard", "Bus_2");
    other.start_on(northward(200.0), 150.0);
    EXPECT_GT(until(other, State::FINISHED), 0);
}

TEST_F(BusVehicleTest, SignCodes) {
    struct Case {
        const char* text;
        glm::ivec4 code;
    };
    // The first three numbers are the characters, with digits as themselves, C as 10, E as 11, N
    // as 12 and -1 for an unused place. The fourth is how many are used. Case does not matter, a
    // character without a code such as the "a" in "12a" is dropped, and "e5c6" is cut after three.
    const Case cases[] = {{"C4", {10, 4, -1, 2}}, {"4", {4, -1, -1, 1}}, {"N1", {12, 1, -1, 2}},
                          {"12a", {1, 2, -1, 2}}, {"", {-1, -1, -1, 0}}, {"e5c6", {11, 5, 10, 3}}};
    for (const Case& c : cases) EXPECT_EQ(BusVehicle::sign_code(c.text), c.code) << c.text;
}

TEST_F(BusVehicleTest, ALineIsNamedAsTheBusNamesIt) {
    BusVehicle& chrono = add_bus();
    chrono.start_on(northward(200.0, {}, "C4"), 50.0);
    // The label is the line's name followed by the destination. A ref like "C4" stands alone,
    // while a plain number is preceded by "Busway" on a busway and by "Bus" on the articulated bus
    // below.
    EXPECT_EQ(RideInfo::label(chrono), "C4 → Joneliere");
    BusVehicle& busway = add_bus("busway", "Bus_2");
    busway.start_on(northward(200.0, {}, "4"), 50.0);
    EXPECT_EQ(RideInfo::line_label(busway), "Busway 4");
    BusVehicle& bus = add_bus("articule", "Bus_3");
    bus.start_on(northward(200.0, {{"Gare", 100.0}}, "23"), 60.0);
    EXPECT_EQ(RideInfo::line_label(bus), "Bus 23");
    // The stop is named only while the bus dwells at it, so on the way there the text is empty.
    EXPECT_EQ(RideInfo::current_stop(bus), "");
    ASSERT_GT(until(bus, State::DWELLING), 0);
    EXPECT_EQ(RideInfo::current_stop(bus), "Gare");
}

// The demo models: levels by distance, shadows and collisions, the sign code on the detailed body.
TEST_F(BusVehicleTest, TheDemoModelsShowTheirLevelsByDistance) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/assets/models/bus/bus_standard.glb")) {
        GTEST_SKIP() << "demo city not generated";
    }
    use_demo_data();
    BusVehicle& bus = add_bus("articule");
    bus.start_on(northward(2000.0), 100.0);
    ASSERT_EQ(bus.part_count(), 2);
    for (int i = 0; i < 2; ++i) {
        for (const char* level : {"lod0", "lod1", "lod2", "shadow"}) {
            ASSERT_NE(bus.level_node(i, level), nullptr) << i << level;
        }
        EXPECT_EQ(bus.level_node(i, "lod1")->visibility_range().begin, 22.0f);
        EXPECT_EQ(bus.level_node(i, "lod2")->visibility_range().end, 700.0f);
        // The detailed body casts no shadow itself. A separate mesh is drawn into the shadows
        // alone, so enabling both would cast them twice.
        EXPECT_EQ(bus.level_node(i, "lod0")->cast_shadows(), engine::render::ShadowCasting::off);
        EXPECT_EQ(bus.level_node(i, "shadow")->cast_shadows(), engine::render::ShadowCasting::shadows_only);
    }
    const engine::MeshInstance3D* detailed = bus.level_node(0, "lod0");
    const auto* code = render.instance_get_shader_parameter(detailed->instance_id_in_renderer(), "code");
    ASSERT_NE(code, nullptr);
    // These are the four numbers that sign_code gives for "C4", handed to the shader as floats.
    EXPECT_EQ(std::get<glm::vec4>(*code), glm::vec4(10, 4, -1, 2));

    BusVehicle::set_interiors(*tree, false);
    EXPECT_FALSE(bus.level_node(0, "lod0")->is_visible());
    EXPECT_FALSE(bus.level_node(0, "shadow")->is_visible());
    // With the detailed body hidden, the next level must start at 0 instead of 22 m, or the bus
    // would vanish close to the camera.
    EXPECT_EQ(bus.level_node(0, "lod1")->visibility_range().begin, 0.0f);
    BusVehicle::set_interiors(*tree, true);

    // Far from the camera: no shadows, no collisions, coarse steps.
    camera_at({500.0f, 10.0f, -100.0f}, {0.0f, 0.0f, -100.0f});
    ticks(2);
    EXPECT_FALSE(bus.shadows_on());
    EXPECT_EQ(bus.level_node(0, "lod1")->cast_shadows(), engine::render::ShadowCasting::off);
    EXPECT_FALSE(bus.collisions_on());
    const double before = bus.head_distance();
    // A step of 0.25 s is 15 ticks. The 2 ticks run above count toward it, so after 12 more the
    // bus has not moved, and the next one is the 15th.
    ticks(12);
    EXPECT_EQ(bus.head_distance(), before) << "beyond 300 m it steps every 0.25 s";
    ticks(1);
    EXPECT_GT(bus.head_distance(), before);
}

TEST_F(BusVehicleTest, TheDoorOpeningReachesTheDetailedBodyOnlyWhenItChanges) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/assets/models/bus/bus_standard.glb")) {
        GTEST_SKIP() << "demo city not generated";
    }
    use_demo_data();
    BusVehicle& bus = add_bus();
    bus.start_on(northward(300.0, {{"Bouffay", 100.0}}), 90.0);
    ASSERT_GT(until(bus, State::DWELLING), 0);
    // A full second covers the 0.9 s of opening, so the value read next is that of fully open
    // doors.
    ticks(60);
    const engine::render::InstanceId lod0 = bus.level_node(0, "lod0")->instance_id_in_renderer();
    const auto* open = render.instance_get_shader_parameter(lod0, "door_open");
    ASSERT_NE(open, nullptr);
    EXPECT_FLOAT_EQ(std::get<float>(*open), 1.0f);
    // A null result means the parameter was never set on this level, so the coarser body gets no
    // door updates.
    EXPECT_EQ(render.instance_get_shader_parameter(bus.level_node(0, "lod1")->instance_id_in_renderer(), "door_open"),
              nullptr);
}

TEST_F(BusVehicleTest, TheRideDisplayAndTheScreensNameTheStops) {
    PlayerStandIn* rider = tree->root()->emplace_child<PlayerStandIn>();
    RideDisplay* display = rider->emplace_child<RideDisplay>();
    BusVehicle& bus = add_bus();
    bus.start_on(northward(300.0, {{"Commerce", 100.0}, {"Bouffay", 200.0}}), 60.0);
    // The texts do not have to change within the same tick: the display is given 13 ticks, about
    // 0.22 s, to take up a change, and the bus's own screens 31 ticks, about 0.52 s.
    ticks(13);
    EXPECT_EQ(display->line_text(), "") << "riding nothing";
    EXPECT_EQ(display->stop_text(), "");
    EXPECT_EQ(bus.screen_count(), 0);
    rider->ride = &bus;
    ticks(13);
    EXPECT_EQ(display->line_text(), "C4 → Joneliere");
    EXPECT_EQ(display->stop_text(), "Prochain arrêt : Commerce");
    ASSERT_GT(until(bus, State::DWELLING), 0);
    ticks(13);
    EXPECT_EQ(display->stop_text(), "Arrêt : Commerce");
    ticks(31);
    const VehicleInterior* room = bus.interior(0);
    ASSERT_NE(room, nullptr);
    ASSERT_FALSE(room->screens.empty());
    EXPECT_EQ(bus.screen_count(), static_cast<int>(room->screens.size())) << "lit while ridden";
    EXPECT_EQ(bus.screen_text(), "C4 → Joneliere\nArrêt : Commerce");
    ASSERT_GT(until(bus, State::RUNNING), 0);
    ASSERT_GT(until(bus, State::DWELLING), 0);
    ticks(13);
    EXPECT_EQ(display->stop_text(), "Terminus : Bouffay") << "the last stop";
    // The route runs on to 300 m after the last stop at 200 m, so the bus drives off again with no
    // stop left to name.
    ASSERT_GT(until(bus, State::RUNNING), 0);
    ticks(13);
    EXPECT_EQ(display->stop_text(), "Terminus") << "no stop left";
    rider->ride = nullptr;
    ticks(31);
    EXPECT_EQ(bus.screen_count(), 0) << "off once nobody rides it";
}

TEST_F(BusVehicleTest, AtMostTwoBusesNearTheCameraCarrySeatedPassengers) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/vehicles/interieurs_bus.json")) {
        GTEST_SKIP() << "demo city not generated";
    }
    use_demo_data();
    PedestrianScenes::register_scenes();
    camera_at({0.0f, 1.5f, -40.0f}, {0.0f, 1.5f, -60.0f});
    std::vector<BusVehicle*> buses;
    // The buses stand abreast at x = -4, 0 and 4, all near enough to the camera to be peopled, so
    // it is the limit of two that leaves the third empty. It does fill up once the first one
    // parks.
    for (int i = 0; i < 3; ++i) {
        BusVehicle& bus = add_bus("standard", "Bus_" + std::to_string(i));
        bus.start_on(northward(300.0, {{"Bouffay", 56.0}}, "C4", -4.0 + 4.0 * i), 56.0);
        buses.push_back(&bus);
    }
    ticks(40);
    ASSERT_EQ(BusPassengers::peopled(), 2);
    EXPECT_FALSE(buses[0]->passengers().empty());
    EXPECT_FALSE(buses[1]->passengers().empty());
    EXPECT_TRUE(buses[2]->passengers().empty());
    // This is a copy, so the size taken now can still be compared after later ticks.
    const auto first = buses[0]->passengers();
    const VehicleInterior* room = buses[0]->interior(0);
    ASSERT_NE(room, nullptr);
    // The driver has a place apart from the passenger seats, hence one more when the room has one.
    // The driver also comes first in the list.
    EXPECT_LE(first.size(), room->passengers.size() + (room->driver ? 1 : 0));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front()->name(), room->driver ? "Conducteur" : "Voyageur");
    for (const auto& ref : first) {
        const engine::Node3D* p = ref.get();
        ASSERT_NE(p, nullptr);
        // Being a child of the section, a passenger moves with the bus. Staying out of the NPC
        // group and on no collision layer keeps it apart from the pedestrians in the street.
        EXPECT_EQ(p->parent(), buses[0]->part_node(0));
        EXPECT_FALSE(p->is_in_group(NPCBase::GROUP));
        EXPECT_TRUE(p->has_meta(BusPassengers::MARK));
        const auto* npc = dynamic_cast<const NPCBase*>(p);
        ASSERT_NE(npc, nullptr);
        EXPECT_FALSE(npc->profile.scene.ends_with("enfant")) << "no child rides seated";
        EXPECT_TRUE(npc->profile.props.empty());
        EXPECT_EQ(npc->collision_layer(), 0u);
    }
    ticks(60);
    EXPECT_EQ(buses[0]->passengers().size(), first.size()) << "asking again seats nobody new";

    // One leaves: the third gets its passengers at its next check.
    buses[0]->park();
    ticks(40);
    EXPECT_TRUE(buses[0]->passengers().empty());
    // The parked bus must give its place back to the shared count, or the third bus would never be
    // allowed its passengers.
    EXPECT_EQ(BusPassengers::peopled(), 2);
    EXPECT_FALSE(buses[2]->passengers().empty());
}

TEST_F(BusVehicleTest, TheSeatedCrowdIsTheSameOnEveryRun) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/vehicles/interieurs_bus.json")) {
        GTEST_SKIP() << "demo city not generated";
    }
    use_demo_data();
    PedestrianScenes::register_scenes();
    const auto crowd = [&](const char* name, const char* relation) {
        BusVehicle& bus = add_bus("standard", name);
        auto route = northward(300.0);
        route->relation = relation;
        bus.start_on(route, 56.0);
        std::vector<std::string> scenes;
        // Calling spawn directly goes round the camera check and the limit of two, so the crowd
        // depends on what is passed in and not on where the bus stands.
        for (const auto& ref : BusPassengers::spawn({&bus, &bus, relation})) {
            scenes.push_back(dynamic_cast<const NPCBase*>(ref.get())->profile.scene);
            ref.get()->queue_free();
        }
        bus.queue_free();
        // The tick carries out the queued frees, so the next bus can be added under the same name
        // with nothing of the first one left.
        ticks(1);
        return scenes;
    };
    const auto a = crowd("Bus_C4_1", "busC4_0");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(crowd("Bus_C4_1", "busC4_0"), a) << "a new vehicle object, the same crowd";
    // The seed joins two stable hashes by xor and takes no part from an object's address, which is
    // why a new vehicle with the same name and relation gets the same crowd.
    EXPECT_EQ(BusPassengers::seed_of({nullptr, nullptr, "busC4_0"}), engine::stable_hash("") ^ engine::stable_hash("busC4_0"));
}

}  // namespace
}  // namespace game
