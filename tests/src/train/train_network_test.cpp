// The train network: its timetable by time band, the departures and the queue, the level
// crossings closed around the trains, the entries built from the file, the obstacle probe and the
// arrival announcements with their tram connections.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "src/player/contracts/player_character.h"
#include "src/socle/startup_profile.h"
#include "src/systems/terrain_manager.h"
#include "src/train/level_crossing.h"
#include "src/train/train_announcement_label.h"
#include "src/train/train_network.h"
#include "src/train/train_vehicle.h"
#include "src/tram/tram_network.h"
#include "tests/src/train/train_test_lines.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/hiding_loading_screen.h"
#include "tests/support/null_renderer_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

using engine::io::Json;

// Tests that run the train network at a fixed 60 Hz step against small hand-made worlds. The
// network fixture switches the network's own setup off, fills it through apply with straight
// routes, and then either calls one internal pass directly (dispatch, release, crossings) or
// advances time by pairing a tree iteration with a network step. Crossings get a fixture of their
// own, driven by tree frames alone. The last fixture writes a real data file and lets the network
// load itself, with startup marks deciding when it may finish. Shared materials, sounds and marks
// outlive a test, so each fixture destroys its tree before clearing them.
constexpr double TICK = 1.0 / 60.0;

// The keys of per_hour are time bands such as "nuit" and "journee". A band left out means the
// service does not run then, which several tests rely on.
TrainService service(std::string name, std::map<std::string, double> per_hour, std::string train = "regiolis") {
    TrainService s;
    s.name = std::move(name);
    s.ref = "TER";
    s.train = std::move(train);
    s.per_hour = std::move(per_hour);
    return s;
}

// Holds a tree with one empty network. Tests put in routes, crossings and trains themselves, so
// distances along a route equal world x and can be checked by hand.
class TrainNetworkTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        auto n = std::make_unique<TrainNetwork>();
        // Set before the node joins the tree, so that joining does not start the network's own
        // loading; the routes come from apply instead.
        n->auto_setup = false;
        network = tree->root()->add(std::move(n));
    }
    void TearDown() override {
        // The tree goes first: its trains and crossings must be gone before the shared materials
        // and sounds are cleared, and before the base class takes the renderer down.
        tree.reset();
        TramVehicle::clear_shared();
        TrainVehicle::clear_materials();
        TrainSound::clear();
        LevelCrossing::clear();
        TrainNetwork::clear_materials();
        NullRendererTest::TearDown();
    }
    // Routes along +x (each 12 m further across), every one served by `services`.
    void set_routes(std::vector<double> lengths, std::vector<TrainService> services) {
        // Builds the same result object that compute fills from a file, then hands it over with
        // apply, so the tests go through the ordinary hand-over without a data file.
        TrainComputation c;
        for (size_t r = 0; r < lengths.size(); ++r) {
            auto line = straight_railway(lengths[r], {}, 12.0 * static_cast<double>(r));
            // The relation is the first part of a departure's key, as in "r0|Jour|regiolis", so it
            // has to differ from route to route.
            line->relation = "r" + std::to_string(r);
            c.routes.push_back(line);
            RouteInfo info;
            // Trains finish at this distance, which may be less than the line's length; here it
            // starts out as the whole line.
            info.end = line->length();
            // Routes refer to services by index into the computation's list. The loop needs the
            // size of `services`, so the list is moved away only after it.
            for (size_t s = 0; s < services.size(); ++s) info.services.push_back(static_cast<int>(s));
            c.route_info.push_back(info);
        }
        c.services = std::move(services);
        c.traffic = TrainNetwork::make_traffic();
        // The analysis takes the full set of routes, so it runs once they are all in and before
        // apply.
        c.traffic->analyze({c.routes.begin(), c.routes.end()});
        network->apply(c);
    }
    // A crossing at `d` m on each route listed.
    int add_crossing(double d, std::vector<int> on_routes) {
        // Taken before the push, so it is the position the new entry will have. The same number is
        // the key in each route's crossing map.
        const int index = static_cast<int>(network->crossings.size());
        auto entry = std::make_shared<LevelCrossingEntry>();
        entry->pos = {d, 0.0};
        network->crossings.push_back(entry);
        // The value is a distance along the route. Since these routes start at x = 0 and run along
        // +x, the same `d` fits each of them. The route must already exist.
        for (const int r : on_routes) network->route_info[static_cast<size_t>(r)].crossings[index] = d;
        return index;
    }
    // Makes a train for service 0 and starts it with its head at `head`, skipping the departures
    // and the queue. The network keeps ownership of the train.
    TrainVehicle& running(int route, double head) {
        TrainVehicle* t = network->_new_train("regiolis", 0);
        network->_start(*t, route, head);
        return *t;
    }
    // Advances the tree alone. Tests that need the trains to be dispatched and driven also call
    // the network's step after each iteration.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tree->iteration(TICK);
    }

    // A pointer rather than a plain member, so that a test or TearDown can destroy the nodes at a
    // chosen moment.
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    // Owned by the tree; it dangles once the tree is reset.
    TrainNetwork* network = nullptr;
};

// --- the timetable

TEST(TrainTimetable, TheBandOfTheHourGivesTheIntervalAndTheNightPauseCountsAsNight) {
    const TrainService night = service("Nuit", {{"nuit", 1.0}, {"journee", 2.0}});
    // The interval is 3600 s divided by the band's rate: 1 an hour gives 3600 s, and 2 an hour at
    // 11:00 gives 1800 s.
    EXPECT_DOUBLE_EQ(TrainNetwork::interval(night, 3.0), 3600.0);    // 03:00: the buses' pause, night for trains
    EXPECT_DOUBLE_EQ(TrainNetwork::interval(night, 11.0), 1800.0);
    const TrainService day = service("Jour", {{"journee", 2.0}});
    // A rate of zero gives an infinite interval, so code that schedules from it must handle that
    // case, as the dispatch does with its retry delay.
    EXPECT_TRUE(std::isinf(TrainNetwork::interval(day, 3.0)));
    EXPECT_DOUBLE_EQ(TrainNetwork::per_hour(day, 3.0), 0.0);
    // An empty or unknown train name falls back to "regiolis", so a service still gets a train;
    // "fret" is known and kept.
    EXPECT_EQ(TrainService{}.kind(), "regiolis");
    EXPECT_EQ(service("x", {}, "navette").kind(), "regiolis");
    EXPECT_EQ(service("x", {}, "fret").kind(), "fret");
}

