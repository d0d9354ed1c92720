/*
 * Checks what GameMissionWorld shows the player: the beacon, the minimap markers, the route,
 * markers on the ground and the zone trigger, along with its road queries. show_target sets the
 * beacon, the markers and the route together, and update_route then redraws the route as the
 * player moves. Without a router a route is a straight line drawn at once. With one, it is worked
 * out on the shared worker pool and comes back through the main-thread queue, so a test must
 * settle the routes before it reads them.
 */
#include "src/missions/jeu/game_mission_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/rides/ride_beacon.h"
#include "src/rides/ride_router.h"
#include "src/systems/surface_height.h"
#include "tests/src/missions/jeu/jeu_fakes.h"
#include "tests/support/ridable_stand_in.h"
#include "tests/src/traffic/road_fixture.h"

namespace game::missions {
namespace {

using testing::FakeMinimap;
using testing::FakePlayer;

// The road fixture with a host, a fake minimap and a fake player in one tree. The tree owns the
// nodes, and the pointers only borrow them.
class GameMissionWorldTest : public RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        // The queue is shared by the whole process: an answer left by an earlier test would
        // otherwise run in this one.
        engine::jobs::MainThreadQueue::shared().clear();
        host = tree.root()->add(std::make_unique<engine::Node>("Missions"));
        minimap = tree.root()->add(std::make_unique<FakeMinimap>());
        player = tree.root()->add(std::make_unique<FakePlayer>());
        world = std::make_unique<GameMissionWorld>(host);
        // The world reads its time from now_ms, so the 3 s rule can be tested to the millisecond
        // without waiting.
        world->set_clock([this] { return now_ms; });
    }
    void TearDown() override {
        // The order matters: a job still running may post its answer, so the workers finish first,
        // then the queue is emptied, and only then does the world go. Cleared the other way round,
        // the queue could receive an answer afterwards.
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::MainThreadQueue::shared().clear();
        world.reset();
        RoadTest::TearDown();
    }
    // A test that does not call this has no router, which is the state before the road graph is
    // loaded.
    void use_town_roads() {
        graph = build(Town().file);
        world->set_router(RideRouter::create(graph));
    }
    // The workers must be done before the queue is run, or an answer posted late would be missed.
    void settle_routes() {
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::run_main_thread_queue();
    }
    // A guide with both the ground point and the 3D one, at height 0. The mode is "route" for the
    // roads or "pied" for on foot, and "cibles" holds the points to mark.
    static Json guide(glm::dvec2 xz, const char* mode, Json targets = Json::array()) {
        return Json{{"xz", {xz.x, xz.y}}, {"position", {xz.x, 0.0, xz.y}}, {"mode", mode}, {"label", "Ici"},
                    {"cibles", std::move(targets)}};
    }

    engine::SceneTree tree;
    engine::Node* host = nullptr;
    FakeMinimap* minimap = nullptr;
    FakePlayer* player = nullptr;
    std::unique_ptr<GameMissionWorld> world;
    int64_t now_ms = 0;
};

