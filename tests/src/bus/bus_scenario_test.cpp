// The set-up of the bus ride scenarios on routes of their own: the run-in window before a stop,
// the head a bus may be put at, and the footprint overlaps the "bus" scenario counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_passengers.h"
#include "src/bus/bus_vehicle.h"
#include "src/bus/scenarios/bus_scenario.h"
#include "src/npc/npc_keep_clear.h"
#include "src/traffic/traffic_cars.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

using Quad = std::array<glm::vec2, 4>;

// A rectangle of the given centre and half sizes, axis-aligned.
Quad box(glm::vec2 c, float half_x, float half_z) {
    return {glm::vec2(c.x - half_x, c.y - half_z), glm::vec2(c.x + half_x, c.y - half_z), glm::vec2(c.x + half_x, c.y + half_z),
            glm::vec2(c.x - half_x, c.y + half_z)};
}

// The footprint of a box shrunk on every side as the scenario shrinks its buses'.
Quad shrunk(glm::vec2 c, float half_x, float half_z) {
    const float s = BusScenario::FOOTPRINT_SHRINK;
    return box(c, half_x - s, half_z - s);
}

TEST(BusScenarioWindow, TheBusIsPut90MetresBeforeTheStopAndMayGo60MoreBack) {
    const std::vector<TramStop> stops = {{"Gare", 100.0}, {"Commerce", 600.0}};
    const RunInWindow w = BusScenario::run_in_window(stops, 600.0);
    EXPECT_DOUBLE_EQ(w.start, 510.0);
    EXPECT_DOUBLE_EQ(w.lowest, 450.0);
}

TEST(BusScenarioWindow, AnEarlierStopInsideTheWindowMovesItsEndsOneMetrePastIt) {
    struct Case {
        double earlier;
        double start, lowest;
    };
    // Within the 90 m run-in: the whole window starts past it, one head only.
    // Within the 60 m further back: only the lowest head moves.
    // A stop 1 m or less before the target is the target itself; one behind the window, nothing.
    for (const Case& c : {Case{550.0, 551.0, 551.0}, Case{480.0, 510.0, 481.0}, Case{599.5, 510.0, 450.0}, Case{300.0, 510.0, 450.0},
                          Case{509.5, 510.5, 510.5}, Case{449.5, 510.0, 450.5}}) {
        SCOPED_TRACE(c.earlier);
        const std::vector<TramStop> stops = {{"Avant", c.earlier}, {"Commerce", 600.0}, {"Après", 700.0}};
        const RunInWindow w = BusScenario::run_in_window(stops, 600.0);
        EXPECT_DOUBLE_EQ(w.start, c.start);
        EXPECT_DOUBLE_EQ(w.lowest, c.lowest);
    }
    // Two earlier stops in the run-in: past the later one.
    const std::vector<TramStop> two = {{"A", 520.0}, {"B", 560.0}, {"Commerce", 600.0}};
    EXPECT_DOUBLE_EQ(BusScenario::run_in_window(two, 600.0).start, 561.0);
}

class BusScenarioPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World3D::install(&render, &physics);
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        VehicleInterior::clear();
        BusVehicle::clear_shared();
        BusPassengers::reset();
        auto n = std::make_unique<BusNetwork>();
        n->auto_setup = false;
        network = tree->root()->add(std::move(n));
    }
    void TearDown() override {
        tree.reset();
        BusVehicle::clear_shared();
        BusPassengers::reset();
        NpcKeepClear::clear();
        VehicleInterior::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        engine::World3D::install(nullptr, nullptr);
    }
    static std::shared_ptr<BusRoute> northward(double length, double x, std::vector<TramStop> stops) {
        auto route = std::make_shared<BusRoute>();
        route->build_path(std::vector<glm::dvec2>{{x, 0.0}, {x, -length}}, std::vector<double>{0.0});
        route->ref = "4";
        route->direction = "A";
        route->name = "Foch → Porte de Vertou";
        route->vehicle = "busway";
        route->stops = std::move(stops);
        return route;
    }
    double head_before(int route, double stop) {
        const BusRoute& r = *network->routes[static_cast<size_t>(route)];
        BusVehicle* bus = network->_new_bus(route);
        return BusScenario::first_free_head(network->traffic(), r, BusScenario::run_in_window(r.stops, stop), network->_vehicles(), *bus);
    }

    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    BusNetwork* network = nullptr;
};