TEST(TrainTimetable, TheRunTimeCountsTheWholeRouteAndEveryStop) {
    const auto line = straight_railway(1670.0, {{"A", 500.0}, {"B", 1000.0}});
    // 1670 m at 16.7 m/s takes 100 s, and each of the two stops adds 90.62 s, giving 281.24 s.
    // Freight runs at 13.9 m/s and pays 94.75 s a stop, so about 309.6 s.
    EXPECT_NEAR(TrainNetwork::run_time(*line, "regiolis"), 100.0 + 2 * 90.62, 0.01);
    EXPECT_NEAR(TrainNetwork::run_time(*line, "fret"), 1670.0 / 13.9 + 2 * 94.75, 0.01);
}

TEST_F(TrainNetworkTest, AtThreeANightServiceRunsOneAnHourAndOneWithoutNoneLookingAgainEveryTenMinutes) {
    set_routes({2000.0}, {service("Nuit", {{"nuit", 1.0}}), service("Jour", {{"journee", 2.0}})});
    network->hour = 3.0;
    network->spawn_initial();
    // There is one departure per pair of route and service: one route with two services gives two.
    ASSERT_EQ(network->departures.size(), 2u);
    // Almost due, so a single dispatch pass brings both services to their departure at once.
    for (auto& d : network->departures) d.next = 0.1;
    network->_dispatch(TrainNetwork::SLOW_STEP);
    ASSERT_EQ(network->waiting.size(), 1u);
    EXPECT_EQ(network->waiting[0].route, 0);
    EXPECT_EQ(network->service_of(*network->waiting[0].train)->name, "Nuit");
    EXPECT_DOUBLE_EQ(network->departures[0].next, 3600.0);
    // At 03:00 the day service has no rate. Its timer gets the retry delay instead of an infinite
    // interval, so the service can start again when its band comes.
    EXPECT_DOUBLE_EQ(network->departures[1].next, TrainNetwork::RETRY);
    EXPECT_DOUBLE_EQ(network->next_departure("r0|Jour|regiolis"), TrainNetwork::RETRY);
}

TEST_F(TrainNetworkTest, ADepartureWhileItsTrainIsStillQueuedAddsNoSecondEntry) {
    set_routes({2000.0}, {service("Nuit", {{"nuit", 1.0}})});
    network->hour = 3.0;
    network->spawn_initial();
    // Empties the queue after the initial spawn, so that what is counted below comes from the two
    // dispatch passes.
    network->waiting.clear();
    network->departures[0].next = 0.1;
    network->_dispatch(TrainNetwork::SLOW_STEP);
    ASSERT_EQ(network->waiting.size(), 1u);
    // Due a second time while the first train is still queued. Dispatch does not release trains by
    // itself, so nothing has left the queue in between.
    network->departures[0].next = 0.1;
    network->_dispatch(TrainNetwork::SLOW_STEP);
    EXPECT_EQ(network->waiting.size(), 1u);
    EXPECT_DOUBLE_EQ(network->departures[0].next, 3600.0);  // the lost departure's next comes an interval later
}

TEST_F(TrainNetworkTest, TwoTrainsQueuedForOneRouteStartOnePerPass) {
    set_routes({3000.0}, {service("Nuit", {{"nuit", 1.0}})});
    TrainVehicle* a = network->_new_train("regiolis", 0);
    TrainVehicle* b = network->_new_train("regiolis", 0);
    // Parking puts the train in the queue of the given route, here route 0 for both.
    network->_park(*a, 0);
    network->_park(*b, 0);
    network->_release_waiting();  // no camera: every point is hidden
    EXPECT_FALSE(a->parked());
    EXPECT_TRUE(b->parked());
    ASSERT_EQ(network->waiting.size(), 1u);
    // The head starts one body length plus 1 m along, so the tail stands 1 m inside the route
    // rather than before its beginning.
    EXPECT_DOUBLE_EQ(a->head_distance(), a->body_length() + 1.0);
    // The first still stands at the start: no room for the second.
    network->_release_waiting();
    EXPECT_TRUE(b->parked());
}

TEST_F(TrainNetworkTest, APassengerTrainStartingAtItsOriginDwellsAMinuteAndFreightLeavesAtOnce) {
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}}), service("Fret", {{"journee", 1.0}}, "fret")});
    // The dwell at the start depends on the route having an origin. It is set after set_routes,
    // since apply brings in a fresh route record with none.
    network->route_info[0].origin = "Nantes";
    TrainVehicle& ter = running(0, 100.0);
    EXPECT_EQ(ter.motion.state, TramMotionState::DWELLING);
    EXPECT_DOUBLE_EQ(ter.motion.dwell_left, TrainNetwork::ORIGIN_DWELL);
    TrainVehicle* fret = network->_new_train("fret", 1);
    // Same route and same origin as the passenger train, so the difference in state comes from the
    // kind of train. The second argument of _new_train, 1, picked the freight service.
    network->_start(*fret, 0, 1500.0);
    EXPECT_EQ(fret->motion.state, TramMotionState::RUNNING);
}

