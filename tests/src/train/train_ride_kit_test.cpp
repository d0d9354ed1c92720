// What the train ride scenarios share: the tram lines read from an arrival announcement, the
// window views left untaken, where a seated passenger's camera may stand, and the railway given
// back as it was whichever way a scenario ends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/terrain_manager.h"
#include "src/train/scenarios/train_ride_kit.h"
#include "src/train/train_network.h"
#include "src/train/train_sound.h"
#include "src/train/train_vehicle.h"
#include "src/train/level_crossing.h"
#include "tests/src/train/train_test_lines.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

TEST(TrainRideAnnouncement, TheConnectionIsReadAsWholeRefsWhereverTheLineStandsInTheList) {
    constexpr std::string_view station = "Rezé - Pont-Rousseau";
    struct Case {
        const char* text;
        bool names_2;
    };
    const Case cases[] = {
        {"Rezé - Pont-Rousseau — correspondance tram lignes 2, 3", true},
        {"Rezé - Pont-Rousseau — correspondance tram ligne 2", true},
        {"Rezé - Pont-Rousseau — correspondance tram lignes 10, 2", true},
        {"Rezé - Pont-Rousseau — correspondance tram ligne 20", false},
        {"Rezé - Pont-Rousseau — correspondance tram lignes 12, 20", false},
        {"Rezé - Pont-Rousseau", false},
        {"Nantes — correspondance tram ligne 2", false},  // another station
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(announces_connection(c.text, station, "2"), c.names_2) << c.text;
    // The refs come back as text, in the order in which the announcement gives them.
    EXPECT_EQ(announced_tram_lines("Rezé - Pont-Rousseau — correspondance tram lignes 2, 3, 10"),
              (std::vector<std::string>{"2", "3", "10"}));
}

TEST(TrainRideViews, AViewTheCarNeverPassesWithinReachIsListedAmongTheMissed) {
    WindowViews views({{"3_viaduc_mangin", -1.547, 47.202}, {"4_loire_pirmil", -1.5464, 47.1985}});
    const glm::dvec2 viaduct = TerrainManager::gps_to_world(-1.547, 47.202);
    // The car runs 30 m beside the viaduct's point, then stops 60 m short of the Loire's.
    const glm::dvec2 loire = TerrainManager::gps_to_world(-1.5464, 47.1985);
    std::vector<std::string> taken;
    // With a reach of 40 m, the first two positions lie 30 m and about 30.4 m from the viaduct, so
    // both would qualify; the third, at 60 m, takes nothing.
    for (const glm::dvec2 car : {viaduct + glm::dvec2(30.0, 0.0), viaduct + glm::dvec2(30.0, 5.0), loire + glm::dvec2(0.0, 60.0)}) {
        // passed() hands out a view and strikes it from the list in the same call, so its result
        // has to be used at once: a later call will not return that view again.
        for (const WindowView& v : views.passed(car, 40.0)) taken.push_back(v.name);
    }
    EXPECT_EQ(taken, std::vector<std::string>{"3_viaduc_mangin"});  // once, though passed twice
    EXPECT_FALSE(views.empty());
    EXPECT_EQ(views.missed(), "[[\"4_loire_pirmil\", -1.5464, 47.1985]]");
    // 39 m is just within reach, so this takes the last view and leaves the list empty.
    EXPECT_EQ(views.passed(loire + glm::dvec2(0.0, 39.0), 40.0).size(), 1u);
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(views.missed(), "[]");
}

TEST(TrainRideSeat, AnAgcsSeatedEyeMayTakeABoxOfItsCarAndNoMore) {
    // The gaps expected below fit three limits: 1.225 m to either side (half of 2.95, less 0.25),
    // 2.1 m up (0.6 + 1.2 + 0.3) and 8 m along (half of 18, less 1).
    const SeatBox agc{2.95f, 0.6f, 1.2f, 18.0f};
    struct Case {
        glm::vec3 local;
        double gap;
        bool along;
    };
    // The gap is the largest of the overshoots, negative while the eye is inside. For x = 1.0 the
    // side gives 1.0 - 1.225 = -0.225, which outweighs the -0.3 of the height. At z = 8.5 the
    // length gives 0.5, and without it the height's -0.3 is left.
    const Case cases[] = {
        {{0.0f, 1.8f, 0.0f}, -0.3, true},      // the seated eye, in the middle
        {{1.0f, 1.8f, 0.0f}, -0.225, true},    // at the window
        {{1.3f, 1.8f, 0.0f}, 0.075, true},     // through the wall
        {{0.0f, 2.2f, 0.0f}, 0.1, true},       // standing up
        {{0.0f, 1.8f, 8.5f}, 0.5, true},       // in the vestibule
        {{0.0f, 1.8f, 8.5f}, -0.3, false},     // the same, length not asked
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(wall_gap(c.local, agc, c.along), c.gap, 1e-5) << c.local.x << " " << c.local.y << " " << c.local.z;
    }
}

class RailwayHoldTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        auto n = std::make_unique<TrainNetwork>();
        // Set before the node joins the tree, because the railway comes from the hand-made
        // computation applied below.
        n->auto_setup = false;
        network = tree->root()->add(std::move(n));
        TrainComputation c;
        c.routes.push_back(straight_railway(3000.0));
        RouteInfo info;
        info.end = 3000.0;
        // An index into c.services, where the one service pushed below is number 0.
        info.services = {0};
        c.route_info.push_back(info);
        TrainService s;
        s.name = "TER";
        s.ref = "TER 10";
        s.train = "agc";
        s.per_hour = {{"journee", 2.0}};
        c.services.push_back(s);
        c.traffic = TrainNetwork::make_traffic();
        c.traffic->analyze({c.routes.begin(), c.routes.end()});
        network->apply(c);
        // Written after apply(), so that the two departures have known and different times to be
        // given back.
        network->departures = {{0, 0, "a", 120.0}, {0, 0, "b", 900.0}};
    }
    void TearDown() override {
        // The tree goes first: its nodes are destroyed before the shared vehicle, sound and
        // crossing resources are cleared, and the renderer fixture is taken down last.
        tree.reset();
        TramVehicle::clear_shared();
        TrainVehicle::clear_materials();
        TrainSound::clear();
        LevelCrossing::clear();
        NullRendererTest::TearDown();
    }
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    // Owned by the tree; it dangles once the tree is reset or the node is freed.
    TrainNetwork* network = nullptr;
};

