/*
 * Plays whole missions and checks how they end: which failure rule stops a run, what a success
 * pays, and what a replay or a failure leaves behind. A case builds a definition, adds it to the
 * catalogue, starts it, advances time by calling step itself, then reads the outcome from
 * last()->result. An attendre step holds the run until the fact fin is true, so the test decides
 * when it ends. The rule cases at the end replace the world, to control who sits in which car.
 */
#include <limits>

#include <gtest/gtest.h>

#include "mission_fixture.h"

namespace game::missions {
namespace {

using testing::EngineFixture;

using MissionEngineResults = EngineFixture;

// Runs frames of `dt` until `seconds` of run time have passed or the run ended.
void play(MissionEngine& engine, double seconds, double dt = 0.5) {
    // The small margin keeps rounding in the summed time from adding a frame. 300 s at 0.5 s per
    // frame makes 600 steps, and none is taken once the run has ended.
    for (double t = 0.0; t < seconds - 1e-9 && engine.running(); t += dt) engine.step(dt);
}

TEST_F(MissionEngineResults, TimeLimitFromAnAudienceOn) {
    for (const char* kind : {"tout_public", "adulte"}) {
        Json def = mission("M01", {"attendre"});
        def["publics"] = Json::array({"enfant"});
        def["echecs"] = Json::array({{{"type", "temps_max"}, {"secondes", 300}, {"a_partir_de", "adulte"}}});
        catalogue.add(def);
        world.kind = kind;
        ASSERT_TRUE(engine->start("M01", {{"force", true}}));
        play(*engine, 300.0);
        EXPECT_TRUE(engine->running()) << kind;
        // At exactly 300 s the run still goes on, so the limit has to be exceeded: 300.5 s ends it
        // for adulte. For tout_public, below the audience named in a_partir_de, the rule does not
        // apply.
        engine->step(0.5);
        EXPECT_EQ(engine->running(), std::string(kind) == "tout_public") << kind;
        if (engine->running()) engine->abandon();
        else EXPECT_EQ(engine->last()->result["raison"], "temps_max");
    }
}

TEST_F(MissionEngineResults, WantedLevelRuleDuringItsStepOnly) {
    Json def = mission("M01", {"attendre", "attendre"});
    def["echecs"] = Json::array({{{"type", "etoiles"}, {"max", 1}, {"etapes", {"b"}}},
                                 {{"type", "temps_max"}, {"secondes", "60"}}});  // a text never expires
    catalogue.add(def);
    ASSERT_TRUE(engine->start("M01"));
    world.stars = 2;
    play(*engine, 100.0);
    ASSERT_TRUE(engine->running());  // step a, and a limit in the wrong type
    // The level has to drop before step b begins, since the rule allows one star at most and two
    // would end the run there. In step a the same two stars had no effect.
    world.stars = 1;
    engine->current()->facts["fin"] = true;
    engine->step(0.3);
    ASSERT_EQ(engine->current()->step_id(), "b");
    // Step b is an attendre as well, so a fin left in the facts would end it at once.
    engine->current()->facts.erase("fin");
    play(*engine, 5.0);
    EXPECT_TRUE(engine->running());
    world.stars = 2;
    engine->step(0.1);
    EXPECT_EQ(engine->last()->result["raison"], "etoiles");
}

TEST_F(MissionEngineResults, RewardWithTheBonusesThatHold) {
    Json def = mission("M01", {"attendre"});
    // The first bonus holds because the run ends before 600 s. The second needs chocs above 0 and
    // is left out. The third has no condition, so it is listed, with the default label and 0
    // euros. The total is 2000 + 500 + 0 = 2500.
    def["recompense"] = Json{{"euros", 2000},
                             {"bonus", {{{"libelle", "Rapide"}, {"euros", 500}, {"si", {{{"fait", "temps"}, {"op", "<"}, {"valeur", 600}}}}},
                                        {{"euros", 300}, {"si", {{{"fait", "chocs"}, {"op", ">"}, {"valeur", 0}}}}},
                                        {{"euros", "100"}}}}};  // euros in the wrong type: 0
    def["textes"] = Json{{"reussite", "Bravo"}};
    catalogue.add(def);
    world.cents = 100;
    ASSERT_TRUE(engine->start("M01"));
    play(*engine, 589.5);
    engine->current()->facts["fin"] = true;
    // The note is cut to a whole number, not rounded, so 4.9 is reported as 4.
    engine->current()->facts["note"] = 4.9;
    play(*engine, 1.0);
    ASSERT_FALSE(engine->running());
    const Json& r = engine->last()->result;
    EXPECT_TRUE(r["ok"].get<bool>());
    EXPECT_EQ(r["euros"], 2000);
    ASSERT_EQ(r["bonus"].size(), 2U);
    EXPECT_EQ(r["bonus"][0]["libelle"], "Rapide");
    EXPECT_EQ(r["bonus"][1]["libelle"], "Bonus");
    EXPECT_EQ(r["bonus"][1]["euros"], 0);
    EXPECT_EQ(r["total"], 2500);
    EXPECT_EQ(r["note"], 4);
    EXPECT_EQ(r["texte"], "Bravo");
    EXPECT_EQ(world.paid, 2500);
    EXPECT_EQ(world.cents, 2600);
    EXPECT_EQ(world.saves, (std::vector<std::string>{"mission_lancee", "mission_reussie"}));
    EXPECT_EQ(engine->progress().entry("M01")["gain"], 2500);
}

TEST_F(MissionEngineResults, ReplayPaysNothingAndGrantsNothing) {
    Json def = mission("M01", {"aller_a", "aller_a"});
    def["recompense"] = Json{{"euros", 2000}, {"deblocages", {"studio"}}};
    def["etapes"][0]["debloque"] = Json::array({"cle"});
    catalogue.add(def);
    ASSERT_TRUE(engine->start("M01"));
    play(*engine, 2.0);
    ASSERT_EQ(world.paid, 2000);
    // Emptied so that anything granted by the replay would show. The mission has two sources of
    // unlocks, the reward and the first step, and neither may add one again.
    engine->progress().unlocks.clear();
    ASSERT_TRUE(engine->start("M01", {{"rejouer", true}}));
    play(*engine, 2.0);
    const Json& r = engine->last()->result;
    EXPECT_TRUE(r["ok"].get<bool>());
    EXPECT_TRUE(r["rejouee"].get<bool>());
    EXPECT_EQ(r["total"], 0);
    EXPECT_TRUE(r["bonus"].empty());
    EXPECT_EQ(world.paid, 2000);
    EXPECT_EQ(engine->progress().entry("M01")["rejouees"], 1);
    EXPECT_EQ(engine->progress().entry("M01")["reussites"], 1);
    EXPECT_TRUE(engine->progress().unlocks.empty());
}

TEST_F(MissionEngineResults, StepUnlockKeptAfterALaterFailure) {
    Json def = mission("M01", {"aller_a", "attendre"});
    // The unlock is granted when the step ends, not when the mission does, which is why the later
    // failure does not take it back. Naming it twice still stores it once.
    def["etapes"][0]["debloque"] = Json::array({"cle", "cle"});
    catalogue.add(def);
    ASSERT_TRUE(engine->start("M01"));
    engine->step(0.1);
    EXPECT_TRUE(engine->has_unlock("cle"));
    engine->fail("objectif");
    EXPECT_TRUE(engine->has_unlock("cle"));
    EXPECT_EQ(engine->progress().unlocks.size(), 1U);
    EXPECT_EQ(engine->last()->result["total"], 0);
}

TEST_F(MissionEngineResults, NewlyOfferedSequelsAreListed) {
    catalogue.add(mission("M01", {"aller_a"}));
    Json sequel = mission("M02", {"aller_a"});
    // M02 opens with the success of M01 and is therefore news in the result. M03 has no condition
    // and was on offer before the run, so it is not listed.
    sequel["conditions"] = Json::array({{{"fait", "faite"}, {"valeur", "M01"}}});
    catalogue.add(sequel);
    catalogue.add(mission("M03", {"aller_a"}));
    ASSERT_TRUE(engine->start("M01"));
    engine->step(0.1);
    EXPECT_EQ(engine->last()->result["debloque"], Json::array({"Mission M02"}));
}

}  // namespace
}  // namespace game::missions