TEST_F(TrainNetworkTest, ATrainPutShortOfItsOriginsStopStandsAtItAndCallsNextAtTheFollowingStation) {
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}})});
    network->route_info[0].origin = "Nantes";
    TrainVehicle* agc = network->_new_train("agc", 0);
    // The place where a train released from the queue has its head, worked out from this train's
    // own length.
    const double start = agc->body_length() + 1.0;
    // The origin's stop lies 18 m beyond the start, within ORIGIN_REACH, so the train is put at
    // the stop itself.
    network->routes[0]->stops = {{"Nantes", start + 18.0}, {"Rezé", 1500.0}};
    network->_start(*agc, 0, start);
    EXPECT_DOUBLE_EQ(agc->head_distance(), start + 18.0);
    // The target must already be the next station. If it were still the origin, the train would
    // call there twice.
    EXPECT_DOUBLE_EQ(agc->motion.target_stop, 1500.0);
    // Cuts the minute at the origin short so that the run begins almost at once.
    agc->motion.dwell_left = 0.1;
    // Up to 300 simulated seconds. The distance condition leaves out the dwell at the origin, at
    // start + 18 m, so the loop ends at the second station.
    for (int i = 0; i < 60 * 300 && !(agc->motion.state == TramMotionState::DWELLING && agc->head_distance() > start + 30.0); ++i) {
        tree->iteration(TICK);
        network->step(TICK);
    }
    EXPECT_EQ(agc->motion.state, TramMotionState::DWELLING);
    EXPECT_NEAR(agc->head_distance(), 1500.0, 1.0);

    // An origin's stop beyond the reach of a start is left where it is.
    TrainVehicle* far = network->_new_train("agc", 0);
    network->routes[0]->stops = {{"Nantes", start + TrainNetwork::ORIGIN_REACH + 40.0}};
    network->_start(*far, 0, start);
    EXPECT_DOUBLE_EQ(far->head_distance(), start);
}

TEST_F(TrainNetworkTest, ThePlatformsCollisionStandsInTheWorldWhereItsFacesAre) {
    engine::physics::PhysicsWorld physics;
    // Installed before the collision is built, so that the new body has a world to enter.
    engine::World3D::install(server.get(), &physics);
    // Two triangles that form a 10 m square, level at y = 1.
    const std::vector<glm::vec3> faces = {{0.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 10.0f},
                                          {0.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 10.0f}, {0.0f, 1.0f, 10.0f}};
    network->_build_platform_collision(faces);
    engine::physics::RayQuery down;
    // The ray falls from y = 10 to y = -10 through the square's centre, where the two triangles
    // share an edge, so it must meet the surface at y = 1.
    down.from = {5.0f, 10.0f, 5.0f};
    down.to = {5.0f, -10.0f, 5.0f};
    const auto hit = physics.cast_ray(down);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-3f);
    // TearDown would come too late, because `physics` is a local and is destroyed when the test
    // body ends.
    tree.reset();  // the bodies leave before the world they stand in
    engine::World3D::install(server.get(), nullptr);
}

TEST_F(TrainNetworkTest, ARouteCutShortEndsItsTrainsAtItsEnd) {
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}})});
    // Shortened before the train starts, because the start copies the route's end into the train's
    // motion.
    network->route_info[0].end = 2000.0;
    TrainVehicle& t = running(0, 1900.0);
    EXPECT_DOUBLE_EQ(t.motion.end_distance, 2000.0);
}

TEST_F(TrainNetworkTest, OverTwoHoursEachDepartureRunsItsRouteAndTheFinishedTrainIsTakenAgain) {
    set_routes({1200.0}, {service("TER", {{"journee", 2.0}})});
    network->hour = 11.0;
    network->spawn_initial();
    int starts = 0;
    bool was_parked = true;
    // 60 ticks a second for 7200 s. A run over 1200 m takes a few minutes at most, far less than
    // the 1800 s between departures, so one train can serve them in turn.
    for (int i = 0; i < 60 * 7200; ++i) {
        tree->iteration(TICK);
        network->step(TICK);
        // An empty pool counts as parked, so the first train being created and started is seen as
        // a change and counted.
        const bool parked = network->trains.empty() || network->trains[0]->parked();
        if (was_parked && !parked) ++starts;
        was_parked = parked;
    }
    // One train serves every departure (the pool), about four in two hours.
    EXPECT_EQ(network->trains.size(), 1u);
    // Two an hour for two hours makes about four. The margin of one either way leaves room for
    // where the first departure falls.
    EXPECT_GE(starts, 3);
    EXPECT_LE(starts, 5);
    EXPECT_LT(network->max_wait, 1.0);  // a tick or two at rest before moving off
}

// --- level crossings

TEST_F(TrainNetworkTest, ACrossingClosesWithinThreeHundredAndFiftyMetresAndOpensEightMetresPastTheTail) {
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}})});
    const int c = add_crossing(1000.0, {0});
    TrainVehicle& t = running(0, 500.0);
    const double body = t.body_length();
    struct Case {
        double head;
        bool closed;
    };
    // Heads at 649 and 651 are 351 m and 349 m short of the crossing, either side of the 350 m
    // limit. The last two put the tail, not the head, 7 m and 8 m past it. The order follows a
    // passing train, so the opening case starts from a closed crossing.
    for (const Case k : {Case{649.0, false}, Case{651.0, true}, Case{1000.0 + body + 7.0, true}, Case{1000.0 + body + 8.0, false}}) {
        // The train is placed directly without running the motion, so the result depends on this
        // one position.
        t.motion.distance = k.head;
        network->update_crossings();
        EXPECT_EQ(network->is_crossing_closed(c), k.closed) << "head " << k.head;
    }
}

TEST_F(TrainNetworkTest, ACrossingOnTwoRoutesOpensOnlyWhenBothAreClear) {
    set_routes({3000.0, 3000.0}, {service("TER", {{"journee", 1.0}})});
    const int c = add_crossing(1000.0, {0, 1});
    // Train a is 100 m short of the crossing, inside the closing distance; train b is 900 m short
    // and has no say yet.
    TrainVehicle& a = running(0, 900.0);
    TrainVehicle& b = running(1, 100.0);
    network->update_crossings();
    EXPECT_TRUE(network->is_crossing_closed(c));  // a alone
    // The claim passes from one train to the other between two updates: b is now 200 m short while
    // a has cleared. The crossing must not open in between.
    b.motion.distance = 800.0;
    a.motion.distance = 2000.0;  // a is well past
    network->update_crossings();
    EXPECT_TRUE(network->is_crossing_closed(c));  // b now
    b.motion.distance = 2000.0;
    network->update_crossings();
    EXPECT_FALSE(network->is_crossing_closed(c));
}

