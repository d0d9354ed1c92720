// The bus network on straight routes of its own: the first buses spread by phase, the queue
// released at a route's start out of sight, a trip ended in view, the hidden test, the obstacle
// probe and the step-aside requests, the night level, the engine voices and switching off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_passengers.h"
#include "src/bus/bus_profile.h"
#include "src/bus/bus_sound.h"
#include "src/bus/bus_step_aside.h"
#include "src/bus/bus_vehicle.h"
#include "src/bus/bus_voice.h"
#include "src/npc/contracts/dodging_pedestrian.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_keep_clear.h"
#include "src/traffic/traffic_cars.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {
namespace {

using engine::io::Json;
// Drives a BusNetwork step by step on short routes built in code, most of them straight. The
// fixture keeps the network from setting itself up; a test gives it routes, then wanted counts or
// a schedule, and mostly calls its inner passes directly instead of waiting for their periods.
// Routes start at z = 0 and run toward -z, so a bus whose head is at distance d stands at z = -d.
// Where the camera is decides what counts as hidden. Walker and Spawner record what the buses ask
// of pedestrians, and static caches and counters are reset around each test.
constexpr double TICK = 1.0 / 60.0;

// A pedestrian as the step-aside rule reads it: its ground speed and the dodges asked of it.
class Walker : public engine::Node3D, public DodgingPedestrian {
public:
    explicit Walker(float speed) : engine::Node3D("Walker"), speed_(speed) { add_to_group("npc"); }
    [[nodiscard]] glm::vec3 dodge_position() const override { return global_position(); }
    [[nodiscard]] float ground_speed() const override { return speed_; }
    // With no reason to wait and always visible, a Walker leaves speed, distance and time held as
    // the things the step-aside tests vary.
    [[nodiscard]] std::string_view wait_reason() const override { return {}; }
    [[nodiscard]] bool dodge_visible() const override { return true; }
    // Only records the request. The walker does not move, so asking again finds it in the same
    // place and counts again.
    void dodge(const engine::Node3D& /*body*/, float clearance) override {
        ++dodges;
        last_clearance = clearance;
    }
    int dodges = 0;
    float last_clearance = 0.0f;

private:
    float speed_;
};

// The street population as the buses use it: the pedestrians it owns, what it lends, takes back
// and removes.
class Spawner : public engine::Node3D, public PedestrianPopulation {
public:
    // Registered by name, because the tests never hand the spawner to the network: the buses have
    // to find it themselves.
    Spawner() : engine::Node3D(NODE_NAME) { register_as(NODE_NAME); }
    [[nodiscard]] double fill_ratio() const override { return 1.0; }
    void despawn_all() override {}
    void set_auto_spawn(bool on) override { placing = on; }
    [[nodiscard]] bool auto_spawning() const override { return placing; }
    // Counts each request, even when it answers null. Tests can thus count passengers stepping off
    // without making any, or set give_npcs to follow where they walk.
    engine::Node3D* spawn_npc_at(glm::vec3 at) override {
        ++made;
        last = give_npcs ? make(at) : nullptr;
        return last;
    }
    // Moves the pedestrian from owned to lent and refuses one it does not own, so the same
    // pedestrian cannot be lent twice.
    bool lend(engine::Node3D& npc) override {
        const auto it = std::find(owned.begin(), owned.end(), &npc);
        if (it == owned.end()) return false;
        owned.erase(it);
        lent.push_back(&npc);
        return true;
    }
    // Undoes lend: the pedestrian goes back among the owned and stays in the scene.
    void give_back(engine::Node3D& npc) override {
        std::erase(lent, &npc);
        owned.push_back(&npc);
        ++given_back;
    }
    // Taken off the lent list before being freed, so the list keeps no pointer to a node about to
    // go. The freeing is deferred to the tree.
    void remove(engine::Node3D& npc) override {
        std::erase(lent, &npc);
        npc.queue_free();
        ++removed;
    }
    // The pedestrian becomes a child first, then gets its world position, so the placing takes the
    // spawner's own transform into account.
    NPCBase* make(glm::vec3 at) {
        auto* npc = emplace_child<NPCBase>();
        npc->set_global_position(at);
        owned.push_back(npc);
        return npc;
    }
    // Plain pointers for bookkeeping; the nodes belong to the scene tree.
    std::vector<engine::Node3D*> owned, lent;
    int given_back = 0, removed = 0, made = 0;
    bool placing = true;
    bool give_npcs = false;  // spawn_npc_at makes a pedestrian
    NPCBase* last = nullptr;  // the last one it made
};

class BusNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World3D::install(&render, &physics);
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        // The folders and the caches below are reset after the arguments change, so that what is
        // loaded next comes from the demo data.
        engine::os::Folders::reset();
        VehicleInterior::clear();
        BusVehicle::clear_shared();
        BusProfile::clear();
        BusPassengers::reset();
        // A static counter, zeroed because the tests compare it with absolute counts.
        BusStepAside::asked = 0;
        auto n = std::make_unique<BusNetwork>();
        // Must be set before the node is added, since the network starts its own setup on entering
        // the tree.
        n->auto_setup = false;
        network = tree->root()->add(std::move(n));
    }
    void TearDown() override {
        // The tree is destroyed before the shared vehicle data is cleared and the world
        // uninstalled, so buses and voices leave while what they use is still there.
        tree.reset();
        BusVehicle::clear_shared();
        BusPassengers::reset();
        BusSound::clear();
        TramVehicle::clear_shared();
        NpcKeepClear::clear();
        VehicleInterior::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        engine::World3D::install(nullptr, nullptr);
    }
    // A route northward (toward -z) along x.
    static std::shared_ptr<BusRoute> northward(double length, double x, std::string ref, std::string direction = "A") {
        auto route = std::make_shared<BusRoute>();
        // The second list has one entry per segment: one for these two points, two for the bent
        // routes of a later test.
        route->build_path(std::vector<glm::dvec2>{{x, 0.0}, {x, -length}}, std::vector<double>{0.0});
        route->ref = std::move(ref);
        route->direction = std::move(direction);
        route->name = "Commerce → Gare";
        // The direction is part of the relation, so both ways of one line stay distinct, as in
        // busAaller and busAretour.
        route->relation = "bus" + route->ref + route->direction;
        return route;
    }
    // Every line one bus every `minutes`, in every band.
    void headways(double minutes, std::vector<std::string> refs) {
        Json lines = Json::object();
        // The same headway in every band, on weekdays and Sundays alike, so the number of buses
        // does not depend on the hour or day being simulated. Zero minutes means no service.
        for (const std::string& r : refs) lines[r] = {{"pointe", minutes}, {"journee", minutes}, {"soiree", minutes}, {"nuit", minutes}};
        network->schedule = BusSchedule(Json{{"weekday", {{"minutes", lines}}}, {"sunday", {{"minutes", lines}}}});
    }
    // Builds the view basis by hand: a camera looks along its -z, so the third axis points from
    // the target back to the camera. The view must not be vertical, as the cross product with the
    // up axis would then be zero and could not be normalised. Moving the camera later with
    // set_position keeps this aim.
    engine::Camera3D& camera_at(glm::vec3 p, glm::vec3 look) {
        auto* c = tree->root()->emplace_child<engine::Camera3D>("Camera");
        c->set_position(p);
        engine::Transform3D t = c->transform();
        const glm::vec3 back = glm::normalize(p - look);
        const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), back));
        t.basis = glm::mat3(right, glm::cross(back, right), back);
        c->set_transform(t);
        c->make_current();
        return *c;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tree->iteration(TICK);
    }
    // Puts a bus straight on its route, past the queue and the hidden-start rule. The network owns
    // the bus; the line index has to match the route, as road traffic uses it to find the route.
    BusVehicle& running_bus(int route, double head) {
        BusVehicle* bus = network->_new_bus(route);
        bus->set_line_index(route);
        bus->start_on(network->routes[static_cast<size_t>(route)], head);
        return *bus;
    }

    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    BusNetwork* network = nullptr;
};