TEST_F(BusScenarioPlacement, TheFirstFreeHeadOfTheWindowIsTakenAndABusInTheWayPushesItBack) {
    network->set_routes({northward(800.0, 0.0, {{"Commerce", 400.0}})});
    EXPECT_DOUBLE_EQ(head_before(0, 400.0), 310.0);
    // A bus standing on the start of the run-in: the window's heads behind it are tried 8 m apart.
    BusVehicle* other = network->_new_bus(0);
    other->set_line_index(0);
    other->start_on(network->routes[0], 330.0);
    const double head = head_before(0, 400.0);
    EXPECT_LT(head, 310.0);
    EXPECT_DOUBLE_EQ(std::fmod(310.0 - head, BusScenario::PLACE_STEP), 0.0);
}

TEST_F(BusScenarioPlacement, AStopCloserToTheRouteStartThanTheRunInAndTheBusLengthGivesNoHead) {
    const double busway = BusVehicle::length_of("busway");
    // The window's last head 150 m before the stop: a stop nearer than 90 m plus a busway still
    // leaves heads whose tail stands past the start, up to 150 m plus a busway none.
    network->set_routes({northward(800.0, 0.0, {{"Proche", BusScenario::RUN_IN + busway - 2.0}}),
                         northward(800.0, 40.0, {{"Près", BusScenario::RUN_IN + BusScenario::PLACE_BACK + busway + 1.0}})});
    EXPECT_LT(head_before(0, BusScenario::RUN_IN + busway - 2.0), 0.0) << "every tail would stand before the start";
    EXPECT_GE(head_before(1, BusScenario::RUN_IN + BusScenario::PLACE_BACK + busway + 1.0), busway);
}

TEST_F(BusScenarioPlacement, AJunctionCoveringTheWholeWindowGivesTheHeadsPastIt) {
    // Three streets crossing the route 20 m apart before the stop at 420 m make one junction
    // over the window (330 m back to 270 m): no head there, the first one clear past it instead.
    std::vector<std::shared_ptr<BusRoute>> routes = {northward(800.0, 0.0, {{"Duchesse Anne", 420.0}})};
    for (const double z : {280.0, 300.0, 320.0}) {
        auto across = std::make_shared<BusRoute>();
        across->build_path(std::vector<glm::dvec2>{{-80.0, -z}, {80.0, -z}}, std::vector<double>{0.0});
        across->ref = "12";
        across->vehicle = "standard";
        routes.push_back(across);
    }
    network->set_routes(std::move(routes));
    const BusRoute& r = *network->routes[0];
    TramTraffic& traffic = network->traffic();
    const int line = traffic.index_of(&r);
    ASSERT_GE(line, 0);
    double junction_end = -1.0;
    for (const auto& [c, span] : traffic.clusters_by_line[static_cast<size_t>(line)]) {
        junction_end = std::max(junction_end, span.second);
    }
    ASSERT_GT(junction_end, 320.0);
    ASSERT_LT(junction_end, 340.0);

    EXPECT_LT(head_before(0, 420.0), 0.0) << "the junction covers the whole window";
    BusVehicle* bus = network->_new_bus(0);
    const double length = TramTraffic::length_of(*bus);
    const RunInWindow ahead = BusScenario::past_junctions(traffic, r, BusScenario::run_in_window(r.stops, 420.0), 420.0, length);
    EXPECT_DOUBLE_EQ(ahead.start, 420.0 - BusScenario::MIN_RUN_IN);
    const double head = BusScenario::first_free_head_ahead(traffic, r, ahead, network->_vehicles(), *bus);
    EXPECT_DOUBLE_EQ(head, ahead.lowest);
    EXPECT_GT(head - length - TramTraffic::SIGNAL_SETBACK, junction_end) << "the tail stands clear of the junction";
    EXPECT_LE(head, 420.0 - BusScenario::MIN_RUN_IN);

    // With the stop closer behind the junction than the shortest run-in and a bus: no room.
    const RunInWindow tight = BusScenario::past_junctions(traffic, r, BusScenario::run_in_window(r.stops, 380.0), 380.0, length);
    EXPECT_LT(BusScenario::first_free_head_ahead(traffic, r, tight, network->_vehicles(), *bus), 0.0);
}