TEST_F(TrainNetworkTest, ATrainDwellingTwoHundredMetresBeforeACrossingKeepsItClosedAndTheBarriersFollow) {
    // Built by hand because set_routes makes lines without stops, and this test needs a station
    // 200 m before the crossing.
    auto line = straight_railway(3000.0, {{"Gare", 800.0}});
    line->relation = "r0";
    TrainComputation comp;
    comp.routes.push_back(line);
    RouteInfo info;
    info.end = line->length();
    info.services = {0};
    comp.route_info.push_back(info);
    comp.services.push_back(service("TER", {{"journee", 1.0}}));
    comp.traffic = TrainNetwork::make_traffic();
    comp.traffic->analyze({comp.routes.begin(), comp.routes.end()});
    network->apply(comp);
    const int c = add_crossing(1000.0, {0});
    // Makes the crossing nodes from the entries, so the entry has to be added first.
    network->_build_crossings();
    // Starts 20 m short of the station. The crossing is then 220 m ahead, already within 350 m,
    // and 200 m ahead during the stop.
    TrainVehicle& t = running(0, 780.0);
    // To the platform, then a whole dwell there (60 s) with the crossing closed.
    int closed_ticks = 0;
    int dwell_ticks = 0;
    for (int i = 0; i < 60 * 200; ++i) {
        tree->iteration(TICK);
        network->step(TICK);
        if (t.motion.state == TramMotionState::DWELLING) {
            ++dwell_ticks;
            // Counted beside the dwell ticks: the two totals are equal only if the crossing stayed
            // closed for the whole stop.
            closed_ticks += network->is_crossing_closed(c) ? 1 : 0;
        } else if (dwell_ticks > 0) {
            break;
        }
    }
    EXPECT_GT(dwell_ticks, 50 * 60);
    EXPECT_EQ(closed_ticks, dwell_ticks);
    LevelCrossing* node = network->crossing_node(c);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->closed());
}

TEST_F(TrainNetworkTest, CrossingsWithinFourMetresOfATrackGetAnEntryOnTheRoutesThatPassThem) {
    auto track_line = straight_railway(400.0);
    std::vector<TrainTrack> tracks(1);
    tracks[0].line = track_line;
    // The routes run beside the track at 0.5 m and 30 m, to show that keeping a crossing depends
    // on the tracks while its place on a route depends on that route.
    std::vector<std::shared_ptr<TramLine>> routes = {straight_railway(400.0, {}, 0.5), straight_railway(400.0, {}, 30.0)};
    std::vector<RouteInfo> info(2);
    Json data = {{"level_crossings", Json::array()}};
    for (const double across : {3.9, 4.0, -2.0}) {
        // Written as GPS, as in the data file, and converted back when read; the tolerances below
        // cover that round trip.
        const glm::dvec2 gps = TerrainManager::world_to_gps({100.0, across});
        data["level_crossings"].push_back({{"lon", gps.x}, {"lat", gps.y}, {"barrier", "full"}});
    }
    const LevelCrossings entries = TrainNetwork::level_crossings(data, routes, info, tracks, {});
    ASSERT_EQ(entries.size(), 2u);  // 3.9 m and -2 m; 4.0 m is too far
    EXPECT_NEAR(entries[0]->pos.y, 3.9, 1e-6);
    EXPECT_NEAR(entries[0]->y, TrainTracks::RAIL_TOP, 1e-6);
    EXPECT_NEAR(entries[0]->dir.x, 1.0, 1e-9);
    EXPECT_EQ(entries[0]->barrier, "full");
    EXPECT_FALSE(entries[0]->closed);
    // 3.4 m from the first route (an entry), 26.1 m from the second (none).
    ASSERT_EQ(info[0].crossings.size(), 2u);
    // The keys are positions in the kept entries, not in the file. The crossing at -2 m is third
    // in the data but gets index 1, because the one at 4.0 m was dropped.
    EXPECT_NEAR(info[0].crossings.at(0), 100.0, 1e-6);
    EXPECT_NEAR(info[0].crossings.at(1), 100.0, 1e-6);
    EXPECT_TRUE(info[1].crossings.empty());
}

// One crossing on its own, without a network or trains. Tests close and open it by hand, and tree
// frames move the arms, lamps and blockers.
class LevelCrossingTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        crossing = tree->root()->emplace_child<LevelCrossing>("LevelCrossing_0");
        // The ground height is 3.0, so the arm's pivot is expected at 3.0 + POST_HEIGHT.
        crossing->setup({10.0, 20.0}, 3.0, {0.0, -1.0});
    }
    void TearDown() override {
        tree.reset();
        LevelCrossing::clear();
        NullRendererTest::TearDown();
    }
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    LevelCrossing* crossing = nullptr;
};

