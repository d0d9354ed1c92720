/*
 * Checks how GameMissionWorld makes, drives, converts and releases cars, and how it moves actors
 * and passengers. The scene is a city node with the mission host under it and a fake player beside
 * it; the tests call the world, then read the nodes it made. Nodes are held through refs, because
 * a release takes effect when the tree iterates: a test steps the tree first and asks alive()
 * afterwards.
 */
#include "src/missions/jeu/game_mission_world.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "src/npc/npc_base.h"
#include "src/rides/ride_passenger.h"
#include "src/systems/surface_height.h"
#include "src/vehicles/scripted_car.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/missions/jeu/jeu_fakes.h"
#include "tests/support/ground_fixture.h"

namespace game::missions {
namespace {

using testing::FakePlayer;

class GameMissionWorldCars : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        // As in the game: only the tiles the map has built count as loaded.
        SurfaceHeight::clear();
        // This setting and the surface data are static, shared by the whole process, so TearDown
        // puts them back.
        SurfaceHeight::set_index_unloaded(false);
        // Kinds of their own length, so that the car made can be told by its size.
        write("vehicles/berline.json", R"({"length": 4.5})");
        write("vehicles/police.json", R"({"length": 4.9})");
        write("vehicles/utilitaire.json", R"({"length": 5.3})");
        // The host sits under the city and not under the root, so that a test can tell a car added
        // beside the host from one added under it.
        city = tree.root()->add(std::make_unique<engine::Node3D>("Ville"));
        host = city->add(std::make_unique<engine::Node>("Missions"));
        player = tree.root()->add(std::make_unique<FakePlayer>());
        world = std::make_unique<GameMissionWorld>(host);
    }
    void TearDown() override {
        // The world was built on the host, so it goes while the tree that owns the host still
        // stands.
        world.reset();
        SurfaceHeight::set_index_unloaded(true);
        SurfaceHeight::clear();
        GroundFixture::TearDown();
    }
    // A place as the world reads it: the ground point as "xz" and the same point in 3D, at height
    // 0.
    static Json at(double x, double z) { return Json{{"xz", {x, z}}, {"position", {x, 0.0, z}}}; }
    // Builds a throwaway vehicle of the kind just to read its size, which serves as the kind's
    // signature in the comparisons.
    static std::optional<glm::vec3> extents_of(std::string_view kind) {
        return VehicleFactory::create(kind)->box_half_extents();
    }

    // Declared before the world, so the world is destroyed first. The tree owns the city, the host
    // and the player; the pointers below only borrow them.
    engine::SceneTree tree;
    engine::Node3D* city = nullptr;
    engine::Node* host = nullptr;
    FakePlayer* player = nullptr;
    std::unique_ptr<GameMissionWorld> world;
};

// The player stands at the origin, so 50 m is within reach and 100 m is not. The rule holds for a
// parked car and a scripted one alike.
TEST_F(GameMissionWorldCars, OnGroundNotLoadedYetACarComesOnlyWithin60mOfThePlayer) {
    ASSERT_FALSE(SurfaceHeight::is_loaded({50.0, 0.0}));
    EXPECT_TRUE(world->spawn_vehicle(at(50.0, 0.0), "berline"));
    EXPECT_FALSE(world->spawn_vehicle(at(100.0, 0.0), "berline"));
    EXPECT_FALSE(world->spawn_driven_car(at(100.0, 0.0), "berline"));
    // With no host there is no city to put a car in, so even a point at the origin gives an empty
    // ref.
    GameMissionWorld hostless(nullptr);
    EXPECT_FALSE(hostless.spawn_vehicle(at(0.0, 0.0), "berline"));
}

TEST_F(GameMissionWorldCars, AMissionCarIsOfItsKindOrABerlineNamedFlaggedAndTurnedTowardsItsPoint) {
    // If two kinds had the same box, a car built as the wrong kind would pass the comparisons
    // below.
    ASSERT_NE(extents_of("police"), extents_of("berline"));  // the kinds can be told apart
    struct Case {
        const char* model;
        const char* built_as;
    };
    // No file was written for "tracteur", so it falls back to the berline; the two others keep
    // their own size.
    for (const Case& c : {Case{"police", "police"}, Case{"tracteur", "berline"}, Case{"utilitaire", "utilitaire"}}) {
        // The ref returned is a temporary, but the car belongs to the city node, so the plain
        // pointer stays good after it.
        auto* car = dynamic_cast<VehicleBase*>(world->spawn_vehicle(at(10.0, 0.0), c.model).get());
        ASSERT_NE(car, nullptr) << c.model;
        EXPECT_EQ(car->box_half_extents(), extents_of(c.built_as)) << c.model;
        EXPECT_EQ(car->name(), "Mission_voiture");
        EXPECT_TRUE(car->has_meta("mission"));
        EXPECT_EQ(car->parent(), city);  // beside the service, not under it
    }
    Json toward = at(0.0, 0.0);
    // The point to face is in 3D. From the origin to (10, 0, 0) the heading is due east.
    toward["toward"] = Json::array({10.0, 0.0, 0.0});
    auto* named = dynamic_cast<VehicleBase*>(
        world->spawn_vehicle(toward, "suv", Json{{"nom", "Voiture_de_Jeanne"}, {"couleur", {0.9, 0.1, 0.1}}}).get());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name(), "Voiture_de_Jeanne");
    const engine::Transform3D t = named->global_transform();
    // The car is set down a little above the surface, by CAR_LIFT, not exactly on it.
    EXPECT_NEAR(t.origin.y, SurfaceHeight::at(glm::dvec2(0.0, 0.0)) + GameMissionWorld::CAR_LIFT, 1e-3);
    const glm::vec3 forward = t.basis * glm::vec3(0.0F, 0.0F, 1.0F);
    EXPECT_NEAR(forward.x, 1.0F, 1e-3F);  // its +z along the heading, east
}

