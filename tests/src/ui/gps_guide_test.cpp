#include "src/ui/gps_guide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/ui/minimap.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_places.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

class DrivingPlayer : public PlayerStandIn {
public:
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return driving ? car : nullptr; }
    engine::Node3D* car = nullptr;
};

// The guide with a router whose answers the test gives by hand, on a clock the test sets.
class GuideOnFakeRouter : public GpsGuide {
public:
    struct Request {
        glm::vec2 from;
        glm::vec2 to;
        RideRouter::RouteDone done;
    };
    std::vector<Request> requests;
    int refused = 0;  // requests made while no router could be had
    bool router_ready = true;
    double clock = 100.0;

protected:
    bool ask_road_route(glm::vec2 from, glm::vec2 to, RideRouter::RouteDone done) override {
        if (!router_ready) {
            ++refused;
            return false;
        }
        requests.push_back({from, to, std::move(done)});
        return true;
    }
    [[nodiscard]] double now_s() const override { return clock; }
};

// A road route due east along z = 0, from x = 0 to x = 400.
std::vector<glm::vec2> east_road() { return {{0.0f, 0.0f}, {200.0f, 0.0f}, {400.0f, 0.0f}}; }

class GpsGuideTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        engine::render::RenderServerSettings settings;
        settings.backend = engine::render::BackendChoice::null;
        server_ = std::make_unique<engine::render::RenderServer>(settings);
        engine::World3D::install(server_.get(), nullptr);
        tree_ = std::make_unique<engine::SceneTree>();
        main_ = tree_->root()->emplace_child<engine::Node>("Main");
        minimap = main_->emplace_child<Minimap>();
        app = main_->emplace_child<PhoneApp>();
        car = main_->emplace_child<engine::Node3D>("Voiture");
        player = main_->emplace_child<DrivingPlayer>();
        player->car = car;
        guide = main_->emplace_child<GuideOnFakeRouter>();
        guide->arrived.connect([this](const GpsDestination& d) { reached.push_back(d.id); });
        guide->changed.connect([this] { ++changes; });
    }
    void TearDown() override {
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::run_main_thread_queue();
        tree_.reset();
        engine::World3D::install(nullptr, nullptr);
        DataFolderTest::TearDown();
    }

    void stand(glm::dvec2 xz) { player->set_global_position({static_cast<float>(xz.x), 0.0f, static_cast<float>(xz.y)}); }
    void drive(glm::dvec2 xz) {
        player->driving = true;
        car->set_global_position({static_cast<float>(xz.x), 0.0f, static_cast<float>(xz.y)});
    }
    // `seconds` of game time in frames of 1/8 s (exact in binary), the fake clock along.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 8.0 + 0.5); ++i) {
            guide->clock += 0.125;
            tree_->iteration(0.125);
        }
    }
    [[nodiscard]] bool has_pin() const { return minimap->get_markers().contains(GpsGuide::MARKER); }

    static GpsDestination shop() { return {"grenier", "Le Grenier", "Entrée sud", {400.0, 0.0}}; }

    std::unique_ptr<engine::render::RenderServer> server_;
    std::unique_ptr<engine::SceneTree> tree_;
    engine::Node* main_ = nullptr;
    Minimap* minimap = nullptr;
    PhoneApp* app = nullptr;
    engine::Node3D* car = nullptr;
    DrivingPlayer* player = nullptr;
    GuideOnFakeRouter* guide = nullptr;
    std::vector<std::string> reached;
    int changes = 0;
};