TEST_F(BusNetworkTest, TheFirstBusesOfRoutesZeroToThreeStandAtPhasesZeroAThirdTwoThirdsAndZero) {
    std::vector<std::shared_ptr<BusRoute>> list;
    // Four lines A to D, 100 m apart.
    for (int r = 0; r < 4; ++r) list.push_back(northward(600.0, 100.0 * r, std::string(1, static_cast<char>('A' + r))));
    network->set_routes(list);
    headways(10.0, {"A", "B", "C", "D"});  // a 600 m route runs in under 10 min: one bus each
    network->finish_set_up();
    ASSERT_TRUE(network->ready_all());
    ASSERT_EQ(network->buses.size(), 4U);
    // A phase of zero is not distance zero: the head starts one bus length plus 5 m along, which
    // leaves the rear 5 m past the route's start.
    const double len = BusVehicle::length_of("standard");
    const double phases[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 0.0};
    for (int r = 0; r < 4; ++r) {
        const BusVehicle& b = *network->buses[static_cast<size_t>(r)];
        EXPECT_FALSE(b.parked());
        EXPECT_EQ(b.line(), r);
        // On 600 m, a third of a phase is 200 m, so routes 1 and 2 stand 200 m and 400 m farther
        // on than routes 0 and 3.
        EXPECT_NEAR(b.head_distance(), len + 5.0 + phases[r] * 600.0, 1e-6) << "route " << r;
    }
    // The first A is the ref, the second the direction that northward() gives by default.
    EXPECT_EQ(network->buses[0]->name(), "Bus_A_A_0");
    EXPECT_EQ(network->active_count(), 4);
}

TEST_F(BusNetworkTest, AStartIsHiddenFartherThan120MetresOrOutOfTheViewAndWithoutACamera) {
    EXPECT_TRUE(network->_is_hidden({0.0, 0.0, -50.0})) << "no camera";
    camera_at({0.0f, 1.5f, 0.0f}, {0.0f, 1.5f, -10.0f});
    // The camera stands at z = 0 and looks along -z, so z reads almost directly as distance; its
    // 1.5 m of height adds about a centimetre.
    EXPECT_FALSE(network->_is_hidden({0.0, 0.0, -119.0}));
    EXPECT_TRUE(network->_is_hidden({0.0, 0.0, -121.0})) << "in the frustum but 121 m away";
    // Only 40 m away, well inside the distance limit, so it is the view test alone that hides it.
    EXPECT_TRUE(network->_is_hidden({0.0, 0.0, 40.0})) << "behind the camera";
}