TEST_F(GameMissionWorldTest, WithoutAHostPlacesMoneyAndRulesAnswerAndTheCityGivesNeutralValues) {
    GameMissionWorld alone(nullptr);
    EXPECT_EQ(alone.beacon(), nullptr);
    EXPECT_EQ(alone.money(), 0);
    EXPECT_FALSE(alone.spend(10));
    // An hour of -1 means that there is no clock to read, as 0 would be midnight.
    EXPECT_DOUBLE_EQ(alone.hour(), -1.0);
    EXPECT_DOUBLE_EQ(alone.game_hours(), -1.0);
    EXPECT_EQ(alone.weather(), "");
    // An unknown player position is not finite, so a caller has to test for that before measuring
    // a distance from it.
    EXPECT_FALSE(std::isfinite(alone.player_xz().x));
    EXPECT_EQ(alone.show_marker("place", Json::object()), 0);
    EXPECT_FALSE(alone.find_vehicle("Mission_voiture"));
    // A "gps:" place is worked out from its own text and needs no city, while the "voi:" one is
    // not known here.
    EXPECT_FALSE(alone.place("gps:-1.55,47.21").empty());
    EXPECT_TRUE(alone.place_known("gps:-1.55,47.21"));
    EXPECT_FALSE(alone.place_known("voi:rue"));
    EXPECT_EQ(alone.profile_rank("enfant"), 0);
    EXPECT_EQ(alone.profile_rank("autre"), -1);
    EXPECT_TRUE(alone.content_allowed_for("inconnu", Json::array({"violence"})));
    EXPECT_TRUE(alone.snap_to_road({0.0, 0.0}).empty());
    EXPECT_DOUBLE_EQ(alone.speed_limit_at({0.0, 0.0}), 0.0);
    // Services the city does not have yet: police, fights, health and the home answer neutrally.
    EXPECT_EQ(alone.witnesses({0.0, 0.0}, 50.0), 0);
    EXPECT_EQ(alone.crashes(), 0);
    // Full health and a fight already won are the neutral answers, so a rule on either does not
    // fail for want of the service.
    EXPECT_DOUBLE_EQ(alone.player_health(), 1.0);
    EXPECT_FALSE(alone.make_hostile({}));
    EXPECT_TRUE(alone.fight_won({}));
    EXPECT_TRUE(alone.home_place("porte").empty());
    EXPECT_EQ(alone.home_count("chez_moi"), 0);
}

TEST_F(GameMissionWorldTest, BeforeTheRoadGraphARouteTargetIsAStraightLineRedrawnWhenThePlayerStraysAtMostEvery3s) {
    ASSERT_NE(world->beacon(), nullptr);
    EXPECT_EQ(world->beacon()->name(), "Beacon");
    world->show_target(guide({100.0, 0.0}, "route"));
    EXPECT_FALSE(world->route_pending());
    // The line has two points, the player's position and the target.
    ASSERT_EQ(world->route().size(), 2U);
    EXPECT_EQ(world->route()[1], glm::dvec2(100.0, 0.0));
    EXPECT_EQ(minimap->route.size(), 2U);
    EXPECT_TRUE(world->beacon()->active());
    EXPECT_NEAR(world->beacon()->position().x, 100.0F, 1e-4F);
    ASSERT_TRUE(minimap->markers.count("mission_target"));
    EXPECT_EQ(minimap->markers["mission_target"].kind, "ride_dropoff");

    player->at = {0.0, 0.0, 50.0};  // 50 m off the line, too soon
    // The line runs along z = 0, so the player is 50 m off it, beyond the 30 m allowed. At 2999 ms
    // it is still too early; at 3000 the line starts again from (0, 50).
    now_ms = 2999;
    world->update_route(world->player_xz());
    EXPECT_EQ(world->route()[0], glm::dvec2(0.0, 0.0));
    now_ms = 3000;
    world->update_route(world->player_xz());
    EXPECT_EQ(world->route()[0], glm::dvec2(0.0, 50.0));
    player->at = {0.0, 0.0, 20.0};  // back within 30 m of the new line
    // Seven seconds have passed, but (0, 20) is only about 27 m from the line between (0, 50) and
    // (100, 0), so it is not redrawn.
    now_ms = 10000;
    world->update_route(world->player_xz());
    EXPECT_EQ(world->route()[0], glm::dvec2(0.0, 50.0));
    EXPECT_NEAR(world->remaining_m({0.0, 50.0}), std::hypot(100.0, 50.0), 1e-6);

    // On foot, the line follows the player at every update.
    world->show_target(guide({100.0, 0.0}, "pied"));
    // Neither the 3 s nor the 30 m applies on foot: the clock has not moved since the target was
    // shown.
    world->update_route({5.0, 5.0});
    EXPECT_EQ(world->route()[0], glm::dvec2(5.0, 5.0));
}