namespace game::missions {
namespace {

TEST_F(MissionEngineResults, WrongTypedKeysCountAsAbsent) {
    Json def = testing::EngineFixture::mission("M01", {"aller_a"});
    def["echecs"] = "temps_max";
    def["acteurs"] = 5;
    def["rencontres"] = Json{{"id", "r"}};
    def["recompense"] = Json{{"euros", "2000"}, {"bonus", {{{"euros", 1.0e300}}, {{"euros", 5000}}}}};
    catalogue.add(def);
    // Paying adds to the balance, so it starts at 0 to leave room for the largest int64.
    world.cents = 0;
    ASSERT_TRUE(engine->start("M01"));
    engine->step(0.1);
    const Json& r = engine->last()->result;
    ASSERT_TRUE(r["ok"].get<bool>());
    EXPECT_EQ(r["euros"], 0);
    // A real beyond the whole numbers is clamped, never cut into garbage, and the sum saturates.
    EXPECT_EQ(r["bonus"][0]["euros"], std::numeric_limits<int64_t>::max() - 1023);
    // Doubles just below 2^63 lie 1024 apart, so the largest one that fits is 2^63 - 1024, which
    // is max() - 1023. Adding the second bonus of 5000 would pass the limit, and the sum stops at
    // max() instead of wrapping.
    EXPECT_EQ(r["total"], std::numeric_limits<int64_t>::max());
    EXPECT_EQ(world.paid, r["total"].get<int64_t>());
}

}  // namespace
}  // namespace game::missions

