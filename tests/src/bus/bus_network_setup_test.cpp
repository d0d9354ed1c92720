// The bus network's start: the routes kept by length, the options that switch it off or freeze
// it, the wait for a tram network that never gets ready, and leaving the scene while the
// analysis runs on the worker.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_passengers.h"
#include "src/bus/bus_vehicle.h"
#include "src/npc/npc_keep_clear.h"
#include "src/socle/startup_profile.h"
#include "src/tram/tram_network.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

// Checks how the bus network comes up, first through its static functions, called with JSON
// records and argument lists, then live in a scene. The start tests hang a BusNetwork under a city
// node and step the tree by hand, so simulated seconds pass without waiting. Startup marks let the
// setup go on, and the collected log lines show how far it got. The analysis runs on the shared
// worker pool in real time, so tests that need its state poll for it.
class BusRoutesByLength : public GroundFixture {
protected:
    void TearDown() override {
        // The keep-clear zones are static and outlive the fixture, so they are emptied here before
        // the next test starts.
        NpcKeepClear::clear();
        GroundFixture::TearDown();
    }
    // Makes a route of two points running north from the world origin. build_routes takes GPS
    // points, so the metres are converted first; the length read back has gone through the
    // projection both ways, hence the tolerance of 0.05 m in the test.
    static Json record(double length, const char* ref) {
        const glm::dvec2 a = TerrainManager::world_to_gps({0.0, 0.0});
        const glm::dvec2 b = TerrainManager::world_to_gps({0.0, -length});
        return {{"relation", std::string("bus") + ref}, {"ref", ref}, {"name", "A → B"},
                {"points", Json::array({Json::array({a.x, a.y}), Json::array({b.x, b.y})})}};
    }
};

TEST_F(BusRoutesByLength, ARouteOf50MetresOrLessIsDroppedAndOneLongerKept) {
    const Json file = {{"routes", Json::array({record(49.9, "1"), record(50.1, "2"), record(300.0, "3")})}};
    const auto routes = BusNetwork::build_routes(file);
    ASSERT_EQ(routes.size(), 2U);
    // A dropped record leaves no gap: the second record of the file becomes route 0.
    EXPECT_EQ(routes[0]->ref, "2");
    EXPECT_NEAR(routes[0]->length(), 50.1, 0.05);
    EXPECT_EQ(routes[1]->ref, "3");
    EXPECT_TRUE(BusNetwork::build_routes(Json::object()).empty()) << "a file without routes";
}

TEST(BusNetworkArgs, BusesAreOffWithSansBusAndInCapturesWithoutBusAndFrozenInCapturesWithIt) {
    using Args = std::vector<std::string>;
    EXPECT_FALSE(BusNetwork::disabled_by_args(Args{}));
    EXPECT_TRUE(BusNetwork::disabled_by_args(Args{"--sans-bus"}));
    // The off switch wins even when --bus asks for the buses in a capture.
    EXPECT_TRUE(BusNetwork::disabled_by_args(Args{"--sans-bus", "--capture", "--bus"}));
    EXPECT_TRUE(BusNetwork::disabled_by_args(Args{"--capture"}));
    EXPECT_TRUE(BusNetwork::disabled_by_args(Args{"--capture=commerce"}));
    EXPECT_FALSE(BusNetwork::disabled_by_args(Args{"--capture=commerce", "--bus"}));
    EXPECT_FALSE(BusNetwork::disabled_by_args(Args{"--bus"}));
    // Freezing takes both options; --capture alone switches the buses off instead.
    EXPECT_TRUE(BusNetwork::frozen_by_args(Args{"--capture", "--bus"}));
    EXPECT_FALSE(BusNetwork::frozen_by_args(Args{"--bus"}));
    EXPECT_FALSE(BusNetwork::frozen_by_args(Args{"--capture"}));
}