// With the player at x = 40, the near car is 10 m away and stays, while the far one ends 160 m
// away and goes. The scripted car is only 35 m away and goes all the same.
TEST_F(GameMissionWorldCars, ReleasingKeepsTheCarThePlayerDrivesOrStandsNearAndAlwaysDropsAScriptedOne) {
    NodeRef near = world->spawn_vehicle(at(30.0, 0.0), "berline");
    NodeRef driven = world->spawn_vehicle(at(40.0, 0.0), "berline");
    NodeRef far = world->spawn_vehicle(at(50.0, 0.0), "berline");
    NodeRef scripted = world->spawn_driven_car(at(5.0, 0.0), "berline");
    ASSERT_TRUE(near && driven && far && scripted);
    player->driving = driven.get()->as_node3d();
    player->at = {40.0, 0.0, 0.0};  // the car itself stands where it was spawned
    // A car cannot be spawned this far from the player on unloaded ground, so it is made at 50 m
    // and then moved.
    dynamic_cast<VehicleBase*>(far.get())->place_at({200.0, 0.0, 0.0}, 0.0);
    // The empty ref at the end checks that releasing nothing does no harm.
    for (const NodeRef& v : {near, driven, far, scripted, NodeRef()}) world->release_vehicle(v);
    // A frame of zero length is enough to carry out the removals.
    tree.iteration(0.0);
    EXPECT_TRUE(near.alive());
    EXPECT_TRUE(driven.alive());
    EXPECT_FALSE(far.alive());
    EXPECT_FALSE(scripted.alive());
    EXPECT_TRUE(world->vehicle_lost(far));
    EXPECT_FALSE(world->vehicle_lost(near));
}

TEST_F(GameMissionWorldCars, WithoutRoadsAScriptedCarDrivesStraightAndTurnsDrivableInPlace) {
    NodeRef car = world->spawn_driven_car(at(0.0, 0.0), "tracteur");
    auto* scripted = dynamic_cast<ScriptedCar*>(car.get());
    ASSERT_NE(scripted, nullptr);
    // A scripted car follows the same fallback as a parked one: an unknown kind becomes a berline.
    EXPECT_EQ(scripted->kind(), "berline");
    // Two refusals: a scripted car with no point to go to, and a car with points that is not a
    // scripted one.
    EXPECT_FALSE(world->drive_car(car, {}));
    EXPECT_FALSE(world->drive_car(world->spawn_vehicle(at(1.0, 0.0), "berline"), {{20.0, 0.0, 0.0}}));
    ASSERT_TRUE(world->drive_car(car, {{0.0, 0.0, -40.0}, {30.0, 0.0, -40.0}}, 7.0));
    EXPECT_DOUBLE_EQ(scripted->cruise, 7.0);
    ASSERT_FALSE(scripted->path().empty());
    // The path is kept on the ground plane as (x, z), so the last point (30, 0, -40) becomes (30,
    // -40).
    EXPECT_EQ(scripted->path().back(), glm::dvec2(30.0, -40.0));

    // The scripted car is not changed in place but replaced by a new vehicle, named after its
    // kind. The old ref dies with the next frame, so a caller must go on with the ref returned.
    NodeRef drivable = world->make_drivable(car);
    auto* made = dynamic_cast<VehicleBase*>(drivable.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "Mission_berline");
    EXPECT_TRUE(made->has_meta("mission"));
    tree.iteration(0.0);
    EXPECT_FALSE(car.alive());
    NodeRef plain = world->spawn_vehicle(at(2.0, 0.0), "berline");
    // A car that can already be driven comes back as the same ref, so the call may be made on
    // either sort of car.
    EXPECT_EQ(world->make_drivable(plain), plain);
}