TEST_F(RailwayHoldTest, EveryWayOutGivesBackTheDeparturesAndTheVehiclesItHid) {
    TrainVehicle* running = network->_new_train("agc", 0);
    network->_start(*running, 0, 1000.0);
    auto* car = tree->root()->add(std::make_unique<engine::Node3D>());
    car->add_to_group("vehicles");
    // Already invisible before the hold begins, so it must neither be counted nor be shown at the
    // end.
    auto* hidden_before = tree->root()->add(std::make_unique<engine::Node3D>());
    hidden_before->add_to_group("vehicles");
    hidden_before->set_visible(false);
    network->waiting.push_back({running, 0});
    {
        // The inner scope matters: the hold gives everything back in its destructor, at the
        // closing brace.
        RailwayHold hold(*tree, *network, 3600.0, true);
        EXPECT_TRUE(running->parked());
        EXPECT_TRUE(network->waiting.empty());
        EXPECT_DOUBLE_EQ(network->departures[0].next, 3600.0);
        EXPECT_DOUBLE_EQ(network->departures[1].next, 3600.0);
        EXPECT_FALSE(car->is_visible());
        EXPECT_EQ(hold.hidden_count(), 1);
        // A second postponement must not replace the times remembered at construction: what
        // returns is 120 and 900, not 3600.
        hold.put_off(1e9);
        EXPECT_DOUBLE_EQ(network->departures[1].next, 1e9);
    }
    EXPECT_DOUBLE_EQ(network->departures[0].next, 120.0);
    EXPECT_DOUBLE_EQ(network->departures[1].next, 900.0);
    EXPECT_TRUE(car->is_visible());
    EXPECT_FALSE(hidden_before->is_visible());  // it was not the hold's to show

    // The departures come due again: the network dispatches a train.
    network->departures[0].next = 0.1;
    // Only the first departure is due within this step; the second still has 900 s to go, hence a
    // single waiting train.
    network->_dispatch(TrainNetwork::SLOW_STEP);
    EXPECT_EQ(network->waiting.size(), 1u);
}

TEST_F(RailwayHoldTest, AHoldOutlivedByItsNetworkStillShowsWhatItHid) {
    auto* car = tree->root()->add(std::make_unique<engine::Node3D>());
    car->add_to_group("vehicles");
    // Kept on the heap so that the test can end the hold after the network is gone.
    auto hold = std::make_unique<RailwayHold>(*tree, *network, 3600.0, true);
    network->queue_free();
    // queue_free() only marks the node; this frame carries out the deletion.
    tree->iteration(1.0 / 60.0);
    // The destructor now has no departures to restore, yet the car hangs from the root, not from
    // the network, and must still be shown. This has to happen before TearDown resets the tree the
    // hold refers to.
    hold.reset();
    EXPECT_TRUE(car->is_visible());
}

}  // namespace
}  // namespace game