TEST_F(BusNetworkTest, TwoBusesQueuedForOneRouteStartOneAtATimeAndOnlyOutOfSight) {
    network->set_routes({northward(600.0, 0.0, "A")});
    // Two buses wanted and two made, so a release pass has no reason to make a third.
    network->wanted = {2};
    BusVehicle* first = network->_new_bus(0);
    BusVehicle* second = network->_new_bus(0);
    network->_park(*first, 0);
    network->_park(*second, 0);
    // The start in full view: nobody starts.
    engine::Camera3D& cam = camera_at({0.0f, 2.0f, 20.0f}, {0.0f, 1.0f, -20.0f});
    network->_release_waiting();
    // The route starts at z = 0, 20 m in front of the camera.
    EXPECT_TRUE(first->parked() && second->parked());
    EXPECT_EQ(network->waiting.size(), 2U);
    // Turned away: one start in this pass, the other waits.
    cam.set_position({0.0f, 2.0f, 300.0f});
    // The camera keeps its aim, but at z = 300 it is farther than 120 m from the start, which is
    // therefore hidden.
    network->_release_waiting();
    EXPECT_EQ(network->active_count(), 1);
    EXPECT_FALSE(first->parked());
    // One metre more than the bus's length, so that all of it is on the route from its first
    // moment.
    EXPECT_EQ(first->head_distance(), first->total_length() + 1.0);
    ASSERT_EQ(network->waiting.size(), 1U);
    EXPECT_EQ(network->waiting[0].bus, second);
    // The next pass finds the start taken by the first bus.
    network->_release_waiting();
    // No step has been simulated, so the first bus still stands at the start and keeps it taken,
    // although it is out of sight.
    EXPECT_TRUE(second->parked());
}

TEST_F(BusNetworkTest, ANewWantedBusEntersOnlyThroughTheQueueAndARouteWithoutServiceGetsNone) {
    network->set_routes({northward(600.0, 0.0, "A"), northward(600.0, 50.0, "B")});
    network->wanted = {1, 0};
    // There is no camera, so every start counts as hidden. It still takes two passes: the first
    // makes the missing bus and queues it, the second lets it go.
    network->_release_waiting();
    ASSERT_EQ(network->buses.size(), 1U) << "made parked and queued";
    EXPECT_TRUE(network->buses[0]->parked());
    network->_release_waiting();
    EXPECT_FALSE(network->buses[0]->parked());
    EXPECT_EQ(network->buses[0]->line(), 0);
    EXPECT_EQ(network->active_on(1), 0);
}

TEST_F(BusNetworkTest, ATripEndedInViewWaitsUntilHiddenThenQueuesForTheOtherDirection) {
    network->set_routes({northward(300.0, 0.0, "A", "aller"), northward(300.0, 30.0, "A", "retour")});
    network->wanted = {1, 1};
    // 10 m short of the end of a 300 m route, so that the trip is soon over.
    BusVehicle& bus = running_bus(0, 290.0);
    engine::Camera3D& cam = camera_at({0.0f, 2.0f, -250.0f}, {0.0f, 1.0f, -300.0f});
    // At most 3600 steps, one simulated minute; the ASSERT below catches a bus that has not
    // finished by then.
    for (int i = 0; i < 60 * 60 && bus.motion.state != TramMotionState::FINISHED; ++i) network->simulate_step(TICK);
    ASSERT_EQ(bus.motion.state, TramMotionState::FINISHED);
    EXPECT_FALSE(bus.parked()) << "finished in full view";
    network->_retry_finished();
    EXPECT_FALSE(bus.parked());
    // Now 800 m from the route's end, far beyond the 120 m limit.
    cam.set_position({0.0f, 2.0f, 500.0f});
    network->_retry_finished();
    EXPECT_TRUE(bus.parked());
    ASSERT_EQ(network->waiting.size(), 1U);
    // Route 1 has the same ref and the direction retour, so the bus goes back the way it came.
    EXPECT_EQ(network->waiting[0].route, 1) << "the same ref the other way";
}

