// The step types that reach places: aller_a, conduire_jusqu_a, passer_par and attendre.

#include <gtest/gtest.h>

#include "src/missions/moteur/objectives/obj_drive_to.h"
#include "src/missions/moteur/objectives/obj_find_zone.h"
#include "src/missions/moteur/objectives/obj_go_to.h"
#include "src/missions/moteur/objectives/obj_land.h"
#include "src/missions/moteur/objectives/obj_pass_by.h"
#include "src/missions/moteur/objectives/obj_swim.h"
#include "src/missions/moteur/objectives/obj_wait.h"
#include "src/missions/moteur/objectives/step_rules.h"
#include "step_fixture.h"

namespace game::missions {
namespace {

using testing::StepFixture;
using State = MissionRun::State;

// Checks the text helpers and the steps that bring the player to a place: going, driving, passing
// by, waiting, finding, swimming and landing. A test registers places, plays a one-step mission,
// moves the player or a vehicle in the fake world and runs frames. With a single step, its success
// is the success of the mission, so last_state() tells the end. Many tests first show a near miss
// in which the step must still be running, then change one condition and expect it to finish.
TEST(StepRules, LiteralFormats) {
    // Seconds are rounded up, so a countdown shows 0 only when nothing is left. Negative time is
    // shown as 0.
    EXPECT_EQ(step_rules::with_seconds("Attendez", 9.2), "Attendez (10 s)");
    EXPECT_EQ(step_rules::with_seconds("Attendez", 3.0), "Attendez (3 s)");
    EXPECT_EQ(step_rules::with_seconds("Attendez", -0.5), "Attendez (0 s)");
    EXPECT_EQ(step_rules::with_count("Passez par A", 1, 3), "Passez par A (1/3)");
    // Counts characters and not bytes: in UTF-8 the à and the é take two bytes each, so the same
    // text is 19 bytes long.
    EXPECT_EQ(step_rules::characters("Allons à l'écluse"), 17U);
}

using ObjGoToTest = StepFixture;

TEST_F(ObjGoToTest, OnFootModeWaitsForThePlayerToLeaveTheCar) {
    add_place("quai", {100, 0}, "le quai");
    ASSERT_TRUE(play(Json::array({{{"type", "aller_a"}, {"lieu", "quai"}, {"mode", "a_pied"}}})));
    const NodeRef car = make_car({100, 5});
    // The car stands 5 m from the place, so only being in it can keep the step from ending.
    world.car = car;
    frames(5);
    ASSERT_NE(objective<ObjGoTo>(), nullptr);
    EXPECT_EQ(objective<ObjGoTo>()->progress(), "Rendez-vous à le quai — à pied");
    world.car = NodeRef{};
    // Once out of the car, the player's own position is what the step has to go by.
    world.pos = {100, 5};
    frames(3);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

// There are three cases, not two: in a helicopter or on a bike the player is neither driving nor
// on foot, so a rule for one must not be written as the opposite of the other.
TEST_F(ObjGoToTest, HelicopterAndBikeAreNotDriving) {
    for (const char* kind : {"helico", "velo"}) {
        const NodeRef v = make_car({0, 0}, 0.0, kind);
        world.car = v;
        world.vehicle = v;
        EXPECT_FALSE(step_rules::driving(&world)) << kind;
        EXPECT_FALSE(step_rules::on_foot(&world)) << kind;
    }
    world.car = make_car({0, 0});
    // Only world.car is set now, and that is enough to count as driving.
    world.vehicle = NodeRef{};
    EXPECT_TRUE(step_rules::driving(&world));
}

TEST_F(ObjGoToTest, GuideFollowsTheWayOfMoving) {
    add_place("quai", {100, 0}, "le quai");
    ASSERT_TRUE(play(Json::array({{{"type", "aller_a"}, {"lieu", "quai"}, {"rayon", 10}}})));
    const ObjGoTo* go = objective<ObjGoTo>();
    ASSERT_NE(go, nullptr);
    // The guide is worked out at each call: the mode changes below as soon as the car does,
    // without a frame in between.
    EXPECT_EQ(go->guide()["mode"], "pied");
    EXPECT_EQ(go->guide()["label"], "le quai");
    EXPECT_EQ(go->zone()["rayon"], 10.0);
    world.car = make_car({0, 0});
    EXPECT_EQ(go->guide()["mode"], "route");
    world.car = NodeRef{};
    world.pos = {91, 0};  // at 9 m, under 10
    frames(4);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

// Goes through the step types that cannot work without their place. Each must fail with the same
// reason and say which mission, step and place are concerned.
TEST_F(ObjGoToTest, UnknownPlaceFailsWithItsWarning) {
    struct Case {
        const char* type;
        Json step;
    };
    const Case cases[] = {
        {"aller_a", {{"type", "aller_a"}, {"lieu", "nulle_part"}}},
        {"conduire_jusqu_a", {{"type", "conduire_jusqu_a"}, {"lieu", "nulle_part"}}},
        {"passer_par", {{"type", "passer_par"}, {"lieux", {"nulle_part"}}}},
        {"trouver_zone", {{"type", "trouver_zone"}, {"lieu", "nulle_part"}}},
        {"se_poser", {{"type", "se_poser"}, {"lieu", "nulle_part"}}},
        {"nager_jusqu_a", {{"type", "nager_jusqu_a"}, {"lieu", "nulle_part"}}},
        {"se_garer", {{"type", "se_garer"}, {"lieu", "nulle_part"}}},
        {"suivre_vehicule", {{"type", "suivre_vehicule"}, {"depart", "nulle_part"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared for each case, since the check below reads the first warning.
        warnings.clear();
        catalogue = testing::StepCatalogue();
        // A new engine on a new catalogue, so that no case inherits the failed run of the one
        // before.
        engine = std::make_unique<MissionEngine>(registry, catalogue, &world);
        ASSERT_TRUE(play(Json::array({c.step})));
        frames(4);
        ASSERT_EQ(last_state(), State::FAILED);
        EXPECT_EQ(engine->last()->fail_reason, "lieu_inconnu");
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.front(), "Missions : M01, étape « a » : lieu « nulle_part » introuvable");
    }
}

using ObjDriveToTest = StepFixture;

TEST_F(ObjDriveToTest, StopsCountOnlyInTheRightCarAndInARow) {
    add_place("garage", {0, 0});
    ASSERT_TRUE(play(Json::array({{{"type", "conduire_jusqu_a"}, {"lieu", "garage"}}})));
    const NodeRef car = make_car({5, 0}, 12.0);
    world.car = car;
    frames(30);  // crossing at speed
    ASSERT_NE(objective<ObjDriveTo>(), nullptr);
    // 30 m is the radius when the step gives none.
    EXPECT_EQ(objective<ObjDriveTo>()->radius, 30.0);
    EXPECT_EQ(objective<ObjDriveTo>()->guide()["mode"], "route");
    world.velocities[car.object_id()] = {0.5, 0.0, 0.0};
    // Just short of the stop required, which lies between 0.9 and 1.2 s.
    frames(9);  // 0.9 s still
    world.velocities[car.object_id()] = {8.0, 0.0, 0.0};
    frames(4);
    world.velocities[car.object_id()] = {0.5, 0.0, 0.0};
    // The two stops add up to 1.8 s, more than enough if the moving frames between them did not
    // reset the count.
    frames(9);
    ASSERT_NE(objective<ObjDriveTo>(), nullptr) << "a broken stop starts the count again";
    // Now 1.2 s in a row.
    frames(3);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

TEST_F(ObjDriveToTest, AnotherCarThanTheTargetNeverCompletes) {
    add_place("garage", {0, 0});
    ASSERT_TRUE(play(Json::array({{{"type", "conduire_jusqu_a"}, {"lieu", "garage"}, {"cible", "v"}}})));
    const NodeRef own = make_car({300, 0});
    // The name v is tied to the car on the current run, so this has to come after play().
    engine->current()->set_vehicle("v", own);
    world.car = make_car({2, 0});
    // 3 s at a standstill in the right place, but in the wrong car.
    frames(30);
    ASSERT_NE(objective<ObjDriveTo>(), nullptr);
    EXPECT_EQ(objective<ObjDriveTo>()->progress(), "Conduisez jusqu'à garage et arrêtez-vous");
    world.car = own;
    // Same spot, now with the car the step asks for: 1.2 s of standing still complete it.
    move(own, {2, 0});
    frames(12);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

TEST_F(ObjDriveToTest, OnFootShowsTheCarSuffix) {
    add_place("garage", {0, 0});
    ASSERT_TRUE(play(Json::array({{{"type", "conduire_jusqu_a"}, {"lieu", "garage"}, {"objectif", "Au garage"}}})));
    world.pos = {0, 0};
    frames(20);
    ASSERT_NE(objective<ObjDriveTo>(), nullptr) << "on foot is no stop";
    // The suffix is added even to a text given by the mission, and tells the player why nothing
    // happens.
    EXPECT_EQ(objective<ObjDriveTo>()->progress(), "Au garage — montez en voiture");
}

using ObjPassByTest = StepFixture;

TEST_F(ObjPassByTest, OrderedPlacesCountOnlyInTheirOrder) {
    add_place("p1", {0, 100}, "Graslin");
    add_place("p2", {200, 100}, "Commerce");
    ASSERT_TRUE(play(Json::array({{{"type", "passer_par"}, {"lieux", {"p1", "p2"}}, {"rayon", 20},
                                   {"replique", {{"qui", "Léa"}, {"texte", "Bravo"}}}}})));
    // Goes to the second place first, which must not count.
    world.pos = {200, 100};
    frames(4);
    ObjPassBy* pass = objective<ObjPassBy>();
    ASSERT_NE(pass, nullptr);
    EXPECT_FALSE(pass->passed[1]);
    EXPECT_EQ(pass->progress(), "Passez par Graslin (0/2)");
    // In order, only the next place is shown as a target.
    EXPECT_EQ(pass->targets().size(), 1U);
    world.pos = {0, 100};
    frames(4);
    EXPECT_TRUE(pass->passed[0]);
    EXPECT_EQ(pass->progress(), "Passez par Commerce (1/2)");
    // The player has to come back: the earlier visit to this place was not remembered.
    world.pos = {200, 100};
    frames(4);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
    // The line is spoken when the last place is passed.
    ASSERT_FALSE(world.lines.empty());
}

TEST_F(ObjPassByTest, AnyOrderListsEveryPlaceWithThePassedDone) {
    add_place("p1", {0, 100});
    add_place("p2", {200, 100});
    add_place("p3", {400, 100});
    // One unknown place among known ones is dropped with a warning. The step fails only when none
    // is left, as in the test of unknown places above.
    ASSERT_TRUE(play(Json::array({{{"type", "passer_par"}, {"lieux", {"p1", "p2", "p3", "absent"}}, {"ordre", false}}})));
    world.pos = {400, 100};
    frames(4);
    ObjPassBy* pass = objective<ObjPassBy>();
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->points.size(), 3U) << "the unknown reference is dropped";
    EXPECT_EQ(warnings.size(), 1U);
    const Json guide = pass->full_guide();
    // Passed places stay in the list with fait set, so the guide can show them as done.
    ASSERT_EQ(guide["cibles"].size(), 3U);
    EXPECT_FALSE(guide["cibles"][0]["fait"].get<bool>());
    EXPECT_TRUE(guide["cibles"][2]["fait"].get<bool>());
    world.pos = {200, 100};
    frames(4);
    world.pos = {0, 100};
    frames(4);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

using ObjWaitTest = StepFixture;

TEST_F(ObjWaitTest, LeavingThePlaceStartsTheWaitAgain) {
    add_place("banc", {0, 0});
    ASSERT_TRUE(play(Json::array({{{"type", "attendre"}, {"secondes", 10}, {"lieu", "banc"}}})));
    // 36 frames of 0.25 s: the quarter is exact in binary, so the sums have no rounding error.
    frames(36, 0.25);  // 9 s in the radius
    ObjWait* wait = objective<ObjWait>();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->holding);
    EXPECT_EQ(wait->progress(), "Attendez (1 s)");
    EXPECT_TRUE(wait->guide().empty()) << "no guide while holding";
    world.pos = {100, 0};
    frames(4);
    // Leaving clears the time entirely. The 9 s already waited are lost, not paused.
    EXPECT_EQ(wait->waited, 0.0);
    EXPECT_EQ(wait->progress(), "Attendez");
    EXPECT_EQ(wait->guide()["mode"], "pied");
    world.pos = {0, 0};
    // 9.75 s since the return. Had the first 9 been kept, the step would have ended long before.
    frames(39, 0.25);
    ASSERT_NE(objective<ObjWait>(), nullptr) << "the ten seconds count again from the start";
    frames(2, 0.25);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

TEST_F(ObjWaitTest, ZeroSecondsEndsAtOnceAndAnUnknownPlaceWaitsAnywhere) {
    // The place banc is never registered. A wait can do without one, so it warns and goes on
    // instead of failing as the other steps do.
    ASSERT_TRUE(play(Json::array({{{"type", "attendre"}, {"secondes", 0}, {"lieu", "banc"}}})));
    frames(4);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
    EXPECT_EQ(warnings.size(), 1U);
}

TEST_F(ObjWaitTest, LandedAndStoppedConditions) {
    ASSERT_TRUE(play(Json::array({{{"type", "attendre"}, {"secondes", 1}, {"pose", true}, {"arrete", true}}})));
    const NodeRef heli = make_car({0, 0}, 0.0, "helico");
    world.vehicle = heli;
    // 2 s would be enough for a wait of 1 s, but time counts only while both conditions hold.
    frames(20);
    ASSERT_NE(objective<ObjWait>(), nullptr) << "not landed";
    world.landed_vehicles[heli.object_id()] = true;
    world.velocities[heli.object_id()] = {2.0, 0.0, 0.0};
    frames(20);
    ASSERT_NE(objective<ObjWait>(), nullptr) << "landed but moving";
    // A speed of 1.0 still passes for stopped, while 2.0 above did not.
    world.velocities[heli.object_id()] = {1.0, 0.0, 0.0};
    frames(12);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

using ObjFindZoneTest = StepFixture;

TEST_F(ObjFindZoneTest, HintsGrowWithTimeAndTheBlurIsTheSameEveryRun) {
    add_place("cachette", {500, 500}, "la cachette");
    const Json step{{"type", "trouver_zone"}, {"lieu", "cachette"}, {"indice_apres", 120}, {"flou", 100},
                    {"anecdote", {{"texte", "Ici dormait le bateau"}}}};
    ASSERT_TRUE(play(Json::array({step})));
    ObjFindZone* find = objective<ObjFindZone>();
    ASSERT_NE(find, nullptr);
    const glm::dvec2 blurred = find->blurred;
    // The blurred point lies at 60 % of flou from the true place: 60 m for a blur of 100.
    EXPECT_NEAR(glm::distance(blurred, glm::dvec2(500, 500)), 60.0, 1e-9);
    frames(119 * 4, 0.25);
    EXPECT_TRUE(find->guide().empty()) << "no target before the first hint";
    EXPECT_EQ(find->progress(), "Trouvez l'endroit");
    // Reaches 121 s, past the first delay: the guide now gives the blurred point, not the place.
    frames(8, 0.25);
    glm::dvec2 xz;
    ASSERT_TRUE(xz_of(find->guide(), "xz", xz));
    EXPECT_EQ(xz, blurred);
    EXPECT_EQ(find->guide()["label"], "Par ici");
    EXPECT_EQ(find->progress(), "Trouvez l'endroit — cherchez autour du repère");
    // At 241 s a second delay has passed, and the guide gives the true place.
    frames(120 * 4, 0.25);
    ASSERT_TRUE(xz_of(find->guide(), "xz", xz));
    EXPECT_EQ(xz, glm::dvec2(500, 500));
    EXPECT_EQ(find->progress(), "Trouvez l'endroit");
    world.pos = {510, 500};
    frames(2, 0.25);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
    EXPECT_EQ(world.lines.back(), "Ici dormait le bateau");

    // Another run of the same mission: the same blurred point; no delay: the place at once.
    catalogue = testing::StepCatalogue();
    engine = std::make_unique<MissionEngine>(registry, catalogue, &world);
    world.pos = {0, 0};
    Json at_once = step;
    at_once["indice_apres"] = 0;
    ASSERT_TRUE(play(Json::array({at_once})));
    // Strict equality on purpose: the point must not depend on the run, or a player who starts
    // again would get a second clue to the place.
    EXPECT_EQ(objective<ObjFindZone>()->blurred, blurred);
    // With a delay of 0 both hints are due at once, so the guide is exact before any frame has
    // run.
    ASSERT_TRUE(xz_of(objective<ObjFindZone>()->guide(), "xz", xz));
    EXPECT_EQ(xz, glm::dvec2(500, 500));
}

using ObjSwimTest = StepFixture;

TEST_F(ObjSwimTest, BuoysInTheirOrderThenOutOfTheWaterAtThePlace) {
    add_place("b1", {0, 50});
    add_place("b2", {0, 100});
    add_place("quai", {0, 150});
    ASSERT_TRUE(play(Json::array({{{"type", "nager_jusqu_a"}, {"lieu", "quai"}, {"bouees", {"b1", "b2"}}}})));
    ObjSwim* swim = objective<ObjSwim>();
    ASSERT_NE(swim, nullptr);
    // One marker for each buoy. The place to reach has none here.
    ASSERT_EQ(world.markers.size(), 2U);
    EXPECT_EQ(swim->progress(), "Nagez jusqu'au quai — bouées 0/2");
    world.wet = true;
    world.pos = {0, 100};
    frames(4);
    EXPECT_EQ(swim->next, 0U) << "a later buoy first does not count";
    world.pos = {0, 50};
    frames(4);
    world.pos = {0, 100};
    frames(4);
    EXPECT_EQ(swim->next, 2U);
    // The marker of a passed buoy stays and is flagged as done.
    EXPECT_TRUE(world.markers.begin()->second["fait"].get<bool>());
    world.pos = {0, 150};
    frames(4);
    ASSERT_NE(objective<ObjSwim>(), nullptr) << "still in the water at the place";
    // Leaving the water at the place is the last condition, after the buoys.
    world.wet = false;
    frames(4);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

TEST_F(ObjSwimTest, WalkingAlongTheQuayNeverCompletes) {
    add_place("quai", {0, 150});
    ASSERT_TRUE(play(Json::array({{{"type", "nager_jusqu_a"}, {"lieu", "quai"}}})));
    // The player is at the place but has never been in the water, so arriving dry is not enough.
    world.pos = {0, 150};
    frames(20);
    EXPECT_NE(objective<ObjSwim>(), nullptr);
}

using ObjLandTest = StepFixture;

TEST_F(ObjLandTest, OnlyALandingInsideTheRingCounts) {
    add_place("heliport", {0, 0});
    ASSERT_TRUE(play(Json::array({{{"type", "se_poser"}, {"lieu", "heliport"}}})));
    // The ring is set as soon as the step starts, before any frame.
    ASSERT_EQ(world.markers.size(), 1U);
    EXPECT_EQ(world.markers.begin()->second["kind"], "zone");
    world.pos = {0, 0};
    frames(4);
    ASSERT_NE(objective<ObjLand>(), nullptr) << "on foot inside the ring";
    const NodeRef heli = make_car({50, 0}, 0.0, "helico");
    world.vehicle = heli;
    world.landed_vehicles[heli.object_id()] = true;
    frames(4);
    ASSERT_NE(objective<ObjLand>(), nullptr) << "landed outside";
    move(heli, {10, 0});
    // Changed together with the move, before the next frame, so that the step never sees the
    // helicopter landed inside the ring.
    world.landed_vehicles[heli.object_id()] = false;
    frames(4);
    ASSERT_NE(objective<ObjLand>(), nullptr) << "hovering inside";
    // Inside and landed at the same time, the only pairing of the four that counts.
    world.landed_vehicles[heli.object_id()] = true;
    frames(4);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
    EXPECT_TRUE(world.markers.empty()) << "the ring goes with the step";
}

}  // namespace
}  // namespace game::missions