TEST_F(GameMissionWorldTest, ARouteAnswerForAnOlderTargetIsDroppedAndTheCurrentOneDrawn) {
    use_town_roads();
    player->at = {-90.0, 0.0, 2.0};
    world->show_target(guide({2.0, 90.0}, "route"));
    EXPECT_TRUE(world->route_pending());
    EXPECT_TRUE(world->route().empty());  // nothing drawn until the answer
    // While the answer is awaited, the distance left is the straight one: 92 m by 88 m, about 127
    // m.
    EXPECT_NEAR(world->remaining_m({-90.0, 2.0}), std::hypot(92.0, 88.0), 1e-6);
    // The target changes while the first answer is still on its way.
    world->show_target(guide({100.0, 5.0}, "pied"));
    settle_routes();
    EXPECT_TRUE(world->route().empty());
    // The old answer has come back by now but never reached the minimap. The target on foot has no
    // line either, since update_route was not called.
    EXPECT_EQ(minimap->routes_set, 0);

    world->show_target(guide({2.0, 90.0}, "route"));
    settle_routes();
    EXPECT_FALSE(world->route_pending());
    // A straight line would have two points, so three or more show that the roads were followed.
    ASSERT_GE(world->route().size(), 3U);  // along the roads, through the crossing
    EXPECT_EQ(minimap->route.size(), world->route().size());
}

TEST_F(GameMissionWorldTest, AnEmptyGuideHidesTheBeaconAndDropsEveryTargetMarkerAndTheRoute) {
    // The guide's own point is also the first of these three, and it is marked once: with the
    // giver that makes 4 markers, not 5.
    const Json targets = {Json{{"xz", {10.0, 0.0}}}, Json{{"xz", {20.0, 0.0}}}, Json{{"xz", {30.0, 0.0}}}};
    world->show_target(guide({10.0, 0.0}, "pied", targets));
    world->update_route({0.0, 0.0});
    // Added straight to the minimap, as a marker that does not belong to the target.
    minimap->add_marker("giver_M01", {1.0, 1.0}, "mission_giver", Json::object());
    EXPECT_EQ(minimap->markers.size(), 4U);
    world->show_target(Json::object());
    EXPECT_EQ(minimap->markers.size(), 1U);  // the giver stays
    EXPECT_TRUE(minimap->route.empty());
    EXPECT_TRUE(world->route().empty());
    EXPECT_FALSE(world->beacon()->active());
    EXPECT_FALSE(world->beacon()->is_visible());
    // A distance of -1 means that there is no target; 0 would read as having arrived.
    EXPECT_DOUBLE_EQ(world->remaining_m({0.0, 0.0}), -1.0);
    // An update after the target is gone must not bring a line back.
    world->update_route({0.0, 0.0});
    EXPECT_TRUE(world->route().empty());
}

TEST_F(GameMissionWorldTest, AGuideWithOnlyAGroundPointStandsTheBeaconOnTheSurfaceThereNotAtTheLastTarget) {
    // A person to talk to, an item to take or to hand over: their guides carry no 3D point.
    world->show_target(guide({10.0, 0.0}, "pied"));
    ASSERT_TRUE(world->beacon()->active());
    const glm::dvec2 item(-40.0, 25.0);
    world->show_target(Json{{"xz", {item.x, item.y}}, {"mode", "pied"}, {"label", "Madame Guérin"}});
    EXPECT_TRUE(world->beacon()->active());
    EXPECT_NEAR(world->beacon()->position().x, -40.0F, 1e-4F);
    // With no 3D point in the guide, the height is read from the surface at the ground point.
    EXPECT_NEAR(world->beacon()->position().y, static_cast<float>(SurfaceHeight::at(item)), 1e-4F);
    EXPECT_NEAR(world->beacon()->position().z, 25.0F, 1e-4F);
    ASSERT_TRUE(minimap->markers.count("mission_target"));
}