// Watched at the end of its route, a bus stands a layover there, then leaves service all the
// same: it stands in the carriageway, and a player looking on would see it stand for ever.
TEST_F(BusNetworkTest, ATripEndedInViewStandsALayoverThenQueuesForTheOtherDirection) {
    network->set_routes({northward(300.0, 0.0, "A", "aller"), northward(300.0, 30.0, "A", "retour")});
    network->wanted = {1, 1};
    BusVehicle& bus = running_bus(0, 290.0);
    camera_at({0.0f, 2.0f, -250.0f}, {0.0f, 1.0f, -300.0f});
    for (int i = 0; i < 60 * 60 && bus.motion.state != TramMotionState::FINISHED; ++i) network->simulate_step(TICK);
    ASSERT_EQ(bus.motion.state, TramMotionState::FINISHED);
    const int layover = static_cast<int>(BusNetwork::END_STAND * 60.0);
    // Stops 60 steps, one second, short of the layover, so as not to depend on the exact step at
    // which it ends.
    for (int i = 0; i < layover - 60 && !bus.parked(); ++i) network->simulate_step(TICK);
    EXPECT_FALSE(bus.parked()) << "still within its layover";
    // Ridden, it waits for its rider, however long the layover.
    bus.set_rider_part(0);
    // Runs far past the rest of the layover, with a full schedule period to spare, so only the
    // rider can be what keeps the bus there.
    for (int i = 0; i < static_cast<int>((BusNetwork::SCHEDULE_PERIOD + 62.0) * 60.0) && !bus.parked(); ++i) network->simulate_step(TICK);
    EXPECT_FALSE(bus.parked()) << "the player is aboard";
    bus.set_rider_part(-1);
    // The bus is not parked the moment the rider leaves, so it is given one schedule period and 2
    // s of margin.
    for (int i = 0; i < static_cast<int>((BusNetwork::SCHEDULE_PERIOD + 2.0) * 60.0) && !bus.parked(); ++i) network->simulate_step(TICK);
    EXPECT_TRUE(bus.parked()) << "in view, but its layover is over";
    ASSERT_FALSE(network->waiting.empty());
    // Reads the newest entry, since the queue may hold other buses after so many steps.
    EXPECT_EQ(network->waiting.back().route, 1);
}

TEST_F(BusNetworkTest, AnArticulatedBusIsNeverSentToARouteOfAnotherKind) {
    auto standard = northward(600.0, 0.0, "A");
    auto articulated = northward(600.0, 50.0, "B");
    // The kind is set before the route is handed to the network.
    articulated->vehicle = "articule";
    network->set_routes({standard, articulated});
    // The only route lacking a bus is the standard one, a tempting but wrong place for the
    // articulated bus.
    network->wanted = {1, 0};
    BusVehicle* bus = network->_new_bus(1);
    network->_park(*bus, 1);
    for (int i = 0; i < 3; ++i) network->_release_waiting();
    EXPECT_TRUE(bus->parked()) << "no articulated route lacks a bus";
    ASSERT_FALSE(network->waiting.empty());
    EXPECT_EQ(network->waiting[0].bus, bus);
    // It keeps its place at the head of the queue, still meant for its own route.
    EXPECT_EQ(network->waiting[0].route, 1);
}

TEST_F(BusNetworkTest, TheProbeStopsForWhatStandsInTheLaneAndAsksOnlyStillPedestriansAtOnce) {
    network->set_routes({northward(600.0, 0.0, "A")});
    // The head is at 100 m, so at z = -100; the walker at -120 is 20 m ahead and the car at -140
    // is 40 m ahead.
    BusVehicle& bus = running_bus(0, 100.0);
    auto* still = tree->root()->emplace_child<Walker>(0.1f);
    still->set_position({0.0f, 0.0f, -120.0f});  // 20 m ahead of the head
    auto* car = tree->root()->emplace_child<engine::Node3D>("Voiture");
    car->add_to_group("vehicles");
    car->set_position({0.0f, 0.0f, -140.0f});
    // The probe reads a list gathered here, so it has to be rebuilt after anything moves and
    // before the distance is asked again.
    network->rebuild_obstacles();
    const double free = network->free_distance_ahead(bus);
    EXPECT_NEAR(free, 20.0, 0.5);
    // Of the two in the lane, the nearer one is the blocker.
    EXPECT_EQ(bus.blocker().get(), still);
    // At 0.1 m/s the walker counts as still.
    EXPECT_EQ(still->dodges, 1) << "a still pedestrian in the lane is asked at once";
    EXPECT_FLOAT_EQ(still->last_clearance, BusStepAside::CLEAR);
    EXPECT_EQ(BusStepAside::asked, 1);
    // Gone: the car is the blocker, and is never asked.
    still->set_position({30.0f, 0.0f, -120.0f});
    network->rebuild_obstacles();
    EXPECT_NEAR(network->free_distance_ahead(bus), 40.0, 0.5);
    EXPECT_EQ(bus.blocker().get(), car);
    // The count has not moved since the walker was asked: a car can block but is not told to
    // dodge.
    EXPECT_EQ(BusStepAside::asked, 1);
}

