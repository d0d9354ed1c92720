// The step types about the player's vehicle.

#include <gtest/gtest.h>

#include <numbers>
#include <optional>

#include "src/missions/moteur/objectives/obj_park.h"
#include "src/missions/moteur/objectives/obj_steal.h"
#include "src/missions/moteur/objectives/obj_tail.h"
#include "src/missions/moteur/objectives/obj_take_vehicle.h"
#include "src/missions/moteur/objectives/step_rules.h"
#include "step_fixture.h"

namespace game::missions {
namespace {

using testing::StepFixture;
using State = MissionRun::State;

using ObjTakeVehicleTest = StepFixture;

// The kind must match the genre, except that tout takes any of the vehicles tried here but not a
// player on foot. A driven car goes in world.car and the others in world.vehicle, so the step has
// to look at both.
TEST_F(ObjTakeVehicleTest, KindOfVehicleTaken) {
    struct Case {
        const char* genre;
        const char* kind;  // "" on foot
        bool driven;       // the vehicle is the driven car
        bool done;
    };
    const Case cases[] = {
        {"voiture", "", false, false},       {"voiture", "velo", false, false},
        {"voiture", "voiture", true, true},  {"helico", "voiture", true, false},
        {"helico", "helico", false, true},   {"tout", "", false, false},
        {"tout", "velo", false, true},       {"velo", "velo", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.genre) + " in " + c.kind);
        catalogue = testing::StepCatalogue();
        // A new engine has no finished run, so a success from the case before cannot be read as
        // the result of this one.
        engine = std::make_unique<MissionEngine>(registry, catalogue, &world);
        world.car = NodeRef{};
        world.vehicle = NodeRef{};
        // An empty kind leaves both references null, which is the player on foot.
        if (*c.kind) {
            const NodeRef v = make_car({0, 0}, 0.0, c.kind);
            (c.driven ? world.car : world.vehicle) = v;
        }
        // There is no hold step here: taking the right vehicle ends the whole run, and a wrong one
        // leaves it open to be abandoned below.
        ASSERT_TRUE(play(Json::array({{{"type", "prendre_vehicule"}, {"genre", c.genre}}})));
        frames(4);
        EXPECT_EQ(last_state() == State::SUCCEEDED, c.done);
        if (engine->current()) engine->abandon("test");
    }
}

// Without a genre the step asks for a car, and as no particular car is meant, there is nothing to
// guide to.
TEST_F(ObjTakeVehicleTest, DefaultIsACarWithItsText) {
    ASSERT_TRUE(play(Json::array({{{"type", "prendre_vehicule"}}})));
    ASSERT_NE(objective<ObjTakeVehicle>(), nullptr);
    EXPECT_EQ(objective<ObjTakeVehicle>()->progress(), "Prenez le volant d'une voiture");
    EXPECT_TRUE(objective<ObjTakeVehicle>()->guide().empty());
}

// A world that makes plain car nodes for mission cars and counts the witnesses within 10 m
// of a passer-by.
struct CarWorld : MissionWorld {
    // The flat xz pair becomes x and z of the node, at height 0. A place without coordinates gives
    // a null reference and adds nothing to made or models, so the same index in both lists belongs
    // to the same car.
    NodeRef spawn_vehicle(const Json& where, std::string_view model, const Json& opts) override {
        glm::dvec2 xz;
        if (!xz_of(where, "xz", xz)) return {};
        made.push_back(std::make_unique<engine::Node3D>(text_of(opts, "nom")));
        made.back()->set_global_position({static_cast<float>(xz.x), 0.0F, static_cast<float>(xz.y)});
        models.emplace_back(model);
        return NodeRef(made.back().get());
    }
    // The answer is 0 or 1, as there is at most one passer-by. The distance must be strictly below
    // the radius.
    [[nodiscard]] int witnesses(glm::dvec2 at, double radius) const override {
        return passer_by && glm::distance(at, *passer_by) < radius ? 1 : 0;
    }
    // Followed cars go through spawn_vehicle too, so they appear in made in the order of creation.
    NodeRef spawn_driven_car(const Json& where, std::string_view model) override {
        return spawn_vehicle(where, model, Json{{"nom", "Suivie"}});
    }
    // The old node stays where it is and a second one is made at its position. A test therefore
    // finds the followed car at made[0] and its replacement at made[1].
    NodeRef make_drivable(NodeRef old) override {
        glm::dvec2 xz;
        if (!node_xz(old, xz)) return {};
        return spawn_vehicle(Json{{"xz", xz_json(xz)}}, "prenable", Json{{"nom", "Prenable"}});
    }
    // Only the id is noted. The node stays alive in made, so tests can still compare ids after the
    // run has ended.
    void release_vehicle(NodeRef v) override { released.push_back(v.object_id()); }
    // Owns the nodes that the handed out references point to. Holding them by pointer keeps their
    // addresses fixed when the vector grows.
    std::vector<std::unique_ptr<engine::Node3D>> made;
    std::vector<engine::ObjectId> released;
    std::vector<std::string> models;
    std::optional<glm::dvec2> passer_by;
};

struct ObjStealTest : StepFixture {
    // The engine is rebuilt on cars, so the tests below must set places, position and vehicle
    // there and not on the fixture's own world.
    ObjStealTest() { engine = std::make_unique<MissionEngine>(registry, catalogue, &cars); }
    // Walks to the car, gets in it and lets the step see it.
    void enter_car() {
        // The player stands at the origin, where the test using this puts the car, so the car is
        // close enough to be made. It has to exist before it can be set as the player's vehicle.
        cars.pos = {0, 0};
        frames(3, 0.2);
        ASSERT_EQ(cars.made.size(), 1U);
        cars.vehicle = NodeRef(cars.made[0].get());
        frames(3, 0.2);
    }
    CarWorld cars;
};

// The car is made only when the player comes near: nothing at 150 m, one car at 130 m. Its node
// name joins the mission id and the cible, and the run finds the same car under that cible.
TEST_F(ObjStealTest, CarIsMadeWithin140Metres) {
    cars.places["rue"] = Json{{"nom", "la rue"}, {"xz", xz_json({0, 0})}};
    ASSERT_TRUE(play(Json::array({{{"type", "voler_vehicule"}, {"lieu", "rue"}, {"cible", "v"}}})));
    cars.pos = {150, 0};
    frames(5, 0.2);
    EXPECT_TRUE(cars.made.empty());
    EXPECT_EQ(objective<ObjSteal>()->progress(), "Volez la voiture");
    cars.pos = {130, 0};
    frames(3, 0.2);
    ASSERT_EQ(cars.made.size(), 1U);
    EXPECT_EQ(cars.made[0]->name(), "Mission_M01_v");
    EXPECT_EQ(cars.models[0], "berline");
    EXPECT_EQ(engine->current()->vehicle("v").object_id(), NodeRef(cars.made[0].get()).object_id());
}

// Being seen sets the vu fact and records a crime whatever the step asked; sans_etre_vu only
// decides whether it also fails the run. The passer-by counts at 10 m and not at 30 m.
TEST_F(ObjStealTest, WitnessesDecideTheFactAndTheOutcome) {
    struct Case {
        const char* what;
        std::optional<glm::dvec2> passer_by;
        bool unseen_wanted;
        State state;
        int vu;
        size_t crimes;
    };
    const Case cases[] = {
        {"seen at 10 m", glm::dvec2{10, 0}, false, State::SUCCEEDED, 1, 1},
        {"seen, and it had to be unseen", glm::dvec2{10, 0}, true, State::FAILED, 1, 1},
        {"nobody near", glm::dvec2{30, 0}, true, State::SUCCEEDED, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        catalogue = testing::StepCatalogue();
        // A fresh world drops the cars and crimes of the case before, so the counts below start
        // from zero. The object keeps its address, which the new engine is given next.
        cars = CarWorld();
        engine = std::make_unique<MissionEngine>(registry, catalogue, &cars);
        cars.places["rue"] = Json{{"xz", xz_json({0, 0})}};
        cars.passer_by = c.passer_by;
        ASSERT_TRUE(play(Json::array({{{"type", "voler_vehicule"}, {"lieu", "rue"}, {"sans_etre_vu", c.unseen_wanted}}})));
        enter_car();
        ASSERT_EQ(last_state(), c.state);
        EXPECT_EQ(engine->last()->facts["vu"], c.vu);
        EXPECT_EQ(cars.crimes.size(), c.crimes);
        EXPECT_EQ(engine->last()->fail_reason, c.state == State::FAILED ? "vu" : "");
    }
}

// The distance is measured on the ground: the first 4 m lead from x 0 to x 4 although the point
// lies 5 m lower.
TEST(StepRules, GhostWalksThePathAndStopsAtItsEnd) {
    const std::vector<glm::dvec3> path = {{10, 0, 0}, {10, 0, 10}};
    glm::dvec3 ghost{0, 5, 0};
    size_t next = 0;
    step_rules::advance_ghost(ghost, path, next, 4.0);
    EXPECT_EQ(ghost, glm::dvec3(4, 5, 0)) << "the height is kept between points";
    // Of these 9 m, 6 reach the first point and the other 3 go on along z. Passing the point gives
    // the ghost its height, 0, and moves next to 1.
    step_rules::advance_ghost(ghost, path, next, 9.0);
    EXPECT_EQ(next, 1U);
    EXPECT_EQ(ghost, glm::dvec3(10, 0, 3));
    // Distance left over at the end is dropped, and next stays on the last index instead of
    // running past the path.
    step_rules::advance_ghost(ghost, path, next, 100.0);
    EXPECT_EQ(ghost, glm::dvec3(10, 0, 10));
    EXPECT_EQ(next, 1U);
}

struct ObjTailTest : ObjStealTest {
    // The route is a straight line along +z, 0 to 200 to 400, so a player behind the car has a
    // smaller z and gaps can be read from one coordinate.
    void route() {
        cars.places["depart"] = Json{{"xz", xz_json({0, 0})}};
        cars.places["r1"] = Json{{"xz", xz_json({0, 200})}};
        cars.places["r2"] = Json{{"xz", xz_json({0, 400})}};
    }
    // The first call makes the player's car and puts them in it; later calls only move it. Once a
    // test has cleared cars.car, this does not set it again.
    void drive_at(glm::dvec2 xz) {
        if (!driven) {
            driven = make_car(xz);
            cars.car = driven;
        }
        move(driven, xz);
    }
    NodeRef driven;
};

// Making the car and setting it off are separate: it appears with the player 150 m away, stands
// still at 100 m and leaves once they are at 65 m.
TEST_F(ObjTailTest, WaitsForThePlayerThenRaisesSuspicionWhenClose) {
    route();
    ASSERT_TRUE(play(Json::array({{{"type", "suivre_vehicule"}, {"depart", "depart"}, {"lieux", {"r1", "r2"}}, {"cible", "v"}}})));
    cars.pos = {0, -150};
    frames(3, 0.2);
    ObjTail* tail = objective<ObjTail>();
    ASSERT_NE(tail, nullptr);
    ASSERT_EQ(cars.made.size(), 1U) << "made within 160 m";
    drive_at({0, -100});
    frames(5, 0.2);
    EXPECT_FALSE(tail->started) << "waits while the player is 100 m away";
    EXPECT_EQ(tail->car_xz(), glm::dvec2(0, 0));
    drive_at({0, -65});
    frames(1, 0.2);
    frames(1, 0.2);
    ASSERT_TRUE(tail->started);
    // Five metres behind (once the car has moved on 1.8 m) for a second: 0.2 x 2 a second.
    const double before = tail->suspicion;
    for (int i = 0; i < 5; ++i) {
        // The car moves during the frame, so the player is placed 5 - 1.8 = 3.2 m behind it
        // beforehand and is 5 m behind when the gap is measured.
        drive_at(tail->car_xz() - glm::dvec2(0, 5.0 - ObjTail::SPEED * 0.2));
        frames(1, 0.2);
    }
    // Five frames of 0.2 s at 0.4 a second give 0.4. The progress text shows the same value as 40
    // of 100, so nothing had built up before the loop.
    EXPECT_NEAR(tail->suspicion - before, 0.4, 1e-6);
    EXPECT_NEAR(engine->current()->facts["soupcon"].get<double>(), tail->suspicion, 1e-9);
    EXPECT_EQ(tail->progress(), "Suivez la voiture — méfiance : 40 sur 100");
}

TEST_F(ObjTailTest, LeavingTheCarLosesItAfterTheDelay) {
    route();
    ASSERT_TRUE(play(Json::array({{{"type", "suivre_vehicule"}, {"depart", "depart"}, {"lieux", {"r1", "r2"}}}})));
    drive_at({0, -30});
    frames(3, 0.2);
    ASSERT_TRUE(objective<ObjTail>()->started);
    // The player stays at the same spot but on foot, so it is the lack of a car, not the distance,
    // that starts the delay.
    cars.car = NodeRef{};
    cars.pos = {0, -30};
    // The step still runs after 14 s and asks the player to get in a car; 2 s more and the run
    // fails.
    frames(70, 0.2);  // 14 s
    ASSERT_NE(objective<ObjTail>(), nullptr);
    EXPECT_EQ(objective<ObjTail>()->progress(), "Suivez la voiture — montez en voiture");
    frames(10, 0.2);
    ASSERT_EQ(last_state(), State::FAILED);
    EXPECT_EQ(engine->last()->fail_reason, "perdu");
    EXPECT_FALSE(engine->last()->facts.contains("soupcon"));
    ASSERT_EQ(cars.made.size(), 1U);
    EXPECT_EQ(cars.released, std::vector<engine::ObjectId>{NodeRef(cars.made[0].get()).object_id()})
        << "a car followed without an id is still released at the run's end";
}

// On arrival prenable swaps the followed car for one the player can take. The cible stays the
// same, so later steps can use the new car under the id v.
TEST_F(ObjTailTest, ArrivalWithATakeableCarGivesADrivableOne) {
    route();
    ASSERT_TRUE(play(Json::array({{{"type", "suivre_vehicule"}, {"depart", "depart"}, {"lieux", {"r1", "r2"}},
                                   {"cible", "v"}, {"prenable", true}, {"vitesse", 20}}})));
    drive_at({0, -30});
    frames(3, 0.2);
    // The 400 m route takes about 20 s at 20 m a second, some 100 frames, so the limit of 200 only
    // stops a run that does not arrive. current() is tested before each pass because there is no
    // ObjTail to ask once the run is over.
    for (int i = 0; i < 200 && engine->current(); ++i) {
        // 20 m is near enough not to lose the car and far enough for suspicion not to end the run.
        drive_at(objective<ObjTail>()->car_xz() - glm::dvec2(0, 20));
        frames(1, 0.2);
    }
    ASSERT_EQ(last_state(), State::SUCCEEDED);
    ASSERT_EQ(cars.made.size(), 2U);
    EXPECT_EQ(cars.models[1], "prenable");
    // The drivable car took the followed one's id, so it is the one the run's end released.
    EXPECT_EQ(cars.released, std::vector<engine::ObjectId>{NodeRef(cars.made[1].get()).object_id()});
}

using ObjParkTest = StepFixture;

// Turns a car so that its nose (local +z) points to `bearing` degrees clockwise from north.
void face(NodeRef car, double bearing) {
    engine::Node3D* n = car.get()->as_node3d();
    // The transform is copied, given a new basis and written back whole, so the car turns without
    // moving. Bearing 90 gives yaw 90, which turns the nose from +z to +x, east.
    engine::Transform3D t = n->global_transform();
    // yaw_basis turns +z toward +x; north is -z, so a bearing b is the yaw 180 - b.
    t.basis = engine::Transform3D::yaw_basis(static_cast<float>((180.0 - bearing) * std::numbers::pi / 180.0));
    n->set_global_transform(t);
}

// The first problem found is the one told: distance, then speed, then heading. A car that is both
// too far and moving is therefore told loin, not vite.
TEST_F(ObjParkTest, CheckTellsTheProblemInItsOrder) {
    const NodeRef car = make_car({1, 0});
    const Json east{{"cap", 90}};
    struct Case {
        const char* what;
        double bearing;
        glm::dvec3 velocity;
        glm::dvec2 at;
        Json params;
        const char* problem;
    };
    // The heading is judged along the axis, so nose in and nose out are both right. Bearing 210 is
    // 120 degrees from east but 60 from its opposite, still too much, while 110 is only 20 off.
    // The car stands 1 m from the bay against a limit of 4 m.
    const Case cases[] = {
        {"facing east", 90, {0, 0, 0}, {0, 0}, east, ""},
        {"facing west, nose out", 270, {0, 0, 0}, {0, 0}, east, ""},
        {"a quarter off and more", 210, {0, 0, 0}, {0, 0}, east, "travers"},
        {"within the tolerance", 110, {0, 0, 0}, {0, 0}, east, ""},
        {"moving", 90, {0, 0, 2}, {0, 0}, east, "vite"},
        {"vertical speed counts too", 90, {0, 1.6, 0}, {0, 0}, east, "vite"},
        {"too far, moving", 90, {0, 0, 2}, {10, 0}, east, "loin"},
        {"no heading asked", 210, {0, 0, 0}, {0, 0}, Json::object(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        face(car, c.bearing);
        EXPECT_EQ(ObjPark::check(car, c.velocity, c.at, 4.0, c.params), c.problem);
    }
    // Having no car is told as being too far, so a player on foot gets an answer too.
    EXPECT_EQ(ObjPark::check(NodeRef{}, {}, {0, 0}, 4.0, east), "loin");
}

TEST_F(ObjParkTest, TwoStillSecondsInTheBayComplete) {
    world.places["baie"] = Json{{"nom", "la baie"}, {"xz", xz_json({0, 0})}};
    ASSERT_TRUE(play(Json::array({{{"type", "se_garer"}, {"lieu", "baie"}, {"cap", 90}}})));
    ASSERT_EQ(world.markers.size(), 1U);
    // The marker's yaw is the heading with its sign turned, in radians: cap 90 gives minus a
    // quarter turn.
    EXPECT_NEAR(world.markers.begin()->second["at"]["yaw"].get<double>(), -std::numbers::pi / 2, 1e-9);
    const NodeRef car = make_car({1, 0}, 2.0);
    world.car = car;
    // 30 degrees off is beyond the tolerance, but the car also moves at 2, and speed is told
    // first. The heading message appears only once the velocity is zero.
    face(car, 120);
    frames(4, 0.25);
    ObjPark* park = objective<ObjPark>();
    ASSERT_NE(park, nullptr);
    EXPECT_EQ(park->progress(), "Garez-vous sur la place marquée — arrêtez la voiture");
    world.velocities[car.object_id()] = {0.0, 0.0, 0.0};
    frames(4, 0.25);
    EXPECT_EQ(park->progress(), "Garez-vous sur la place marquée — redressez la voiture");
    face(car, 270);
    // 1.5 s are held here, short of the 2 s needed, so that leaving the bay has something to lose.
    frames(6, 0.25);
    move(car, {20, 0});
    frames(1, 0.25);
    EXPECT_EQ(park->held, 0.0) << "leaving the bay starts again";
    move(car, {1, 0});
    // 1.75 s are not enough on their own; with the earlier 1.5 s kept, the step would be over by
    // now. Two more frames make 2.25 s and complete it.
    frames(7, 0.25);
    ASSERT_NE(objective<ObjPark>(), nullptr);
    frames(2, 0.25);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
    // The marker belongs to the step and must go with it.
    EXPECT_TRUE(world.markers.empty());
}

// The yaw of 1.0 stored with the place is not used: only cap turns the box, and without it the yaw
// is 0.
TEST_F(ObjParkTest, WithoutAHeadingTheBoxLiesNorthSouth) {
    world.places["baie"] = Json{{"xz", xz_json({0, 0})}, {"yaw", 1.0}};
    ASSERT_TRUE(play(Json::array({{{"type", "se_garer"}, {"lieu", "baie"}}})));
    ASSERT_EQ(world.markers.size(), 1U);
    EXPECT_EQ(world.markers.begin()->second["at"]["yaw"].get<double>(), 0.0);
}

}  // namespace
}  // namespace game::missions