TEST_F(BusScenarioPlacement, AWindowClearOfJunctionsGivesNoHeadsPastThem) {
    network->set_routes({northward(800.0, 0.0, {{"Commerce", 400.0}})});
    const BusRoute& r = *network->routes[0];
    const RunInWindow window = BusScenario::run_in_window(r.stops, 400.0);
    const RunInWindow ahead = BusScenario::past_junctions(network->traffic(), r, window, 400.0, BusVehicle::length_of("busway"));
    EXPECT_GT(ahead.lowest, ahead.start);
}

TEST_F(BusScenarioPlacement, ThePlayerWaitsBeyondAKerbsidePoleOrBesideTheDoorsWhenTheStopLiesOnTheRoad) {
    // Northward along x = 0: the right of travel is +x.
    const auto route = northward(400.0, 0.0, {});
    const auto stop = [](glm::dvec2 platform) { return BusStopPoint{"Pirmil", 200.0, platform}; };
    struct Case {
        const char* what;
        glm::dvec2 platform;
        glm::dvec2 spot;
    };
    const double beside = BusVehicle::WIDTH / 2.0 + BusScenario::PLAYER_OUT;
    for (const Case& c : {Case{"a pole 3 m right of the path", {3.0, -197.0}, {4.5, -197.0}},
                          Case{"a stop position on the path", {0.0, -197.0}, {beside, -197.0}},
                          Case{"a pole on the left", {-3.0, -197.0}, {beside, -197.0}},
                          Case{"a pole within the bus's width", {1.5, -197.0}, {beside, -197.0}}}) {
        SCOPED_TRACE(c.what);
        const glm::dvec2 spot = BusScenario::player_spot(*route, stop(c.platform));
        EXPECT_NEAR(spot.x, c.spot.x, 1e-6);
        EXPECT_NEAR(spot.y, c.spot.y, 1e-6);
    }
}

TEST(BusScenarioOverlap, FootprintsOverlappingUpTo30CentimetresBeforeShrinkingAreNotCounted) {
    struct Case {
        float apart;  // m between the centres of two buses side by side, 2.55 m wide
        int counted;
    };
    const float half = BusVehicle::WIDTH / 2.0f;
    // 0.3 m of overlap: touching once shrunk; 0.2 m: apart; 0.32 m and more: overlapping.
    for (const Case& c : {Case{BusVehicle::WIDTH - 0.3f, 0}, Case{BusVehicle::WIDTH - 0.2f, 0}, Case{BusVehicle::WIDTH, 0},
                          Case{BusVehicle::WIDTH - 0.32f, 1}, Case{1.0f, 1}}) {
        SCOPED_TRACE(c.apart);
        const std::vector<Quad> a = {shrunk({0.0f, 0.0f}, half, 6.0f)};
        const std::vector<Quad> b = {shrunk({c.apart, 0.0f}, half, 6.0f)};
        EXPECT_EQ(BusScenario::overlapping_footprints(a, b), c.counted);
    }
    // Each pair of sections counts once: an articulated bus's two sections over another's one.
    const std::vector<Quad> two = {shrunk({0.0f, -5.0f}, half, 6.0f), shrunk({0.0f, 5.0f}, half, 6.0f)};
    const std::vector<Quad> one = {shrunk({1.0f, 0.0f}, half, 6.0f)};
    EXPECT_EQ(BusScenario::overlapping_footprints(two, one), 2);
    // Turned 45 degrees, a corner reaching into the other counts; a diagonal gap does not.
    const glm::vec2 c(10.0f, 0.0f);
    const float r = 1.0f;
    const Quad diamond = {c + glm::vec2(-r, 0.0f), c + glm::vec2(0.0f, -r), c + glm::vec2(r, 0.0f), c + glm::vec2(0.0f, r)};
    EXPECT_EQ(BusScenario::overlapping_footprints(std::vector<Quad>{diamond}, std::vector<Quad>{box({8.5f, 0.0f}, 0.6f, 0.6f)}), 1);
    EXPECT_EQ(BusScenario::overlapping_footprints(std::vector<Quad>{diamond}, std::vector<Quad>{box({8.7f, 1.3f}, 0.5f, 0.5f)}), 0);
}