TEST_F(BusNetworkTest, ATramCrossing10MetresAheadHoldsTheBusWithoutBeingItsBlockerAndHasPriorityAtTheJunction) {
    // A tram line across the bus route, 10 m ahead of the bus's head.
    auto line = std::make_shared<TramLine>();
    for (int i = 0; i <= 100; ++i) {
        // The line runs along x at z = -110, with a point every 2 m from -100 to 100. Distance 100
        // along it is thus x = 0, on the bus route.
        line->points.emplace_back(-100.0 + 2.0 * i, 0.0, -110.0);
        line->distances.push_back(static_cast<float>(2.0 * i));
    }
    line->ref = "2";
    auto t = std::make_unique<TramNetwork>();
    t->auto_setup = false;
    TramNetwork* trams = tree->root()->add(std::move(t));
    trams->set_lines({line});
    trams->trams_per_route = 1;
    trams->spawn_trams();
    ASSERT_FALSE(trams->trams.empty());
    TramVehicle& tram = *trams->trams[0];
    // The front stands at x = 0 and the body trails behind it toward -x, across the lane.
    tram.start_on(trams->lines[0], 100.0);  // its front over the bus route
    ASSERT_GT(tram.part_count(), 0);

    // Analysed alone: no junction with the tram line stops the bus short of the crossing, only
    // what its probe finds there.
    network->set_routes({northward(600.0, 0.0, "A")});
    network->set_tram_network(trams);
    BusVehicle& bus = running_bus(0, 100.0);
    network->rebuild_obstacles();
    // From the head at z = -100 to the tram line at z = -110.
    EXPECT_NEAR(network->free_distance_ahead(bus), 10.0, 0.5);
    EXPECT_EQ(bus.blocker().get(), nullptr) << "a tram section has no node";
    EXPECT_EQ(BusStepAside::asked, 0);
    // The tram passed: the way is clear.
    tram.start_on(trams->lines[0], 160.0);
    network->rebuild_obstacles();
    EXPECT_GT(network->free_distance_ahead(bus), 40.0);

    // Analysed with the tram line, the crossing is a junction the tram has priority on: no bus
    // gets it while the tram is over it, the bus waits short of it, then gets it once the tram
    // has gone.
    network->set_routes({northward(600.0, 0.0, "A")}, trams->lines);
    ASSERT_EQ(network->traffic().cluster_count(), 1);
    // set_routes has put a new route object in place, so the bus is started again on that one.
    bus.start_on(network->routes[0], 100.0);
    tram.start_on(trams->lines[0], 100.0);
    // 50 updates of 0.1 s give the junction 5 s to be granted, long enough to show that the bus is
    // kept waiting and not merely late.
    for (int i = 0; i < 50; ++i) network->traffic().update(0.1, network->_vehicles());
    EXPECT_EQ(network->traffic().holder_count(0), 0);
    // Less than the 10 m to the tram line itself, because the bus has to stop before the
    // junction's edge.
    EXPECT_LT(network->traffic().free_distance(bus), 10.0f);
    // The front is at x = 95, near the end of the line and well clear of the crossing.
    tram.start_on(trams->lines[0], 195.0);
    for (int i = 0; i < 50; ++i) network->traffic().update(0.1, network->_vehicles());
    ASSERT_EQ(network->traffic().holder_count(0), 1);
    // Compared as GuidedVehicle pointers, the type in which the junction knows its holders.
    EXPECT_EQ(&network->traffic().holder(0, 0), static_cast<const GuidedVehicle*>(&bus));
}

TEST_F(BusNetworkTest, APedestrianIsAsked29MetresAheadNot30AndAWalkerOnlyAfterThreeSecondsHeld) {
    network->set_routes({northward(600.0, 0.0, "A")});
    BusVehicle& bus = running_bus(0, 100.0);
    // 0.25 m/s still counts as standing, so ask() applies. The one at 1.2 m/s is left to
    // ask_blocker(), which also needs to know how long the bus has been held.
    auto* still = tree->root()->emplace_child<Walker>(0.25f);
    BusStepAside::ask(still, bus, 29.0);
    EXPECT_EQ(still->dodges, 1);
    BusStepAside::ask(still, bus, 30.0);
    EXPECT_EQ(still->dodges, 1);
    auto* walking = tree->root()->emplace_child<Walker>(1.2f);
    BusStepAside::ask(walking, bus, 10.0);
    // Held 2.9 s, just under the three seconds that a walker is allowed.
    BusStepAside::ask_blocker(walking, bus, 10.0, 2.9);
    EXPECT_EQ(walking->dodges, 0);
    BusStepAside::ask_blocker(walking, bus, 10.0, 3.0);
    EXPECT_EQ(walking->dodges, 1);
    BusStepAside::ask_blocker(still, bus, 10.0, 10.0);
    EXPECT_EQ(still->dodges, 1) << "the blocker rule takes only walkers";
    auto* car = tree->root()->emplace_child<engine::Node3D>("Voiture");
    // A plain node is no dodging pedestrian, and a null one is accepted; both are passed over
    // without being counted.
    BusStepAside::ask(car, bus, 5.0);
    BusStepAside::ask_blocker(car, bus, 5.0, 10.0);
    BusStepAside::ask(nullptr, bus, 5.0);
    // One from the still pedestrian at 29 m, one from the walker at 3 s.
    EXPECT_EQ(BusStepAside::asked, 2) << "repeats count, others never";
}