// The network started by itself in a city node, beside a tram network when asked.
class BusNetworkStart : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        engine::World3D::install(&render, &physics);
        // A mark left by an earlier test would let the network start before this test lays its
        // world.
        StartupProfile::reset();
        BusVehicle::clear_shared();
        BusPassengers::reset();
    }
    void TearDown() override {
        // The tree goes first, while the renderer and physics world its nodes use are still
        // installed.
        tree.reset();
        StartupProfile::reset();
        NpcKeepClear::clear();
        BusVehicle::clear_shared();
        BusPassengers::reset();
        engine::World3D::install(nullptr, nullptr);
        DataFolderTest::TearDown();
    }
    // The city is already in the tree, so the network starts itself as it is added. The tram
    // network is added before it, to be there when the buses look for one. The city owns both.
    BusNetwork& start(bool with_trams) {
        city = tree->root()->emplace_child<engine::Node3D>("Nantes");
        if (with_trams) {
            auto t = std::make_unique<TramNetwork>();
            t->auto_setup = false;  // never ready
            city->add(std::move(t));
        }
        return *city->emplace_child<BusNetwork>();
    }
    void frames(double seconds, double step = 0.1) {
        // The margin absorbs rounding: ten steps of 0.1 add up to just under 1.0, and without it
        // frames(1.0) would run an eleventh.
        for (double t = 0.0; t < seconds - 1e-9; t += step) tree->iteration(step);
    }
    [[nodiscard]] bool warned(std::string_view text) const {
        return std::ranges::any_of(logged, [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    engine::Node3D* city = nullptr;
};

TEST_F(BusNetworkStart, ATramNetworkNeverReadyIsWaitedFor60SecondsThenTheBusesGoOnWithoutIt) {
    BusNetwork& buses = start(true);
    frames(2.0);
    EXPECT_FALSE(buses.ready_all()) << "nothing before the world is laid";
    StartupProfile::mark("monde posé");
    // 58 s after the mark the wait still holds; the 3 s that follow make 61 and end it. The two
    // checks bracket the limit without resting on one exact step.
    frames(58.0);
    EXPECT_FALSE(buses.ready_all());
    EXPECT_FALSE(warned("réseau de tram"));
    frames(3.0);
    EXPECT_TRUE(warned("BusNetwork : réseau de tram pas prêt après 60 s, analyse sans les trams"));
    // The analysis (of nothing) on the worker takes a moment of real time.
    for (int i = 0; i < 5000 && !buses.ready_all(); ++i) {
        // The sleep gives the worker real time, and the iteration lets the network take the result
        // on this thread. The loop is bounded, so an analysis that never ends fails the test
        // instead of hanging it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tree->iteration(0.1);
    }
    EXPECT_TRUE(buses.ready_all());
    EXPECT_TRUE(warned("BusNetwork : réseau de tram pas prêt après 60 s, analyse sans les trams"));
    // The tram network is still in the city, but having given up on it the buses do not use its
    // trams.
    EXPECT_TRUE(buses.trams().empty());
    EXPECT_TRUE(warned("bus/bus_lines.json illisible")) << "this data folder has no bus line file";
    EXPECT_GE(StartupProfile::mark_ms(BusNetwork::MILESTONE), 0);
}

TEST_F(BusNetworkStart, SansBusIsReadyAtOnceWithNothingBuilt) {
    // The options have to be set before start(), because the network reads them as it enters the
    // tree; it is ready before a single iteration.
    use_args({"--sans-bus"});
    BusNetwork& buses = start(false);
    EXPECT_TRUE(buses.ready_all());
    EXPECT_TRUE(buses.is_in_group(CaptureViewpointListener::GROUP));
    // The mark that sets a live network going is given too, to show that nothing follows from it
    // here.
    StartupProfile::mark("monde posé");
    frames(1.0);
    EXPECT_TRUE(buses.routes.empty());
    EXPECT_TRUE(buses.buses.empty());
    EXPECT_FALSE(warned("illisible")) << "the file is not even read";
}

// The demo city's bus routes, analysed without the tile cache on the worker.
class BusNetworkDemoStart : public BusNetworkStart {
protected:
    void SetUp() override {
        BusNetworkStart::SetUp();
        // Set after the base SetUp, so that the demo data replaces the folder prepared there; the
        // folders are then reset to follow the new option.
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR, "--no-tile-cache"}));
        engine::os::Folders::reset();
    }
};

TEST_F(BusNetworkDemoStart, LeavingTheSceneDuringTheAnalysisWaitsForItBeforeAnythingIsFreed) {
    // Every worker is held busy first, so that the analysis is still queued when it is looked
    // for, however fast the machine; they are let go just before the node leaves.
    auto& pool = engine::jobs::WorkerPool::shared();
    std::atomic<bool> hold{true};
    std::vector<engine::jobs::TaskHandle> holders;
    // A failed ASSERT returns early, so a destructor does the release. Declared after hold and
    // holders, it is destroyed before them, and it waits for the tasks that still read hold by
    // reference.
    struct LetGo {
        std::atomic<bool>& hold;
        std::vector<engine::jobs::TaskHandle>& holders;
        ~LetGo() {
            hold = false;
            for (auto& h : holders) h.wait();
        }
    } let_go{hold, holders};
    for (int i = 0; i < pool.thread_count(); ++i) {
        holders.push_back(pool.submit("test : travailleur occupé", [&hold] {
            while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }, 100));
    }
    BusNetwork& buses = start(false);
    StartupProfile::mark("monde posé");
    bool caught = false;
    // At most 600 frames, or 10 simulated seconds. With the workers held, the analysis cannot
    // finish between two looks.
    for (int i = 0; i < 600 && !caught; ++i) {
        tree->iteration(1.0 / 60.0);
        caught = buses.analysing();
    }
    // The workers must be free before the removal: leaving the tree waits for the analysis, which
    // could never run while they are held.
    hold = false;
    ASSERT_TRUE(caught) << "the analysis of the demo routes runs on the worker";
    // remove_child hands the node over, so it stays alive outside the tree and its state can still
    // be read.
    std::unique_ptr<engine::Node> gone = city->remove_child(&buses);
    const auto* left = static_cast<const BusNetwork*>(gone.get());
    EXPECT_FALSE(left->analysing()) << "the worker's task is over once the node has left";
    EXPECT_TRUE(left->routes.empty()) << "its results were never taken";
    gone.reset();  // the routes the worker held are freed here, on this thread
}

}  // namespace
}  // namespace game