TEST_F(BusScenarioPlacement, TwoBuswaysOnLanes2Point25MetresApartAreNotCountedAnd2MetresApartAreSectionBySection) {
    // Two real busways abreast: their footprints overlap 0.3 m, then 0.55 m, before shrinking;
    // each of the three sections then meets the one beside it.
    for (const auto& [apart, counted] : {std::pair{BusVehicle::WIDTH - 0.3, 0}, std::pair{BusVehicle::WIDTH - 0.55, 3}}) {
        SCOPED_TRACE(apart);
        network->set_routes({northward(400.0, 0.0, {}), northward(400.0, apart, {})});
        BusVehicle* a = network->_new_bus(0);
        BusVehicle* b = network->_new_bus(1);
        a->start_on(network->routes[0], 200.0);
        b->start_on(network->routes[1], 200.0);
        a->place();
        b->place();
        EXPECT_EQ(BusScenario::overlapping_footprints(a->body_rects(BusScenario::FOOTPRINT_SHRINK), b->body_rects(BusScenario::FOOTPRINT_SHRINK)),
                  counted);
        network->park_bus(*a);
        network->park_bus(*b);
    }
}

// A stop just before a T junction: a two-way street north-south with 3 m lanes, and a side street
// going east from C (0, 0). The line runs north on the northbound lane (x = 1.5); the stop lies
// at the junction's south-east corner, where the cars turning right cut round.
class BusPlatformSpot : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        RoadFile file;
        const int c = file.node(0, 0), n = file.node(0, -100), s = file.node(0, 100), e = file.node(100, 0);
        file.row({.a = s, .b = c});
        file.row({.a = c, .b = n});
        file.row({.a = c, .b = e});
        start(file);
        route = std::make_shared<BusRoute>();
        route->build_path(std::vector<glm::dvec2>{{1.5, 100.0}, {1.5, -100.0}}, std::vector<double>{0.0});
        route->ref = "4";
        route->vehicle = "busway";
    }
    // The stop whose road point abreast lies at z on the line.
    static BusStopPoint stop_at(double z, glm::dvec2 platform) {
        return BusStopPoint{"Duchesse Anne - Château", 100.0 - z + BusRoute::STOP_AHEAD, platform};
    }
    // How far past its junction a car coming from `from` toward C and going on to `to` gets in 20 s
    // with the player standing at `spot`: metres run on its exit edge, 0 when it never got there.
    float run_past(glm::vec2 from, glm::vec2 to, glm::dvec2 spot) {
        sim = std::make_unique<TrafficSim>(graph, nullptr, 1);
        const TrafficSim::Car& c = car_on(from, {0, 0}, 10.0F, 5.0F, to);
        const int slot = c.slot;
        const int exit = edge({0, 0}, to);
        float past = 0.0F;
        run(20.0, [&] {
            sim->clear_obstacles();
            sim->add_obstacle({static_cast<float>(spot.x), 0.0F, static_cast<float>(spot.y)}, TrafficCars::PLAYER_HALF, true);
            if (sim->is_live(slot) && sim->slot(slot).edge == exit && !sim->slot(slot).on_move) past = std::max(past, sim->slot(slot).s);
        });
        return past;
    }

    std::shared_ptr<BusRoute> route;
};