TEST_F(BusNetworkTest, TwoPassersByNearTheDoorBoardWhenTheCameraIs59MetresAwayAndNoneAt61) {
    network->set_routes({northward(600.0, 0.0, "A")});
    BusVehicle& bus = running_bus(0, 100.0);
    bus.motion.state = TramMotionState::DWELLING;
    // Time enough at the stop for passengers to reach the door.
    bus.motion.dwell_left = 20.0;
    auto* spawner = tree->root()->emplace_child<Spawner>();
    const glm::vec3 door = bus.front_door_position();
    std::vector<NPCBase*> near;
    // About 3.6, 5.4 and 8.2 m from the door, so three are near enough and the limit of two
    // boarders really shows.
    for (const float dx : {3.0f, 5.0f, 8.0f}) near.push_back(spawner->make(door + glm::vec3(dx, 0.0f, 2.0f)));
    NPCBase* far = spawner->make(door + glm::vec3(14.0f, 0.0f, 0.0f));

    engine::Camera3D& cam = camera_at(door + glm::vec3(61.0f, 0.0f, 0.0f), door);
    network->_on_bus_arrived("Commerce", bus);
    // The same passers-by as below: only the camera's distance from the door changes between the
    // two arrivals.
    EXPECT_EQ(network->boarder_count(), 0) << "61 m from the door";
    EXPECT_TRUE(spawner->lent.empty());

    cam.set_position(door + glm::vec3(59.0f, 0.0f, 0.0f));
    network->_on_bus_arrived("Commerce", bus);
    ASSERT_EQ(network->boarder_count(), 2);
    ASSERT_EQ(spawner->lent.size(), 2U);
    EXPECT_TRUE(std::find(spawner->owned.begin(), spawner->owned.end(), far) != spawner->owned.end()) << "beyond 12 m";
    auto* first = static_cast<NPCBase*>(spawner->lent[0]);
    auto* second = static_cast<NPCBase*>(spawner->lent[1]);
    ASSERT_FALSE(first->route.empty());
    // Compared on the ground plane only, as the door and the path may differ in height.
    EXPECT_LT(glm::distance(glm::vec2(first->route.pts.back().x, first->route.pts.back().z), glm::vec2(door.x, door.z)), 0.01f)
        << "walking to the door";

    // At the door: aboard, and removed by the spawner itself.
    first->set_global_position(door + glm::vec3(1.0f, 0.0f, 0.5f));
    network->follow_boarders();
    // Removed through the spawner and not freed by the network, so that the population's own lists
    // stay right.
    EXPECT_EQ(spawner->removed, 1);
    EXPECT_EQ(network->boarder_count(), 1);
    // The bus leaves: the other is given back where it walks.
    bus.motion.state = TramMotionState::RUNNING;
    // A boarder still on its way is not taken along: it returns to the population and stays in the
    // street.
    network->follow_boarders();
    EXPECT_EQ(network->boarder_count(), 0);
    EXPECT_EQ(spawner->given_back, 1);
    EXPECT_FALSE(second->is_queued_for_deletion());

    // Passengers step off now and then, never while the street population is staged.
    spawner->made = 0;
    spawner->set_auto_spawn(false);
    for (int i = 0; i < 20; ++i) network->_on_bus_arrived("Commerce", bus);
    EXPECT_EQ(spawner->made, 0);
    spawner->set_auto_spawn(true);
    for (int i = 0; i < 20; ++i) network->_on_bus_arrived("Commerce", bus);
    EXPECT_GT(spawner->made, 4);
    // Fewer than 20 requests over 20 arrivals means that at least one arrival let nobody off; the
    // lower bound shows that it does happen regularly.
    EXPECT_LT(spawner->made, 20);
}

// Where a passenger stepping off walks to is never in the bus's way over the next metres it
// drives, on a straight street or where the route turns just past the stop.
TEST_F(BusNetworkTest, APassengerSteppingOffWalksOutOfTheBussWay) {
    struct Case {
        const char* what;
        glm::dvec2 turn_to;  // where the route goes past its bend at 100 m northward
    };
    // Heading toward -z, the right is +x, so the second case turns to x = 500 and the third to x =
    // -500.
    for (const Case& c : {Case{"tout droit", {0.0, -600.0}}, Case{"à droite juste après l'arrêt", {500.0, -100.0}},
                          Case{"à gauche juste après l'arrêt", {-500.0, -100.0}}}) {
        SCOPED_TRACE(c.what);
        auto route = northward(600.0, 0.0, "A");
        // Replaces the straight path with one of two legs that meet at 100 m.
        route->build_path(std::vector<glm::dvec2>{{0.0, 0.0}, {0.0, -100.0}, c.turn_to}, std::vector<double>{0.0, 0.0});
        network->set_routes({route});
        constexpr double STOP = 99.0;  // the bus's front 1 m before the bend
        BusVehicle& bus = running_bus(0, STOP);
        bus.motion.state = TramMotionState::DWELLING;
        bus.motion.dwell_left = 20.0;
        // A new population for each case, freed at the end of it, so no pedestrian carries over.
        auto* spawner = tree->root()->emplace_child<Spawner>();
        spawner->give_npcs = true;
        const glm::vec3 door = bus.front_door_position();
        // About 20 m from the door, near enough for passengers to be shown.
        camera_at(door + glm::vec3(20.0f, 5.0f, 0.0f), door);
        std::vector<glm::vec3> ends;
        for (int i = 0; i < 40; ++i) {
            // Cleared before each arrival, so that a null afterwards means nobody got off this
            // time.
            spawner->last = nullptr;
            network->_on_bus_arrived("Commerce", bus);
            if (!spawner->last) continue;
            ASSERT_FALSE(spawner->last->route.empty());
            ends.push_back(spawner->last->route.pts.back());
        }
        // Without enough passengers the checks below would pass while testing nothing.
        EXPECT_GT(ends.size(), 10U);
        // Sixteen places from 99 m to 114 m, taking the bus through the bend, where its body
        // sweeps outside the line of the first leg.
        for (double head = STOP; head <= STOP + 15.0; head += 1.0) {
            bus.start_on(route, head);
            for (const glm::vec3 to : ends) {
                const double d = bus.free_distance_to(glm::dvec3(to), BusVehicle::NPC_CLEARANCE);
                // An infinite distance means that the point is not in the bus's way at all, even
                // with the clearance kept for pedestrians.
                EXPECT_TRUE(std::isinf(d)) << "walks to (" << to.x << ", " << to.z << "), " << d
                                           << " m ahead of the bus at " << head << " m";
            }
        }
        spawner->queue_free();
        network->park_bus(bus);
        // The freeing is deferred, so one iteration is run to let the old spawner go before the
        // next case registers another under the same name.
        ticks(1);
    }
}