TEST_F(LevelCrossingTest, ClosingRingsOnceBlocksAtTheFramesEndAndBringsTheArmsDownInAboutOnePointSixThreeSeconds) {
    EXPECT_NEAR(crossing->arm_angle(), LevelCrossing::OPEN_ANGLE * M_PI / 180.0, 1e-9);
    EXPECT_TRUE(crossing->blocker(0)->is_disabled());
    crossing->set_closed(true);
    // Closing what is already closed changes nothing: the bell has rung once, not twice. This
    // matters because the state may be set again while a train stays near.
    crossing->set_closed(true);
    EXPECT_EQ(crossing->rings(), 1);
    EXPECT_TRUE(crossing->blocker(0)->is_disabled());  // until the end of the frame
    tree->iteration(TICK);
    EXPECT_FALSE(crossing->blocker(0)->is_disabled());
    EXPECT_FALSE(crossing->blocker(1)->is_disabled());
    // Starts at one because the iteration above has already moved the arms.
    int frames = 1;
    // The limit of 600 frames, ten seconds, makes an arm that fails to come down end in a failed
    // check instead of an endless loop.
    while (crossing->arm_angle() > 0.0 && frames < 600) {
        tree->iteration(TICK);
        ++frames;
    }
    EXPECT_NEAR(frames * TICK, 1.63, 0.05);
    // Down: the arm lies level with its pivot, across the road.
    const auto* stripe = dynamic_cast<engine::Node3D*>(crossing->arm(0)->find_child("Stripe_4"));
    ASSERT_NE(stripe, nullptr);
    EXPECT_NEAR(stripe->global_position().y, 3.0 + LevelCrossing::POST_HEIGHT, 1e-4);
    EXPECT_TRUE(crossing->ringing());
}

TEST_F(LevelCrossingTest, OpeningWhileTheArmsComeDownTurnsThemBackFromWhereTheyAre) {
    crossing->set_closed(true);
    for (int i = 0; i < 30; ++i) tree->iteration(TICK);  // half a second down
    const double mid = crossing->arm_angle();
    // The arm turns at 0.9 rad/s, so after half a second it is 0.45 rad below its open angle.
    EXPECT_NEAR(mid, LevelCrossing::OPEN_ANGLE * M_PI / 180.0 - 0.9 * 0.5, 0.02);
    crossing->set_closed(false);
    tree->iteration(TICK);
    EXPECT_GT(crossing->arm_angle(), mid);
    EXPECT_FALSE(crossing->ringing());
    EXPECT_TRUE(crossing->blocker(0)->is_disabled());
    // Completes the movement at once, without running the remaining frames.
    crossing->settle();
    EXPECT_NEAR(crossing->arm_angle(), LevelCrossing::OPEN_ANGLE * M_PI / 180.0, 1e-9);
}

TEST_F(LevelCrossingTest, WhileClosedTheLampsTakeTurnsEachHalfSecondAndGoOutWhenOpened) {
    crossing->set_closed(true);
    // Lamps share one lit material, so comparing the override with it tells whether a lamp is on.
    const auto lit = [&](int i) { return crossing->lamp(i)->material_override() == LevelCrossing::material("lamp_on"); };
    // 6 ticks is 0.1 s, inside the first half second. The 30 ticks that follow bring it to 0.6 s,
    // inside the second, so neither check falls on the changeover.
    for (int i = 0; i < 6; ++i) tree->iteration(TICK);
    EXPECT_TRUE(lit(0));
    EXPECT_FALSE(lit(1));
    for (int i = 0; i < 30; ++i) tree->iteration(TICK);
    EXPECT_FALSE(lit(0));
    EXPECT_TRUE(lit(1));
    crossing->set_closed(false);
    tree->iteration(TICK);
    EXPECT_FALSE(lit(0));
    EXPECT_FALSE(lit(1));
}

// --- the probe and the announcements

TEST_F(TrainNetworkTest, APlayerOnTheTrackFortyMetresAheadIsTheBlockerAndSeventyMetresAheadIsNot) {
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}})});
    TrainVehicle& t = running(0, 500.0);
    auto* walker = tree->root()->emplace_child<PlayerStandIn>("Joueur");
    // The train's head is at x = 500 on a route along +x, so x = 540 is 40 m ahead of it.
    walker->set_position({540.0f, 0.5f, 0.0f});
    EXPECT_NEAR(network->free_distance_ahead(t), 40.0, 0.5);
    EXPECT_EQ(t.blocker().get(), walker);
    walker->set_position({570.0f, 0.5f, 0.0f});
    // Written as a negated comparison because the value for a clear track is not fixed here:
    // anything above 70.5, even infinity, passes.
    EXPECT_FALSE(network->free_distance_ahead(t) <= 70.5);
    EXPECT_EQ(t.blocker().get(), nullptr);
    // Its own rider is no obstacle.
    walker->set_position({540.0f, 0.5f, 0.0f});
    walker->ride = &t;
    // The returned distance is not needed. The call is made because it also updates the blocker
    // recorded on the train.
    network->free_distance_ahead(t);
    EXPECT_EQ(t.blocker().get(), nullptr);
}

TEST_F(TrainNetworkTest, TheGuardHonksAtACarLeftOnTheTrackTowsItOutOfSightAndTheTrainRunsOn) {
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}})});
    TrainVehicle& t = running(0, 500.0);
    auto* car = tree->root()->emplace_child<engine::Node3D>("Voiture");
    // The car is a plain node; membership of this group is what marks it as a vehicle.
    car->add_to_group("vehicles");
    car->set_position({560.0f, 0.5f, 0.0f});
    // 25 s: long enough for the train to come up behind the car, stop short of x = 560 and be held
    // for more than three seconds.
    for (int i = 0; i < 60 * 25; ++i) {
        tree->iteration(TICK);
        network->step(TICK);
    }
    EXPECT_LT(t.head_distance(), 560.0);
    EXPECT_GT(network->guard().held_time(t), 3.0);
    EXPECT_GE(network->guard().stat("honks"), 1);
    for (int i = 0; i < 60 * 60; ++i) {
        tree->iteration(TICK);
        network->step(TICK);
    }
    // The guard may tow the car or remove it, and either one frees the track, so the two counts
    // are added.
    EXPECT_GE(network->guard().stat("towed") + network->guard().stat("removed"), 1);
    EXPECT_GT(t.head_distance(), 600.0);
    // What the guard does with a long deadlock: back to the queue of its own route.
    network->guard_park(t);
    EXPECT_TRUE(t.parked());
    ASSERT_EQ(network->waiting.size(), 1u);
    EXPECT_EQ(network->waiting[0].train, &t);
    EXPECT_EQ(network->waiting[0].route, 0);
}