TEST_F(GpsGuideTest, OnFootTheLineFollowsThePlayerAndArrivalClearsItStrictlyWithin25m) {
    stand({0.0, 0.0});
    guide->set_destination(shop());
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(has_pin());
    const MinimapMarker& pin = minimap->get_markers().at(GpsGuide::MARKER);
    EXPECT_EQ(pin.kind, GpsGuide::MARKER);
    EXPECT_EQ(pin.world_xz, glm::dvec2(400.0, 0.0));
    EXPECT_EQ(pin.data.value("label", ""), "Le Grenier");
    EXPECT_EQ(minimap->get_route(), (std::vector<glm::dvec2>{{0.0, 0.0}, {400.0, 0.0}}));
    EXPECT_TRUE(guide->requests.empty());  // on foot, no road route

    // The line follows at the next step, not before.
    stand({100.0, 0.0});
    run(0.375);
    EXPECT_EQ(minimap->get_route().front(), glm::dvec2(0.0, 0.0));
    run(0.125);
    EXPECT_EQ(minimap->get_route().front(), glm::dvec2(100.0, 0.0));

    // Someone clears the markers: the pin is back at the next step.
    minimap->clear_markers();
    run(0.5);
    EXPECT_TRUE(has_pin());

    // Paused, nothing steps.
    stand({200.0, 0.0});
    tree_->set_pause(true);
    run(2.0);
    EXPECT_EQ(minimap->get_route().front(), glm::dvec2(100.0, 0.0));
    tree_->set_pause(false);

    stand({375.0, 0.0});  // 25 m: not yet
    run(0.5);
    EXPECT_TRUE(guide->active());
    EXPECT_TRUE(reached.empty());
    stand({376.0, 0.0});  // 24 m
    run(0.5);
    EXPECT_FALSE(guide->active());
    EXPECT_FALSE(has_pin());
    EXPECT_TRUE(minimap->get_route().empty());
    EXPECT_EQ(reached, std::vector<std::string>{"grenier"});
    EXPECT_EQ(app->notice(), "Arrivé : Le Grenier");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(guide->destination().empty());
}

TEST_F(GpsGuideTest, AnAnswerAfterStopOrANewDestinationOrAnEmptyOneIsIgnored) {
    drive({0.0, 50.0});
    guide->set_destination(shop());
    ASSERT_EQ(guide->requests.size(), 1u);
    EXPECT_EQ(guide->requests[0].from, glm::vec2(0.0f, 50.0f));
    EXPECT_EQ(guide->requests[0].to, glm::vec2(400.0f, 0.0f));
    // The straight line while the road route is on its way.
    EXPECT_EQ(minimap->get_route().size(), 2u);

    guide->stop();
    guide->requests[0].done(east_road());
    EXPECT_TRUE(guide->road_route().empty());
    EXPECT_TRUE(minimap->get_route().empty());
    EXPECT_FALSE(has_pin());
    guide->stop();  // idle: nothing
    EXPECT_EQ(changes, 2);

    // An answer for the former destination, after a new one, is dropped; the current one is taken.
    guide->set_destination(shop());
    guide->set_destination(shop());
    ASSERT_EQ(guide->requests.size(), 3u);
    guide->requests[1].done(east_road());
    EXPECT_TRUE(guide->road_route().empty());
    guide->requests[2].done(east_road());
    EXPECT_EQ(guide->road_route(), east_road());
    run(0.5);
    EXPECT_EQ(minimap->get_route().size(), 3u);

    // Strayed far off, a new request whose empty answer leaves the former road route.
    drive({0.0, 300.0});
    run(6.0);
    ASSERT_EQ(guide->requests.size(), 4u);
    guide->requests[3].done({});
    EXPECT_EQ(guide->road_route(), east_road());
}