TEST_F(BusNetworkTest, AViewpointStandsOneBusOfEachRefAtTheStopAimsFromTheFirstAndFreezesTheNetwork) {
    auto five = northward(600.0, 0.0, "5");
    auto four = northward(600.0, 40.0, "4");
    // Also ref 5 and listed first, but without the stop: choosing by ref alone would take this
    // route.
    auto other = northward(600.0, 80.0, "5", "B");
    // The stop is given to both routes at 250 m, before the network receives them.
    for (BusRoute* r : {five.get(), four.get()}) r->stops.push_back({"Île de Nantes", 250.0});
    network->set_routes({other, five, four});
    headways(0.0, {"5", "4"});  // no service: no bus of their own
    network->finish_set_up();
    ASSERT_TRUE(network->buses.empty());
    engine::Camera3D& cam = camera_at({0.0f, 50.0f, 0.0f}, {0.0f, 0.0f, -10.0f});
    std::vector<std::string> lines;
    // The sink writes to a local vector, so it is cleared before the test returns.
    engine::log::set_sink([&lines](engine::log::Level, bool, std::string_view l) { lines.emplace_back(l); });

    // The refs are a comma-separated list, and their order counts: the first one's bus is what the
    // camera aims from.
    network->apply_viewpoint(Json::parse(R"({"id": "ile", "bus": {"ref": "5, 4", "stop": "Île de Nantes",
        "view": {"ahead": 20, "side": 4, "alt": 1.7, "look": 6, "fov": 50}}})"));
    ASSERT_EQ(network->active_count(), 2);
    const BusVehicle& first = *network->buses[0];
    const BusVehicle& second = *network->buses[1];
    EXPECT_EQ(first.route(), five) << "the route of ref 5 that serves the stop";
    EXPECT_EQ(second.route(), four);
    for (const BusVehicle* b : {&first, &second}) {
        EXPECT_DOUBLE_EQ(b->head_distance(), 250.0);
        // Posed as if stopped, with the doors fully open.
        EXPECT_EQ(b->motion.state, TramMotionState::DWELLING);
        EXPECT_DOUBLE_EQ(b->door_open(), 1.0);
    }
    EXPECT_TRUE(network->frozen());
    // Aimed from the line 5 bus: 20 m ahead of its head, 4 m to the right of travel (+x).
    EXPECT_NEAR(cam.global_position().x, 4.0f, 1e-3f);
    // The head at 250 m plus 20 m ahead makes 270 m along the route, so z = -270.
    EXPECT_NEAR(cam.global_position().z, -270.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cam.settings().fov, 50.0f);
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) { return l == "BusNetwork: point de vue ile, 2 bus posés"; }));

    network->apply_viewpoint(Json::parse(R"({"bus": {"ref": "4", "stop": "Île de Nantes", "back": 200}})"));
    // The two buses of the previous viewpoint were parked first: a viewpoint replaces the last one
    // and does not add to it.
    EXPECT_EQ(network->active_count(), 1);
    const BusVehicle* back = nullptr;
    for (const BusVehicle* b : network->buses) back = b->parked() ? back : b;
    ASSERT_NE(back, nullptr);
    // The stop at 250 m less 200 m back. Short of its stop, the bus is not dwelling and its doors
    // stay shut.
    EXPECT_DOUBLE_EQ(back->head_distance(), 50.0);
    EXPECT_NE(back->motion.state, TramMotionState::DWELLING);
    EXPECT_DOUBLE_EQ(back->door_open(), 0.0);
    network->apply_viewpoint(Json::parse(R"({"bus": {"ref": "9", "stop": "Nulle part"}})"));
    // An unknown ref is no error: the earlier bus is parked and none is placed. The log shows a
    // question mark because this viewpoint has no id.
    EXPECT_EQ(network->active_count(), 0);
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) { return l == "BusNetwork: point de vue ?, 0 bus posés"; }));
    engine::log::clear_sink();
}

TEST_F(BusNetworkTest, WhileRoadTrafficIsSwitchedOffTheBusesAreParkedAndComeBackWithTheCars) {
    // Set before the traffic node is made, so that it is in force when the node enters the tree.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR, "--sans-voitures"}));
    auto* cars = tree->root()->emplace_child<TrafficCars>();
    network->set_routes({northward(600.0, 0.0, "A")});
    headways(10.0, {"A"});
    network->finish_set_up();
    ASSERT_EQ(network->active_count(), 1);
    cars->set_enabled(false);  // a drive kept clear of traffic
    // 30 ticks, half a second, for the network to notice the switch by itself; nothing tells it
    // directly.
    ticks(30);
    EXPECT_EQ(network->active_count(), 0);
    // The bus is kept in the queue and not destroyed, so it can come back.
    EXPECT_EQ(network->waiting.size(), 1U);
    cars->set_enabled(true);
    ticks(30);
    EXPECT_EQ(network->active_count(), 1) << "back at its route's start, out of sight";
}