TEST(TrainAnnouncement, TramRefsReadInTheirNaturalOrder) {
    std::vector<std::string> refs = {"10", "3", "C1", "2", "1a"};
    TrainNetwork::sort_refs(refs);
    // Numbers compare by value, so 3 comes before 10, and "1a" sorts under 1. A reference that
    // starts with a letter goes after the numbered ones.
    EXPECT_EQ(refs, (std::vector<std::string>{"1a", "2", "3", "10", "C1"}));
}

TEST_F(TrainNetworkTest, AnArrivalIsAnnouncedWithTheTramLinesStoppingWithinThreeHundredMetres) {
    auto trams = std::make_unique<TramNetwork>();
    trams->auto_setup = false;
    auto* tram_network = tree->root()->add(std::move(trams));
    std::vector<std::shared_ptr<TramLine>> lines;
    for (const auto& [ref, z] : std::vector<std::pair<std::string, double>>{{"10", 100.0}, {"2", 250.0}, {"3", -200.0}, {"4", 400.0}}) {
        auto line = straight_railway(600.0, {{"Gare", 300.0}}, z);
        line->ref = ref;
        lines.push_back(line);
    }
    tram_network->lines = lines;
    network->stations.push_back({"Pont-Rousseau", 0.0, 0.0, {300.0, 0.0}});
    EXPECT_EQ(network->announcement("Pont-Rousseau"), "Pont-Rousseau — correspondance tram lignes 2, 3, 10");
    // No station of that name is known, so there is no place to search around and the name stands
    // alone.
    EXPECT_EQ(network->announcement("Chantenay"), "Chantenay");
    EXPECT_EQ(network->announcement(""), "");
    tram_network->lines.resize(1);
    EXPECT_EQ(network->announcement("Pont-Rousseau"), "Pont-Rousseau — correspondance tram ligne 10");

    // Arriving: the text is kept, ridden or not; with a route's terminus for an empty stop name.
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}})});
    // The computation applied by set_routes carries no stations, so the station is put in again
    // after it.
    network->stations.push_back({"Pont-Rousseau", 0.0, 0.0, {300.0, 0.0}});
    network->route_info[0].terminus = "Pont-Rousseau";
    TrainVehicle& t = running(0, 500.0);
    t.arrived_at_stop.emit("");
    EXPECT_EQ(network->last_announcement, "Pont-Rousseau — correspondance tram ligne 10");
    t.arrived_at_stop.emit("Chantenay");
    EXPECT_EQ(network->last_announcement, "Chantenay");
}

TEST_F(TrainNetworkTest, TheRiderSeesTheAnnouncementForSixSecondsAndOthersDoNot) {
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}})});
    // Built by hand, since the network's own setup is off in this fixture.
    network->_build_label(false);
    TrainAnnouncementLabel* label = network->label();
    ASSERT_NE(label, nullptr);
    TrainVehicle& ridden = running(0, 500.0);
    TrainVehicle& other = running(0, 1500.0);
    auto* walker = tree->root()->emplace_child<PlayerStandIn>("Joueur");
    // The label goes by which train the player is riding, not by which train is nearer.
    walker->ride = &ridden;
    other.arrived_at_stop.emit("Chantenay");
    EXPECT_FALSE(label->is_visible());
    EXPECT_EQ(network->last_announcement, "Chantenay");
    ridden.arrived_at_stop.emit("Pirmil");
    EXPECT_TRUE(label->is_visible());
    EXPECT_EQ(label->text(), "Pirmil");
    // One tick short of six seconds, so the label still shows. The next step adds two ticks and
    // ends at 361, past the limit without depending on rounding at exactly 360.
    for (int i = 0; i < 60 * 6 - 1; ++i) network->step(TICK);
    EXPECT_TRUE(label->is_visible());
    network->step(2 * TICK);
    EXPECT_FALSE(label->is_visible());
}

TEST_F(TrainNetworkTest, SwitchedOffTheNetworkHidesAndStillCountsItsRunningTrains) {
    set_routes({3000.0}, {service("TER", {{"journee", 1.0}})});
    running(0, 500.0);
    network->set_enabled(false);
    EXPECT_FALSE(network->is_visible());
    EXPECT_FALSE(network->enabled());
    // Hiding the network does not park its trains; they keep their places and are there when it is
    // shown again.
    EXPECT_EQ(network->active_count(), 1);
    network->set_enabled(true);
    EXPECT_TRUE(network->is_visible());
}

// --- the meshes