namespace game::missions {
namespace {

// A world whose client sits in the car while `seated` says so.
class RideWorld : public MissionWorld {
public:
    [[nodiscard]] bool passenger_seated(NodeRef /*handler*/) const override { return seated; }
    // Stays true in the cases below, so what varies is whether a client was reported aboard and
    // where the player sits.
    bool seated = true;
};

struct MissionEngineRules : testing::EngineFixture {
    MissionEngineRules() { engine->set_world(&ride); }
    RideWorld ride;
    engine::Node car_node{"Voiture"};
    engine::Node handler_node{"Client"};
};

TEST_F(MissionEngineRules, EachRuleFailsOnItsOwnTest) {
    struct Case {
        const char* what;
        Json rule;
        std::function<void(MissionEngine&, RideWorld&, engine::Node&, engine::Node&)> set_up;
        const char* reason;  // "" when the run goes on
    };
    const auto board = [](MissionEngine& e, RideWorld&, engine::Node& car, engine::Node& handler) {
        e.on_boarded("client", NodeRef(&handler), NodeRef(&car));
    };
    // The mission is the same in each case and carries the one rule under test. The pairs show
    // both sides of a rule: a vehicle recorded under v with an empty reference is lost, while w
    // was never recorded and cannot be.
    const Case cases[] = {
        {"client seated, player out of the car", {{"type", "client_descendu"}}, board, "client_descendu"},
        {"client seated, player driving", {{"type", "client_descendu"}},
         [&](MissionEngine& e, RideWorld& w, engine::Node& car, engine::Node& h) { board(e, w, car, h); w.car = NodeRef(&car); }, ""},
        {"no client aboard", {{"type", "client_descendu"}}, nullptr, ""},
        {"client got out", {{"type", "client_descendu"}},
         [&](MissionEngine& e, RideWorld& w, engine::Node& car, engine::Node& h) { board(e, w, car, h); e.on_alighted("client"); }, ""},
        {"step time over", {{"type", "temps_etape"}, {"etape", "a"}, {"secondes", 0.5}}, nullptr, "temps_etape"},
        {"another step's time", {{"type", "temps_etape"}, {"etape", "b"}, {"secondes", 0.5}}, nullptr, ""},
        {"client waited too long", {{"type", "client_parti"}, {"etape", "a"}, {"secondes", 0.5}}, nullptr, "client_parti"},
        {"car of the client kept", {{"type", "vehicule_detruit"}}, board, ""},
        {"car of the client destroyed", {{"type", "vehicule_detruit"}},
         [](MissionEngine& e, RideWorld&, engine::Node&, engine::Node& h) {
             // The wreck is deleted when this function returns, so the run is left with a
             // reference to a node that no longer exists. car_node belongs to the fixture and
             // outlives the run, which gives the opposite case.
             auto wreck = std::make_unique<engine::Node>("Epave");
             e.on_boarded("client", NodeRef(&h), NodeRef(wreck.get()));
         },
         "vehicule_detruit"},
        {"mission vehicle gone", {{"type", "vehicule_perdu"}, {"cible", "v"}},
         [](MissionEngine& e, RideWorld&, engine::Node&, engine::Node&) { e.current()->set_vehicle("v", NodeRef{}); }, "vehicule_perdu"},
        {"no such mission vehicle", {{"type", "vehicule_perdu"}, {"cible", "w"}}, nullptr, ""},
        {"driving", {{"type", "en_voiture"}},
         [](MissionEngine&, RideWorld& w, engine::Node& car, engine::Node&) { w.car = NodeRef(&car); }, "en_voiture"},
        {"unknown type", {{"type", "pluie"}}, nullptr, ""},
    };
    for (const Case& c : cases) {
        Json def = mission("M01", {"attendre"});
        def["echecs"] = Json::array({c.rule});
        catalogue.add(def);
        // Some cases put the player in a car, and that would carry over into the next one.
        ride.car = {};
        ASSERT_TRUE(engine->start("M01", {{"force", true}})) << c.what;
        if (c.set_up) c.set_up(*engine, ride, car_node, handler_node);
        // One step of 1.0 s goes past the 0.5 s limits in the table.
        engine->step(1.0);
        EXPECT_EQ(engine->running(), std::string(c.reason).empty()) << c.what;
        if (engine->running()) engine->abandon();
        else EXPECT_EQ(engine->last()->result["raison"], c.reason) << c.what;
    }
}

TEST_F(MissionEngineRules, FirstListedRuleGivesTheReason) {
    Json def = mission("M01", {"attendre"});
    // Both rules are broken in the same step: one star with no max given, and 1 s against a limit
    // of 0. The order in the list decides the reason.
    def["echecs"] = Json::array({{{"type", "etoiles"}}, {{"type", "temps_max"}, {"secondes", 0}}});
    catalogue.add(def);
    ASSERT_TRUE(engine->start("M01"));
    ride.stars = 1;
    engine->step(1.0);
    EXPECT_EQ(engine->last()->result["raison"], "etoiles");
}

TEST_F(MissionEngineRules, GiverAndFirstStepOptions) {
    Json def = mission("M01", {"attendre", "attendre"});
    def["donneur"] = Json{{"acteur", "vendeuse"}};
    catalogue.add(def);
    engine::Node giver("Vendeuse");
    // A step index past the end is brought back to the last step, here 9 to 1. The node passed as
    // giver becomes the actor named in donneur and counts as already spoken to.
    ASSERT_TRUE(engine->start("M01", {{"etape", 9}}, NodeRef(&giver)));
    MissionRun* run = engine->current();
    EXPECT_EQ(run->step_index, 1);
    EXPECT_EQ(run->actor("vendeuse"), NodeRef(&giver));
    EXPECT_TRUE(run->talked.contains("vendeuse"));
    EXPECT_TRUE(ride.locked);
    engine->abandon();
    EXPECT_FALSE(ride.locked);
}

}  // namespace
}  // namespace game::missions
