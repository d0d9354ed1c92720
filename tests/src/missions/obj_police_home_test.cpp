// The step types played by the state of the game: the police and the home, and the registry
// that makes every step type.

#include <gtest/gtest.h>

#include <set>
#include <typeindex>

#include "people_fixture.h"
#include "src/missions/moteur/objectives/obj_evade.h"
#include "src/missions/moteur/objectives/obj_home.h"
#include "src/missions/moteur/objectives/obj_item.h"
#include "src/missions/moteur/objectives/obj_wanted.h"

namespace game::missions {
namespace {

using testing::hold_step;
using testing::PeopleFixture;
using State = MissionRun::State;

using ObjEvadeTest = PeopleFixture;

// hold_step() comes second so that the run goes on once the evade step is done.
// objective<ObjEvade>() then turns null because the step was left, not because the mission ended.
TEST_F(ObjEvadeTest, RaisesTheLevelThenDoneAtZeroStars) {
    ASSERT_TRUE(play(Json::array({{{"type", "semer"}, {"etoiles", 2}}, hold_step()})));
    EXPECT_EQ(world.stars, 2);
    frames(20);
    ObjEvade* step = objective<ObjEvade>();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->progress(), "Semez la police (★★, elle vous cherche)");
    world.seen = true;
    EXPECT_EQ(step->progress(), "Semez la police (★★, elle vous voit)");
    // Zero stars is what completes the step. The step pointer is not used after the next frames,
    // since the run has moved on to another objective by then.
    world.stars = 0;
    frames(10);
    EXPECT_EQ(objective<ObjEvade>(), nullptr);
    EXPECT_EQ(fact("seme"), 1);
    // The tolerance accepts 2.19 to 2.81 s, so the check does not depend on the exact frame in
    // which the step sees the stars gone.
    EXPECT_NEAR(fact("temps_seme").get<double>(), 2.5, 0.31);
}

// The etoiles value is a minimum: a player already at 4 stars is not brought down to 2. The delay
// of 3 s has not run out after 28 frames, and 10 more take it past its end.
TEST_F(ObjEvadeTest, KeepsAHigherLevelAndFailsAfterItsDelay) {
    world.stars = 4;
    ASSERT_TRUE(play(Json::array({{{"type", "semer"}, {"etoiles", 2}, {"delai", 3}}, hold_step()})));
    EXPECT_EQ(world.stars, 4);
    frames(28);
    EXPECT_NE(objective<ObjEvade>(), nullptr);
    frames(10);
    EXPECT_EQ(last_state(), State::FAILED);
    EXPECT_EQ(last_reason(), "pas_seme");
}

using ObjWantedTest = PeopleFixture;

// The two modes of the step are played in turn: rester_sous has to hold for a time, while
// atteindre is done when the level is reached.
TEST_F(ObjWantedTest, StayingUnderOrReachingALevel) {
    ASSERT_TRUE(play(Json::array({{{"type", "recherche"}, {"rester_sous", 1}, {"secondes", 60}}, hold_step()})));
    frames(60, 0.5);  // one call a frame, 30 s
    ObjWanted* step = objective<ObjWanted>();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->progress(), "Restez discret, sans attirer la police (30 s)");
    // 119 frames of 0.5 s make 59.5 s, so the step must still be there, and the 120th reaches 60
    // s. Half a second is exact in binary, so the sum has no rounding to blur that limit.
    frames(59, 0.5);
    EXPECT_NE(objective<ObjWanted>(), nullptr);
    frames(1, 0.5);
    EXPECT_EQ(objective<ObjWanted>(), nullptr);
    EXPECT_EQ(engine->current()->step_id(), "z");
    // The hold step would keep this run going, so it is ended by hand before the next mission is
    // played.
    engine->abandon("test");

    ASSERT_TRUE(play(Json::array({{{"type", "recherche"}, {"rester_sous", 1}, {"secondes", 60}}, hold_step()})));
    frames(100);
    // The limit is strict: with rester_sous at 1, a single star is already too many and fails the
    // run.
    world.stars = 1;
    frames(5);
    EXPECT_EQ(last_state(), State::FAILED);
    EXPECT_EQ(last_reason(), "trop_d_etoiles");