TEST_F(GpsGuideTest, StrayingPast40mAsksAtMostEvery6sAndWithin40mNever) {
    struct Case {
        double off_m;
        size_t first_step;  // requests at the first step off the road
        size_t within_6s;   // by 5.5 s after it
        size_t after_6s;    // by 7 s after it
    };
    const std::vector<Case> cases = {{39.0, 0, 0, 0}, {41.0, 1, 1, 2}};
    for (const Case& c : cases) {
        drive({100.0, 0.0});
        guide->requests.clear();
        guide->set_destination(shop());
        ASSERT_EQ(guide->requests.size(), 1u);
        guide->requests[0].done(east_road());
        guide->requests.clear();
        // On the road for longer than the spacing: nothing is asked.
        run(7.0);
        EXPECT_TRUE(guide->requests.empty()) << c.off_m;
        drive({100.0, c.off_m});
        run(0.5);
        EXPECT_EQ(guide->requests.size(), c.first_step) << c.off_m;
        run(5.0);
        EXPECT_EQ(guide->requests.size(), c.within_6s) << c.off_m;
        run(1.5);
        EXPECT_EQ(guide->requests.size(), c.after_6s) << c.off_m;
        // Off the road, the road route still shows until a new one comes.
        EXPECT_EQ(minimap->get_route().size(), 3u) << c.off_m;
        guide->stop();
    }
}

TEST_F(GpsGuideTest, TheRoadRouteOutlastsLeavingTheCarAndWithoutRouterTheLineShowsAndIsAskedEvery6s) {
    drive({100.0, 0.0});
    guide->set_destination(shop());
    guide->requests[0].done(east_road());
    run(0.5);
    EXPECT_EQ(minimap->get_route().size(), 3u);

    // On foot, the straight line; back at the wheel 30 m from the road route, no new request.
    player->driving = false;
    stand({120.0, 0.0});
    run(0.5);
    EXPECT_EQ(minimap->get_route(), (std::vector<glm::dvec2>{{120.0, 0.0}, {400.0, 0.0}}));
    drive({150.0, 30.0});
    run(7.0);
    EXPECT_EQ(guide->requests.size(), 1u);
    EXPECT_EQ(minimap->get_route().size(), 3u);
    guide->stop();

    // No road graph yet: the straight line while driving, and a try every 6 s of real time.
    guide->router_ready = false;
    guide->set_destination(shop());
    EXPECT_EQ(guide->refused, 1);
    EXPECT_EQ(minimap->get_route(), (std::vector<glm::dvec2>{{150.0, 30.0}, {400.0, 0.0}}));
    run(5.5);
    EXPECT_EQ(guide->refused, 1);
    run(1.0);
    EXPECT_EQ(guide->refused, 2);
}

TEST_F(GpsGuideTest, AnotherOwnersRouteIsLeftOnTheMinimap) {
    const std::vector<glm::dvec2> ride{{0.0, 0.0}, {0.0, -300.0}, {50.0, -300.0}};
    minimap->set_route(ride);
    stand({0.0, 0.0});
    guide->set_destination(shop());
    EXPECT_TRUE(has_pin());
    EXPECT_EQ(minimap->get_route(), ride);
    run(1.0);
    EXPECT_EQ(minimap->get_route(), ride);

    // Once the ride clears it, the guide's line comes at the next step.
    minimap->clear_route();
    run(0.5);
    EXPECT_EQ(minimap->get_route().size(), 2u);

    // A mission replaces it: stopping leaves the mission's route.
    minimap->set_route(ride);
    guide->stop();
    EXPECT_EQ(minimap->get_route(), ride);
    EXPECT_FALSE(has_pin());
}

TEST_F(GpsGuideTest, PlacesAppMakesItsGuideAsChildAndNoPlayerShowsOnlyThePin) {
    auto* places = main_->emplace_child<PhonePlaces>();
    auto* made = dynamic_cast<GpsGuide*>(places->find_child(GpsGuide::NODE_NAME));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(places->guide, made);
    EXPECT_TRUE(made->is_in_group(GpsGuide::GROUP));

    player->queue_free();
    tree_->iteration(0.1);
    EXPECT_FALSE(std::isfinite(made->player_xz().x));
    made->set_destination(shop());
    EXPECT_TRUE(made->active());
    EXPECT_TRUE(has_pin());
    EXPECT_TRUE(minimap->get_route().empty());
    made->stop();
}

}  // namespace
}  // namespace game