TEST_F(GameMissionWorldTest, RoadsAreSnappedWithin300mAndLimitsReadWithin30m) {
    use_town_roads();
    // The first point is too far from every road of the town, the second is within the 300 m.
    EXPECT_TRUE(world->snap_to_road({0.0, 500.0}).empty());
    EXPECT_FALSE(world->snap_to_road({-50.0, 250.0}).empty());
    // Beside the west street (along z = 0): the kerb on the right of the edge found, beyond the
    // road's half width, the person there facing the road; a car on that spot stands inside the
    // road on the same side, along it.
    const Json kerb = world->snap_to_road({-80.0, 8.0});
    ASSERT_FALSE(kerb.empty());
    const int e = kerb["edge"].get<int>();
    // The side of the road depends on which way the edge found runs, so the test reads its
    // direction before judging the side.
    const glm::dvec2 dir(graph->e_direction(e, kerb["s"].get<float>()));
    const double side = kerb["xz"][1].get<double>();
    EXPECT_NEAR(std::abs(side), graph->e_half_width(e) + GameMissionWorld::KERB_BEYOND_M, 1e-3);
    // An edge running east has dir.x = 1 and its right at +z; one running west has -1 and its
    // right at -z. The product is positive in both cases.
    EXPECT_GT(side * dir.x, 0.0);  // driving east, the right is south (+z); west, north
    // Turned by yaw, -z has a z part of -cos(yaw). On the south side it must be negative and on
    // the north side positive, hence a negative product with the side.
    const double yaw = kerb["yaw"].get<double>();
    EXPECT_LT(-std::cos(yaw) * side, 0.0);  // a person's forward (-z turned by yaw) points back to the axis
    player->at = {-80.0, 0.0, 0.0};  // the ground there is not loaded: the player stands near
    // The snapped place is handed over as it is. From the same place a car is put inside the road,
    // where a person would stand beyond its edge.
    const NodeRef made = world->spawn_vehicle(kerb, "berline");
    ASSERT_TRUE(made);
    engine::Node3D* car = made.get()->as_node3d();
    const glm::vec3 at = car->global_transform().origin;
    // The inset is taken off the half width, but a narrow road cannot bring the car nearer the
    // axis than CAR_KERB_MIN_M.
    const double inset = std::max(graph->e_half_width(e) - GameMissionWorld::CAR_KERB_INSET_M, GameMissionWorld::CAR_KERB_MIN_M);
    EXPECT_NEAR(std::abs(at.z), inset, 1e-3);
    EXPECT_GT(at.z * side, 0.0);
    const glm::vec3 forward = car->global_transform().basis * glm::vec3(0.0F, 0.0F, 1.0F);
    EXPECT_NEAR(forward.x, dir.x, 1e-3);
    EXPECT_GT(world->speed_limit_at({-50.0, 10.0}), 0.0);
    EXPECT_DOUBLE_EQ(world->speed_limit_at({60.0, 60.0}), 0.0);  // 60 m and more from every road
}

TEST_F(GameMissionWorldTest, MarkersAreNumberedFromOneUnderTheHostAndOnlyTheBuoyTakesADoneLook) {
    // An unknown kind gives 0 and uses up no number: the next marker is still 1.
    EXPECT_EQ(world->show_marker("inconnu", Json::object()), 0);
    const int spot = world->show_marker("place", Json{{"position", {1.0, 2.0, 3.0}}, {"yaw", 0.5}});
    const int buoy = world->show_marker("bouee", Json{{"position", {0.0, 0.0, 0.0}}});
    EXPECT_EQ(spot, 1);
    EXPECT_EQ(buoy, 2);
    auto* spot_node = dynamic_cast<engine::MeshInstance3D*>(host->find_child("PlaceDeParking"));
    auto* buoy_node = dynamic_cast<engine::MeshInstance3D*>(host->find_child("Bouee"));
    ASSERT_NE(spot_node, nullptr);
    ASSERT_NE(buoy_node, nullptr);
    // The parking spot is drawn 0.06 above the point given, 2.0 here.
    EXPECT_NEAR(spot_node->position().y, 2.06F, 1e-5F);
    const auto spot_look = spot_node->material_override();
    const auto buoy_look = buoy_node->material_override();
    // The spot takes the call but keeps its material; the buoy gets another one. The number 99
    // belongs to no marker and is ignored.
    world->mark_done(spot);
    world->mark_done(buoy);
    world->mark_done(99);
    EXPECT_EQ(spot_node->material_override(), spot_look);
    EXPECT_NE(buoy_node->material_override(), buoy_look);
    world->remove_marker(spot);
    // Removing the same marker twice is harmless.
    world->remove_marker(spot);
    tree.iteration(0.0);
    EXPECT_EQ(host->find_child("PlaceDeParking"), nullptr);
    EXPECT_NE(host->find_child("Bouee"), nullptr);
}