    // The star left by the failed run is cleared, so the next part starts from zero and its 1 star
    // stays short of the 2 asked.
    world.stars = 0;
    ASSERT_TRUE(play(Json::array({{{"type", "recherche"}, {"atteindre", 2}}, hold_step()})));
    EXPECT_EQ(objective<ObjWanted>()->progress(), "Faites-vous remarquer de la police (2 étoiles)");
    world.stars = 1;
    frames(20);
    EXPECT_NE(objective<ObjWanted>(), nullptr);
    world.stars = 2;
    frames(6);
    EXPECT_EQ(objective<ObjWanted>(), nullptr);
}

using ObjHomeTest = PeopleFixture;

// Each case sets the counters, starts the step, changes the counters and reads the score. The
// before values must be in place ahead of play(), because some steps count from what they find at
// their start.
TEST_F(ObjHomeTest, ScoresFromTheHomeCounters) {
    struct Case {
        const char* what;
        Json step;
        std::map<std::string, int64_t> before;  // at the start
        std::map<std::string, int64_t> after;   // then
        int64_t done;
        int64_t total;
    };
    // For placer_meubles the total is the listed pieces plus nombre, here 1 + 2 = 3, and a listed
    // piece counts in both parts: lampe alone gives 1 + 1 = 2. For rapporter_meubles one extra
    // point stands for having no parcel left. Colours and nights are differences from the start,
    // capped at the total: nights going from 7 to 9 score 1 of 1.
    const Case cases[] = {
        {"placer one of the list and one other", {{"type", "placer_meubles"}, {"meubles", {"lampe"}}, {"nombre", 2}},
         {}, {{"pose:lampe", 1}, {"pose", 2}}, 3, 3},
        {"placer that piece alone", {{"type", "placer_meubles"}, {"meubles", {"lampe"}}, {"nombre", 2}},
         {}, {{"pose:lampe", 1}, {"pose", 1}}, 2, 3},
        {"acheter", {{"type", "acheter_meuble"}, {"meubles", {"lampe", "table"}}},
         {}, {{"possede:table", 1}}, 1, 2},
        {"rapporter with a parcel left", {{"type", "rapporter_meubles"}, {"meubles", {"lampe"}}},
         {}, {{"chez_moi:lampe", 1}, {"colis", 1}}, 1, 2},
        {"rapporter all home", {{"type", "rapporter_meubles"}, {"meubles", {"lampe"}}},
         {}, {{"chez_moi:lampe", 1}}, 2, 2},
        {"couleur counts from the start", {{"type", "changer_couleur"}}, {{"couleurs", 4}}, {{"couleurs", 5}}, 1, 1},
        {"couleur before any change", {{"type", "changer_couleur"}, {"nombre", 2}}, {{"couleurs", 4}}, {{"couleurs", 4}}, 0, 2},
        {"dormir", {{"type", "dormir"}}, {{"nuits", 7}}, {{"nuits", 9}}, 1, 1},
        {"meubles not a list", {{"type", "acheter_meuble"}, {"meubles", "lampe"}}, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counters left by the case before would otherwise be added to this one.
        world.home.clear();
        for (const auto& kv : c.before) world.home[kv.first] = kv.second;
        ASSERT_TRUE(play(Json::array({c.step, hold_step()})));
        ObjHome* step = objective<ObjHome>();
        ASSERT_NE(step, nullptr);
        for (const auto& kv : c.after) world.home[kv.first] = kv.second;
        // The score is read before any frame runs, as a completed step is replaced and the pointer
        // would no longer be usable.
        const auto score = step->score();
        EXPECT_EQ(score.first, c.done);
        EXPECT_EQ(score.second, c.total);
        frames(6);
        // The step ends exactly when done reaches total. A meubles value that is not a list scores
        // 0 of 0, so that step completes instead of blocking the mission.
        EXPECT_EQ(objective<ObjHome>() == nullptr, c.done >= c.total);
        if (engine->current()) engine->abandon("test");
    }
}

// The guide follows the state of the parcels. While colis_magasin is above zero it leads to
// retrait; at zero it leads to porte, even though colis is still 2. The total of 3 is the two
// listed pieces plus the point for parcels.
TEST_F(ObjHomeTest, GuidesToTheGoalPlace) {
    world.home_places["retrait"] = Json{{"nom", "le retrait des meubles"}, {"xz", xz_json({100, 0})}};
    world.home_places["porte"] = Json{{"nom", "chez vous"}, {"xz", xz_json({0, 200})}};
    world.home["colis_magasin"] = 2;
    world.home["colis"] = 2;
    ASSERT_TRUE(play(Json::array({{{"type", "rapporter_meubles"}, {"meubles", {"lampe", "table"}}}, hold_step()})));
    frames(3);
    EXPECT_EQ(text_of(world.target, "label"), "le retrait des meubles");
    EXPECT_EQ(engine->current()->objective->progress(), "Rapportez les meubles chez vous (0/3)");
    world.home["colis_magasin"] = 0;
    frames(6);
    EXPECT_EQ(text_of(world.target, "label"), "chez vous");
    engine->abandon("test");

    ASSERT_TRUE(play(Json::array({{{"type", "dormir"}}, hold_step()})));
    frames(3);
    EXPECT_EQ(text_of(world.target, "label"), "chez vous");
    // Once the player is inside there is nowhere left to lead them, so the target is emptied while
    // the step itself goes on.
    world.home["dedans"] = 1;
    frames(6);
    EXPECT_TRUE(world.target.empty());
    EXPECT_EQ(engine->current()->objective->progress(), "Dormez une nuit chez vous");
}

// A whole mission of money, police and home steps, played by the stand-alone world's fields.
TEST(MissionWorldPlays, PaymentPoliceAndHomeToSuccess) {
    // The engine keeps working on this world through its address, so the world is declared first
    // and destroyed after it.
    MissionWorld world;
    testing::StepCatalogue catalogue;
    MissionRegistry registry;
    register_step_types(registry);
    MissionEngine engine(registry, catalogue, &world);
    catalogue.add(Json{{"id", "M16"},
                       {"titre", "Emménager"},
                       {"publics", {"tout_public"}},
                       {"etapes",
                        {{{"id", "loyer"}, {"type", "payer"}, {"centimes", 1250}},
                         {{"id", "calme"}, {"type", "recherche"}, {"rester_sous", 1}, {"secondes", 10}},
                         {{"id", "achat"}, {"type", "acheter_meuble"}, {"meubles", {"lampe"}}},
                         {{"id", "nuit"}, {"type", "dormir"}}}},
                       {"recompense", {{"euros", 500}}}});
    world.cents = 2000;
    ASSERT_TRUE(engine.start("M16"));
    // 15 s cover the payment, which leaves 2000 - 1250 = 750 cents, and the 10 s of the second
    // step. The run then waits at achat, because no lampe is owned yet.
    for (int i = 0; i < 150; ++i) engine.step(0.1);
    ASSERT_NE(engine.current(), nullptr);
    EXPECT_EQ(engine.current()->step_id(), "achat");
    EXPECT_EQ(world.cents, 750);
    world.home["possede:lampe"] = 1;
    for (int i = 0; i < 10; ++i) engine.step(0.1);
    ASSERT_NE(engine.current(), nullptr);
    EXPECT_EQ(engine.current()->step_id(), "nuit");
    // One night completes the last step. No hold step follows it, so the run ends by itself and is
    // read through last().
    world.home["nuits"] = 1;
    for (int i = 0; i < 10; ++i) engine.step(0.1);
    ASSERT_NE(engine.last(), nullptr);
    EXPECT_EQ(engine.last()->state, MissionRun::State::SUCCEEDED);
    EXPECT_EQ(world.paid, 500);
}

// Several type names may share one class, so names and classes are counted apart: 38 names for 31
// classes. Adding a step type changes the first number, and the second only if it brings a new
// class.
TEST(MissionRegistry, EveryTypeHasAClass) {
    MissionRegistry registry;
    register_step_types(registry);
    std::set<std::type_index> classes;
    for (const std::string_view type : MissionRegistry::TYPES) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(registry.has(type));
        const std::unique_ptr<MissionObjective> made = registry.create(type);
        ASSERT_NE(made, nullptr);
        // typeid gives the dynamic class only for an object of a polymorphic type. Applied to the
        // pointer it would give the same static type for every entry.
        const MissionObjective& objective = *made;
        classes.insert(typeid(objective));
    }
    EXPECT_EQ(MissionRegistry::TYPES.size(), 38U);
    EXPECT_EQ(classes.size(), 31U);
    // These two names are a pair that shares ObjItem, which the class count alone would not show.
    for (const char* type : {"livrer", "ramasser"}) {
        const std::unique_ptr<MissionObjective> item = registry.create(type);
        EXPECT_NE(dynamic_cast<ObjItem*>(item.get()), nullptr) << type;
    }
}

}  // namespace
}  // namespace game::missions