TEST_F(GameMissionWorldCars, AnActorWalksItsPointsOffItsRouteAndAHoldStandsItForTheMission) {
    auto* npc = tree.root()->add(std::make_unique<NPCBase>());
    tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(world->walk_actor(NodeRef(npc), {}));
    EXPECT_FALSE(world->walk_actor(NodeRef(host), {{1.0, 0.0, 1.0}}));  // not a pedestrian
    // The walk goes through the npc's own Escape state, which receives both points. The speed
    // picks the animation: 3.0 is above 2.5, hence "fleeing".
    ASSERT_TRUE(world->walk_actor(NodeRef(npc), {{3.0, 5.0, 0.0}, {6.0, 5.0, 0.0}}, 3.0));
    EXPECT_EQ(npc->current_state(), "Escape");
    ASSERT_EQ(npc->escape.pts.size(), 2U);
    EXPECT_EQ(npc->escape.anim, "fleeing");  // above 2.5 m/s
    EXPECT_EQ(npc->escape.speed, 3.0);
    // Without a speed the default applies, slow enough for "walking". The new walk takes over from
    // the one under way.
    ASSERT_TRUE(world->walk_actor(NodeRef(npc), {{3.0, 0.0, 0.0}}));
    EXPECT_EQ(npc->escape.anim, "walking");
    world->hold_actor(NodeRef(npc));
    EXPECT_EQ(npc->current_state(), "Wait");
    EXPECT_EQ(npc->wait_reason(), "mission");
    // The hold also drops the points still to walk, so that nothing of the old route is left.
    EXPECT_TRUE(npc->escape.empty());
    world->hold_actor({});  // a freed node is ignored
}

// With an empty handler there is nobody to get out, so the callback runs inside the call itself
// and the mission waiting on it can go on.
TEST_F(GameMissionWorldCars, WithoutAPassengerHandlerAnAlightingCallsBackAtOnce) {
    int called = 0;
    world->passenger_alight({}, {}, {}, glm::dvec3(0.0), [&called] { ++called; });
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(world->spawn_actor(at(0.0, 0.0), 1));  // no pedestrian spawner in this scene
    // The ride's own score: a pedestrian hit caps it at two stars.
    const std::unique_ptr<DrivingScore> score = world->make_score();
    score->on_npc_hit();
    EXPECT_EQ(score->rating(), 2);
    // Only the car the player drives is sampled.
    NodeRef parked = world->spawn_vehicle(at(5.0, 0.0), "berline");
    // The player drives nothing here, so sampling this car leaves the score at the 5 stars it has
    // after a reset.
    world->watch_car(parked, score.get());
    score->reset();
    world->sample_driving(parked, score.get(), 0.1);
    EXPECT_EQ(score->rating(), 5);
}

TEST_F(GameMissionWorldCars, APassengerBoardsThroughItsHandlerAndADismissedOneGetsOutBeforeItGoes) {
    // Boarding and getting out take several frames, so the test advances by counted frames of 1/60
    // s.
    const auto step = [this](int frames) {
        for (int i = 0; i < frames; ++i) tree.iteration(1.0 / 60.0);
    };
    auto* client = tree.root()->add(std::make_unique<NPCBase>());
    step(1);
    int boarded = 0;
    const NodeRef handler = world->make_passenger([&boarded] { ++boarded; });
    ASSERT_TRUE(handler.alive());
    // The handler goes under the host, unlike a car, which goes beside it.
    EXPECT_EQ(handler->parent(), host);
    EXPECT_FALSE(world->passenger_seated(handler));
    // A car whose kerb-side door is where the client stands: it gets in at once.
    NodeRef car = world->spawn_vehicle(at(0.0, 0.0), "berline");
    ASSERT_TRUE(car.alive());
    auto* car3d = dynamic_cast<engine::Node3D*>(car.get());
    const glm::vec3 door = RidePassenger::kerb_door(*car3d);
    client->set_global_position({door.x, 0.0F, door.z});
    world->passenger_board(handler, NodeRef(client), car);
    step(30);
    EXPECT_EQ(boarded, 1);
    EXPECT_TRUE(world->passenger_seated(handler));
    EXPECT_TRUE(client->seated);

    // Dismissed aboard: out at the car's exit first, and only then the handler and the client go.
    const engine::ObjectRef<engine::Node> kept_client(client);
    world->passenger_dismiss(handler, NodeRef(client));
    step(1);
    EXPECT_TRUE(handler.alive());
    EXPECT_TRUE(kept_client.alive());
    // After one frame both are still there; 41 frames in all, about 0.7 s, see the exit finished
    // and both gone.
    step(40);
    EXPECT_FALSE(handler.alive());
    EXPECT_FALSE(kept_client.alive()) << "released: without a spawner in the scene it goes";

    // Cancelled, the handler goes at the end of the frame; without one, a dismiss releases the client.
    const NodeRef other = world->make_passenger(nullptr);
    world->passenger_cancel(other);
    step(1);
    EXPECT_FALSE(other.alive());
    auto* alone = tree.root()->add(std::make_unique<NPCBase>());
    const engine::ObjectRef<engine::Node> kept_alone(alone);
    world->passenger_dismiss({}, NodeRef(alone));
    step(1);
    EXPECT_FALSE(kept_alone.alive());
}

}  // namespace
}  // namespace game::missions