TEST_F(BusPlatformSpot, ThePlayerWaitsWhereNoCarThroughTheJunctionBesideTheStopMeetsThem) {
    struct Move {
        const char* what;
        glm::vec2 from, to;
    };
    const Move moves[] = {{"right turn from the south", {0, 100}, {100, 0}}, {"straight on from the south", {0, 100}, {0, -100}},
                          {"left turn from the north", {0, -100}, {100, 0}}, {"straight on from the north", {0, -100}, {0, 100}},
                          {"right turn from the east", {100, 0}, {0, -100}}, {"left turn from the east", {100, 0}, {0, 100}}};
    struct Case {
        const char* what;
        glm::dvec2 platform;
    };
    for (const Case& k : {Case{"the stop's point across the street", {-5.0, 2.0}}, Case{"a pole on the corner's kerb", {4.5, 3.0}}}) {
        SCOPED_TRACE(k.what);
        const BusStopPoint stop = stop_at(3.0, k.platform);
        const glm::dvec2 first = BusScenario::player_spot(*route, stop);
        // Where the scenario used to put the player, the car turning right stands for good.
        ASSERT_FALSE(BusScenario::clear_of_traffic(*graph, glm::vec2(first), TrafficCars::PLAYER_HALF));
        EXPECT_LT(run_past({0, 100}, {100, 0}, first), 1.0F) << "the fixture no longer traps the turning car";

        bool clear = false;
        const glm::dvec2 spot = BusScenario::platform_spot(graph.get(), *route, stop, &clear);
        EXPECT_TRUE(clear);
        EXPECT_GT(glm::length(spot - first), 0.1);
        for (const Move& m : moves) {
            SCOPED_TRACE(m.what);
            EXPECT_GT(run_past(m.from, m.to, spot), 10.0F) << "at (" << spot.x << ", " << spot.y << ")";
        }
        // Still beside the doors, clear of the bus's own path, within boarding reach of a bus
        // standing at the stop: of its right side (1.275 m off x = 1.5) or of the stop's pole.
        EXPECT_GE(spot.x - 1.5, BusVehicle::WIDTH / 2.0 + BusVehicle::NPC_CLEARANCE);
        const double to_side = spot.x - 1.5 - BusVehicle::WIDTH / 2.0;
        const double to_pole = glm::length(spot - k.platform) - BusVehicle::STOP_REACH;
        EXPECT_LE(std::min(to_side, to_pole), RidableVehicle::BOARD_DISTANCE) << "at (" << spot.x << ", " << spot.y << ")";
        EXPECT_LE(glm::length(spot - first), std::hypot(BusScenario::PLATFORM_OUT, BusScenario::PLATFORM_BACK) + 1e-9);
    }
}

TEST_F(BusPlatformSpot, AwayFromJunctionsOrWithoutRoadsTheSpotStaysBesideTheStopAndWithNoClearSpotItIsSaid) {
    // 40 m before the junction the cars pass the kerb straight: the spot is the usual one.
    const BusStopPoint far = stop_at(40.0, {-5.0, 40.0});
    bool clear = false;
    const glm::dvec2 spot = BusScenario::platform_spot(graph.get(), *route, far, &clear);
    EXPECT_TRUE(clear);
    EXPECT_EQ(spot, BusScenario::player_spot(*route, far));
    // Without road traffic: the usual spot, whatever the corner.
    const BusStopPoint corner = stop_at(3.0, {-5.0, 2.0});
    EXPECT_EQ(BusScenario::platform_spot(nullptr, *route, corner, &clear), BusScenario::player_spot(*route, corner));
    EXPECT_TRUE(clear);
    // A line running on the left of a one-way street of three lanes: every spot within reach of
    // the doors lies on a lane; the usual spot comes back, said not clear.
    RoadFile wide;
    wide.row({.a = wide.node(0, 100), .b = wide.node(0, -100), .fwd = 3, .bwd = 0});
    const auto wide_graph = build(wide);
    auto left = std::make_shared<BusRoute>();
    left->build_path(std::vector<glm::dvec2>{{-3.0, 100.0}, {-3.0, -100.0}}, std::vector<double>{0.0});
    const BusStopPoint in_lanes{"Commerce", 100.0, {-8.0, 0.0}};
    EXPECT_EQ(BusScenario::platform_spot(wide_graph.get(), *left, in_lanes, &clear), BusScenario::player_spot(*left, in_lanes));
    EXPECT_FALSE(clear);
}

}  // namespace
}  // namespace game