TEST_F(TrainNetworkTest, TheTrackIsLaidInChunksWhoseTopsFaceUpAndItsMastsInCells) {
    std::vector<TrainTrack> tracks(1);
    tracks[0].line = straight_railway(900.0);
    tracks[0].electrified = {{0.0, 900.0}};
    auto c = std::make_shared<TrainComputation>();
    // Splits the track's arrays into map cells and fills the masts, the form _build_meshes takes.
    TrainNetwork::cut_cells(*c, TrainTracks::track_arrays(tracks));
    // The renderer draws counter-clockwise fronts: every level triangle of the ballast and the
    // rails must face the sky.
    int level = 0, up = 0;
    for (size_t k : {0u, 1u}) {
        ASSERT_FALSE(c->cells[k].empty());
        for (const auto& [cell, pieces] : c->cells[k]) {
            for (const CellPiece& piece : pieces) {
                const auto& p = piece.arrays.positions;
                const auto& idx = piece.arrays.indices;
                // A piece without indices lists its corners directly, three to a triangle; with
                // indices, the triangles are read through them.
                const size_t n = idx.empty() ? p.size() : idx.size();
                for (size_t t = 0; t + 2 < n; t += 3) {
                    const auto at = [&](size_t i) { return p[idx.empty() ? i : idx[i]]; };
                    // The cross product of two edges points up when the corners run
                    // counter-clockwise seen from above, so the sign of its y gives the side that
                    // is drawn.
                    const glm::vec3 nrm = glm::cross(at(t + 1) - at(t), at(t + 2) - at(t));
                    // Skips triangles without area, whose normal cannot be computed, and those
                    // tilted more than about 8 degrees, such as the ballast's slopes.
                    if (glm::length(nrm) < 1e-6f || std::abs(glm::normalize(nrm).y) < 0.99f) continue;
                    ++level;
                    up += nrm.y > 0.0f ? 1 : 0;
                }
            }
        }
    }
    // Guards the next check, which would also hold if no level triangle had been found.
    EXPECT_GT(level, 4);
    EXPECT_EQ(up, level);
    ASSERT_FALSE(c->masts.empty());
    // The meshes are laid over several frames, so the work is started here and the ticks below let
    // it finish.
    network->start(network->_build_meshes(c));
    ticks(30);
    const auto* ballast = network->find_child("ChunksBallast");
    ASSERT_NE(ballast, nullptr);
    // 900 m touches three cells along x, and the ballast spans z = 0, so two rows of three make
    // six. The masts stand on one side and fill three.
    EXPECT_EQ(ballast->get_children().size(), 6u);  // 900 m over 400 m cells, either side of z = 0
    ASSERT_NE(network->find_child("ChunksRails"), nullptr);
    const auto* masts = network->find_child("Masts");
    ASSERT_NE(masts, nullptr);
    EXPECT_EQ(masts->get_children().size(), 3u);
    EXPECT_NE(masts->find_child("Masts_0_0"), nullptr);
}

TEST_F(TrainNetworkTest, WhileTheLoadingScreenHidesTheWorldTheTrackIsLaidInFewerFrames) {
    // 9.6 km of track: 50 chunks of ballast and rails, which take five frames once the game is
    // played and two while the loading screen hides the world.
    std::vector<TrainTrack> tracks(1);
    tracks[0].line = straight_railway(9600.0);
    // The chunks laid after the start and `frames` frames, then after the whole laying.
    const auto laid = [&](int frames, bool hidden) {
        auto c = std::make_shared<TrainComputation>();
        TrainNetwork::cut_cells(*c, TrainTracks::track_arrays(tracks));
        // Added before the laying starts, so that the first batch already sees the world as
        // hidden.
        engine::Node* screen = hidden ? tree->root()->add(std::make_unique<test_support::HidingLoadingScreen>()) : nullptr;
        const auto count = [&] {
            size_t n = 0;
            for (const char* name : {"ChunksBallast", "ChunksRails"}) {
                // The holders may not exist yet on an early count, and a missing one counts as
                // empty.
                if (const engine::Node* holder = network->find_child(name)) n += holder->get_children().size();
            }
            return n;
        };
        network->start(network->_build_meshes(c));
        ticks(frames);
        const size_t early = count();
        ticks(30);
        const std::pair<size_t, size_t> result{early, count()};
        // Removes what was laid, so that the second run does not count the first run's chunks.
        for (const char* name : {"ChunksBallast", "ChunksRails"}) {
            if (engine::Node* holder = network->find_child(name)) network->remove_child(holder).reset();
        }
        if (screen) tree->root()->remove_child(screen).reset();
        return result;
    };
    const auto [played, all] = laid(1, false);
    const auto [hidden, all_hidden] = laid(1, true);
    // If everything fitted into the first batches, the played and hidden counts would be equal and
    // the comparison would show nothing.
    ASSERT_GT(all, 2u * TrainNetwork::CHUNKS_PER_FRAME);
    EXPECT_EQ(all_hidden, all);
    EXPECT_EQ(played, 2u * TrainNetwork::CHUNKS_PER_FRAME);
    EXPECT_GT(hidden, played);
    // The larger batches may cover the whole track, so the expected count is capped at the total.
    EXPECT_EQ(hidden, std::min<size_t>(all, 2u * TrainNetwork::CHUNKS_PER_HIDDEN_FRAME));
}

// --- the file

TEST(TrainNetworkFile, ADamagedRecordIsSkippedAndTheRestStillRead) {
    // One good service, then one fault per record: a rate that is text, a name that is a number,
    // and stops that are not a list. The second station has no coordinates.
    const Json data = {
        {"services", Json::array({{{"name", "Bon"}, {"relations", {"a"}}, {"per_hour", {{"journee", 1}}}},
                                  {{"name", "Cassé"}, {"per_hour", {{"journee", "souvent"}}}},
                                  {{"name", 12}},
                                  {{"name", "Sans arrêt"}, {"stops", "non"}}})},
        {"stations", Json::array({{{"name", "Nantes"}, {"lon", -1.54}, {"lat", 47.21}}, {{"name", "Nulle part"}}})},
    };
    // The problem functions return an empty string for a usable record and a reason otherwise.
    EXPECT_EQ(TrainNetwork::service_problem(data["services"][0]), "");
    EXPECT_NE(TrainNetwork::service_problem(data["services"][1]), "");
    EXPECT_NE(TrainNetwork::service_problem(data["services"][2]), "");
    EXPECT_NE(TrainNetwork::service_problem(data["services"][3]), "");
    const std::vector<TrainService> services = TrainNetwork::read_services(data);
    // Reading drops the three bad records without giving up on the list, so a service's index here
    // is not its position in the file.
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].name, "Bon");
    EXPECT_DOUBLE_EQ(services[0].per_hour.at("journee"), 1.0);
    EXPECT_EQ(TrainNetwork::read_stations(data).size(), 1u);

    EXPECT_EQ(TrainNetwork::track_problem({{"points", {{-1.5, 47.2}, {-1.6, 47.2}}}}), "");
    EXPECT_NE(TrainNetwork::track_problem({{"points", "ici"}}), "");
    EXPECT_NE(TrainNetwork::track_problem({{"points", {{-1.5, "47.2"}}}}), "");
    // The points are valid in this record and the next, so the refusal comes from the structure's
    // text bound, then from the numeric service.
    EXPECT_NE(TrainNetwork::track_problem({{"points", {{-1.5, 47.2}}}, {"structures", {{{"from", "0"}, {"to", 1}}}}}), "");
    EXPECT_NE(TrainNetwork::track_problem({{"points", {{-1.5, 47.2}}}, {"service", 3}}), "");
}