TEST_F(BusNetworkTest, RoadTrafficReadsTheRoutesAndEveryBusAsPriorityVehiclesOnThem) {
    network->set_routes({northward(600.0, 0.0, "A"), northward(600.0, 50.0, "B")});
    BusVehicle& second = running_bus(1, 100.0);
    BusVehicle* parked = network->_new_bus(0);
    // Starts from the GuidedNetwork side and crosses over to PriorityNetwork, which gives null if
    // the network does not implement both.
    const auto* priority = dynamic_cast<const PriorityNetwork*>(static_cast<const GuidedNetwork*>(network));
    ASSERT_NE(priority, nullptr);
    EXPECT_FALSE(priority->tram_lines()) << "bus routes: cars give way from 30 m";
    const auto lines = priority->priority_lines();
    ASSERT_EQ(lines.size(), 2U);
    // The very route object, shared and not copied.
    EXPECT_EQ(lines[1].get(), network->routes[1].get());
    ASSERT_EQ(priority->priority_count(), 2) << "parked ones included";
    // Vehicles come in the order they were made, not by route: the bus of route 1 is first.
    EXPECT_EQ(priority->priority_vehicle(0), static_cast<const GuidedVehicle*>(&second));
    EXPECT_EQ(priority->priority_vehicle(1), static_cast<const GuidedVehicle*>(parked));
    // An index past the end answers null.
    EXPECT_EQ(priority->priority_vehicle(2), nullptr);
    EXPECT_EQ(lines[static_cast<size_t>(second.line())].get(), second.route().get()) << "a bus's line indexes the routes";
}

TEST_F(BusNetworkTest, TheNightLevelFollowsTheSun) {
    struct Case {
        double elevation, night;
    };
    // The level rises from 0 at 2 degrees to 1 at -6 and is held at those values beyond. -2 lies
    // halfway: 4 of the 8 degrees, so 0.5.
    for (const Case c : {Case{10.0, 0.0}, Case{2.0, 0.0}, Case{-2.0, 0.5}, Case{-6.0, 1.0}, Case{-20.0, 1.0}}) {
        EXPECT_DOUBLE_EQ(BusNetwork::night_level(c.elevation), c.night) << c.elevation;
    }
}

TEST_F(BusNetworkTest, TheThreeNearestOfFourBusesSoundAndTheVoicesChangeOnlyEveryHalfSecond) {
    std::vector<std::shared_ptr<BusRoute>> list;
    for (const double x : {10.0, 20.0, 30.0, 45.0}) list.push_back(northward(300.0, x, "A"));
    network->set_routes(list);
    // False means that there is a display, so the voices are made.
    network->setup_voices(false);
    ASSERT_EQ(network->voice_count(), 3);
    EXPECT_EQ(network->voice(0)->name(), "BusVoice0");
    std::vector<BusVehicle*> b;
    for (int r = 0; r < 4; ++r) b.push_back(&running_bus(r, 100.0));
    const glm::vec3 at = b[0]->part_transform(0).origin;
    // At the height and z of the first bus, so that the buses' distances follow their x: 10, 20,
    // 30 and 45 m.
    camera_at({0.0f, at.y, at.z}, {0.0f, at.y, at.z - 10.0f});
    // A whole period at once, so the voices are given out on this very call.
    network->update_voices(BusNetwork::SOUND_PERIOD);
    EXPECT_EQ(network->voiced(0), b[0]);
    EXPECT_EQ(network->voiced(1), b[1]);
    EXPECT_EQ(network->voiced(2), b[2]);
    // The farthest comes nearest: heard only from the next half-second update.
    network->buses[3]->start_on(network->routes[0], 100.0);
    // The two buses swap routes: the fourth is now at 10 m and the first at 45 m, out of the
    // nearest three.
    network->buses[0]->start_on(network->routes[3], 100.0);
    network->update_voices(0.4);
    EXPECT_EQ(network->voiced(0), b[0]);
    // 0.4 and 0.1 s add up to the half second, so time is carried over between calls.
    network->update_voices(0.1);
    EXPECT_EQ(network->voiced(0), b[3]);
    // A bus still among the nearest keeps its voice, so its engine sound is not cut.
    EXPECT_EQ(network->voiced(2), b[2]);
    // Switched off and on: every voice forgets its bus until the next update.
    network->set_enabled(false);
    EXPECT_FALSE(network->is_visible());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(network->voiced(i), nullptr);
    network->set_enabled(true);
    // Switching on does not give the voices back by itself; the next update does.
    EXPECT_EQ(network->voiced(0), nullptr);
    network->update_voices(BusNetwork::SOUND_PERIOD);
    EXPECT_EQ(network->voiced(0), b[3]);
}

TEST_F(BusNetworkTest, AHeadlessDisplayHasNoVoices) {
    // True stands for a headless display: no voice is made, and the update below must cope with an
    // empty list.
    network->setup_voices(true);
    EXPECT_EQ(network->voice_count(), 0);
    network->update_voices(1.0);  // nothing to give out, nothing happens
}

}  // namespace
}  // namespace game