TEST_F(GameMissionWorldTest, TheZoneCallsBackWhenThePlayerOrItsVehicleEntersAndOnlyThen) {
    int entered = 0;
    // A frame does not have to contain a physics tick, so this iterates until the tick count has
    // moved.
    const auto tick = [this] {
        const uint64_t ticks = tree.physics_tick_count();
        while (tree.physics_tick_count() == ticks) tree.iteration(1.0 / 60.0);
    };
    world->watch_zone(Json{{"xz", {100.0, 50.0}}, {"rayon", 10.0}}, [&entered] { ++entered; });
    ASSERT_NE(host->find_child("Zone"), nullptr);
    // The car stays outside the tree; the zone needs only its position.
    engine::Node3D car("Voiture");
    // The calls are a running total, so a row with the same number as the one before it expects no
    // new entry. In the last row the player is 20 m from the centre, but the car is 5 m off on
    // each axis, about 7.1 m, within the radius of 10.
    const struct {
        glm::dvec3 player;
        bool driving;
        glm::vec3 car;
        int calls;  // after the tick
    } steps[] = {
        {{0.0, 0.0, 0.0}, false, {}, 0},                // far away
        {{109.0, 3.0, 50.0}, false, {}, 1},             // walks in
        {{105.0, 3.0, 52.0}, false, {}, 1},             // stays in
        {{100.0, 250.0, 50.0}, false, {}, 1},           // above the cylinder: out
        {{100.0, 150.0, 50.0}, false, {}, 2},           // back in, high up
        {{120.0, 0.0, 50.0}, false, {}, 2},             // out
        {{120.0, 0.0, 50.0}, true, {95.0, 0.0, 45.0}, 3},  // the car it drives comes in
    };
    for (const auto& s : steps) {
        player->at = s.player;
        player->driving = s.driving ? &car : nullptr;
        car.set_position(s.car);
        tick();
        EXPECT_EQ(entered, s.calls) << s.player.x << " " << s.player.y;
    }
    // A new zone replaces it; an empty one leaves none, and the old trigger says nothing more.
    world->watch_zone(Json::object(), nullptr);
    player->driving = nullptr;
    // The player now stands at the centre of the old zone, where its trigger would have fired.
    player->at = {100.0, 0.0, 50.0};
    tick();
    tick();
    EXPECT_EQ(entered, 3);
    EXPECT_EQ(host->find_child("Zone"), nullptr);
    // A player already inside when the zone is made enters at the first tick.
    world->watch_zone(Json{{"xz", {100.0, 50.0}}, {"rayon", 10.0}}, [&entered] { ++entered; });
    tick();
    EXPECT_EQ(entered, 4);
    // Without a host there is no node to hold the trigger, so no zone is made.
    GameMissionWorld alone(nullptr);
    alone.watch_zone(Json{{"xz", {0.0, 0.0}}, {"rayon", 10.0}}, [&entered] { ++entered; });
    EXPECT_EQ(alone.zone_node(), nullptr);
}

TEST_F(GameMissionWorldTest, ATransitVehicleGivesItsNetworkAndLineAsTheTransitStepReadsThem) {
    auto* tram = tree.root()->add(std::make_unique<RidableStandIn>(std::vector<RidableStandIn::Section>{{}}, "Tram"));
    tram->ref = "1";
    auto* train = tree.root()->add(std::make_unique<RidableStandIn>(std::vector<RidableStandIn::Section>{{}}, "Train"));
    train->ref = "TER 10";
    // Membership of this group is what tells the two vehicles apart: with it the network is
    // "train", without it "tram". The line is the vehicle's ref, unchanged.
    train->add_to_group("trains");
    EXPECT_EQ(world->transport_line(NodeRef(tram)), (Json{{"reseau", "tram"}, {"ligne", "1"}}));
    EXPECT_EQ(world->transport_line(NodeRef(train)), (Json{{"reseau", "train"}, {"ligne", "TER 10"}}));
    // An empty ref gives an empty answer, not a line with blank names.
    EXPECT_TRUE(world->transport_line({}).empty());
}

}  // namespace
}  // namespace game::missions