TEST(TrainNetworkFile, AFileOfDamagedRecordsStillGivesTheRestAndNoNetworkFromNothing) {
    const Json data = {
        {"tracks", Json::array({{{"points", "nulle part"}}})},
        {"routes", Json::array({{{"relation", "a"}, {"points", {{-1.5, 47.2}, {-1.49, 47.2}}}, {"layers", 3}}})},
        {"services", Json::array({{{"name", "Bon"}, {"relations", {"a"}}, {"per_hour", {{"journee", 1}}}}})},
    };
    TrainComputation out;
    // Given the data directly, compute does not need a file on disk.
    TrainNetwork::compute(out, {}, &data);
    EXPECT_TRUE(out.tracks.empty());
    EXPECT_TRUE(out.routes.empty());
    EXPECT_EQ(out.services.size(), 1u);
    // The traffic object exists even when no route was kept.
    ASSERT_NE(out.traffic, nullptr);
}

// --- the start

class TrainNetworkStart : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The marks are shared by the whole process. A "monde posé" left by an earlier test would
        // let the network finish before its test allows it.
        StartupProfile::reset();
    }
    void TearDown() override {
        tree.reset();
        TrainSound::clear();
        StartupProfile::reset();
        DataFolderTest::TearDown();
    }
    // Frames until the network is ready (the worker polled once a frame); false after `frames`.
    bool run_until_ready(int frames) {
        for (int i = 0; i < frames && !network->ready_all(); ++i) {
            tree->iteration(TICK);
            // Simulated ticks cost almost no real time, so without a pause the frames could run
            // out before the worker thread has finished.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return network->ready_all();
    }
    // Searches for part of a message, so tests can check its meaningful start without the rest of
    // the text.
    [[nodiscard]] bool logged_line(std::string_view part) const {
        return std::any_of(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    TrainNetwork* network = nullptr;
};

TEST_F(TrainNetworkStart, AFileOfTheWrongFormIsNamedInAWarningOnceAndGivesNoTrain) {
    struct Case {
        const char* text;
        const char* warning;
    };
    // The first file is valid JSON but not an object. The second is an object whose lists have the
    // wrong type, and there the fault is reported by key.
    for (const Case c : {Case{"[1, 2]", "train_network.json illisible (pas un objet JSON)"},
                         Case{R"({"tracks": "voies", "routes": {"a": 1}})", "train_network.json : \"tracks\" n'est pas une liste, ignoré"}}) {
        // The log gathers over the test, so it is emptied for each case; the check is for exactly
        // one warning.
        logged.clear();
        write("train/train_network.json", c.text);
        TrainComputation out;
        TrainNetwork::compute(out, GpsRect{});
        EXPECT_TRUE(out.tracks.empty() && out.routes.empty()) << c.text;
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(c.warning) != std::string::npos; }), 1)
            << c.text;
    }
}

TEST_F(TrainNetworkStart, ADamagedFileSkipsItsBadRecordsAndTheNetworkStillBecomesReadyOnceTheWorldIsLaid) {
    write("train/train_network.json", R"({"tracks": [{"points": "ici"}, {"points": [[-1.5, 47.2], [-1.49, 47.2]], "structures": [{"from": "0", "to": 1}]}],
        "services": [{"name": 3}, {"name": "TER", "relations": ["a"], "per_hour": {"journee": "souvent"}}],
        "stations": [{"name": "Nantes", "lon": -1.54, "lat": 47.21}]})");
    // auto_setup keeps its default here, so joining the tree is enough to start the loading.
    network = tree->root()->emplace_child<TrainNetwork>();
    for (int i = 0; i < 30; ++i) tree->iteration(TICK);
    EXPECT_FALSE(network->ready_all());  // waiting for the world
    // This mark is what the network waits for; the 30 frames before it show that it does not
    // become ready without it.
    StartupProfile::mark("monde posé");
    ASSERT_TRUE(run_until_ready(3000));
    EXPECT_TRUE(logged_line("TrainNetwork : voie 0 illisible (\"points\" n'est pas une liste)"));
    EXPECT_TRUE(logged_line("TrainNetwork : voie 1 illisible ("));
    EXPECT_TRUE(logged_line("TrainNetwork : service 0 illisible ("));
    EXPECT_TRUE(logged_line("TrainNetwork : service 1 illisible ("));
    EXPECT_TRUE(logged_line("TrainNetwork: 0 voies, 0 trajets, 0 trains, 0 passages à niveau, 0 carrefours"));
    EXPECT_EQ(network->stations.size(), 1u);
    // A value of zero or more means the network has set its own milestone.
    EXPECT_GE(StartupProfile::mark_ms(TrainNetwork::MILESTONE), 0);
    EXPECT_NE(network->sound(), nullptr);
}

TEST_F(TrainNetworkStart, WithoutTrainsTheNetworkIsReadyAtOnceAndEmpty) {
    // The file holds a crossing, so an empty result shows that the file was left unused, not that
    // it had nothing to give.
    write("train/train_network.json", R"({"level_crossings": [{"lon": -1.5, "lat": 47.2}]})");
    // Set before the network is created, since the switch is looked at when the node enters the
    // tree.
    use_args({"--sans-trains"});
    network = tree->root()->emplace_child<TrainNetwork>();
    // Ready before the first frame and without the world's mark, so whatever waits for the network
    // is not held up.
    EXPECT_TRUE(network->ready_all());
    tree->iteration(TICK);
    EXPECT_TRUE(network->level_crossings().empty());
    EXPECT_TRUE(network->trains.empty());
    EXPECT_EQ(network->get_children().size(), 0u);
}

}  // namespace
}  // namespace game
