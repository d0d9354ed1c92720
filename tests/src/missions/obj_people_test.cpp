// The step types played against or with people on foot.

#include <gtest/gtest.h>

#include <algorithm>

#include "people_fixture.h"
#include "src/missions/moteur/objectives/obj_catch.h"
#include "src/missions/moteur/objectives/obj_flee.h"
#include "src/missions/moteur/objectives/obj_follow.h"
#include "src/missions/moteur/objectives/obj_hold_zone.h"
#include "src/missions/moteur/objectives/obj_intimidate.h"
#include "src/missions/moteur/objectives/obj_neutralise.h"

namespace game::missions {
namespace {

using testing::hold_step;
using testing::PeopleFixture;
using State = MissionRun::State;

// Checks the mission steps that involve people: following, escorting, catching, fleeing,
// mastering, intimidating and holding a zone. A test plays a JSON mission through the engine,
// changes the fake world by hand (positions, hostile states, blows, vehicles), runs frames, then
// reads the step, the facts, the world or how the run ended. The places lie on the x axis, so a
// distance between them is a plain difference of x. The step under test is followed by hold_step,
// whose id is z: reaching z shows that the step ended without failing the mission. objective<T>()
// gives null once its step is over, which is how tests see the end.
struct OnFootFixture : PeopleFixture {
    OnFootFixture() {
        add_place("depart", {0, 0}, "le départ");
        add_place("fin", {100, 0}, "la fin");
        add_place("loin", {1000, 0}, "au loin");
    }
    static Json paul() { return Json::array({{{"role", "paul"}, {"nom", "Paul"}, {"lieu", "depart"}}}); }
    // Frames of 0.1 s while the step of class T runs, up to `seconds`; the seconds it ran.
    template <class T>
    double run_for(double seconds, glm::dvec2 offset = {0, 0}) {
        // The margin of 1e-9 absorbs the rounding of repeated 0.1 additions, which could otherwise
        // let one frame too many run.
        double t = 0.0;
        while (t < seconds - 1e-9 && objective<T>()) {
            // Placed anew before each frame, so the player keeps the same distance from a person
            // who walks. A zero offset means "leave the player alone", not "stand on the person".
            if (offset != glm::dvec2(0, 0)) world.pos = objective<T>()->actor_xz() + offset;
            frames(1);
            t += 0.1;
        }
        return t;
    }
    // Plays `step` inside a group that ends after 1 s while the mission goes on, so that the
    // step is cleaned up mid-run; the role's actor.
    NodeRef end_mid_run(const Json& step, const std::string& role = "paul") {
        // The mode un_parmi ends the group with its first finished step. The recherche step needs
        // only 1 s under its limit, so it finishes first and the tested step is cleaned up
        // unfinished.
        EXPECT_TRUE(play(Json::array({{{"type", "groupe"}, {"mode", "un_parmi"},
                                       {"etapes", {step, {{"type", "recherche"}, {"rester_sous", 1}, {"secondes", 1}}}}},
                                      hold_step()}),
                         Json::array({{{"role", role}, {"nom", "Paul"}, {"lieu", "depart"}}})));
        // 0.3 s lets the step place and, if it does so, arm its actor, while the group still has
        // most of its second left.
        frames(3);
        // Fetched while the step still runs, so that the caller can check afterwards what became
        // of this person.
        const NodeRef who = actor(role);
        EXPECT_TRUE(who);
        // One role, so one hostile at most, and none when the world has fights switched off.
        EXPECT_EQ(world.hostile_states.size(), world.hostiles_on ? 1U : 0U);
        // Brings the total to 1.8 s, past the 1 s that ends the group.
        frames(15);
        EXPECT_EQ(engine->current()->step_id(), "z");
        return who;
    }
    // Compares object ids, since world.held records the people told to stay put by id.
    [[nodiscard]] bool held(NodeRef who) const {
        return std::find(world.held.begin(), world.held.end(), who.object_id()) != world.held.end();
    }
};

using ObjFollowTest = OnFootFixture;

TEST_F(ObjFollowTest, SuspicionRisesByDistanceUntilSpotted) {
    world.spawns = false;  // the ghost stands for the person
    struct Case {
        double metres;
        double fails_after;  // s
    };
    // Suspicion goes from 0 to 1 at a rate set by distance: 0.5 per second at 3 m fills it in 2 s,
    // 0.25 per second at 6 m in 4 s.
    for (const Case c : {Case{3, 2.0}, Case{6, 4.0}}) {
        SCOPED_TRACE(c.metres);
        // A speed of 0 keeps the person at depart, so only the offset given to run_for decides the
        // distance.
        ASSERT_TRUE(play(Json::array({{{"type", "suivre"}, {"acteur", "paul"}, {"lieux", {"loin"}}, {"vitesse", 0}}, hold_step()}),
                         paul()));
        // The 10 s are only a ceiling: the loop stops by itself when the step fails, and t is then
        // the time to being spotted.
        const double t = run_for<ObjFollow>(10, {-c.metres, 0});
        EXPECT_EQ(last_state(), State::FAILED);
        EXPECT_EQ(last_reason(), "repere");
        EXPECT_NEAR(t, c.fails_after, 0.25);
    }
    ASSERT_TRUE(play(Json::array({{{"type", "suivre"}, {"acteur", "paul"}, {"lieux", {"loin"}}, {"vitesse", 0}}, hold_step()}),
                     paul()));
    (void)run_for<ObjFollow>(2, {-6, 0});
    ObjFollow* step = objective<ObjFollow>();
    ASSERT_NE(step, nullptr);
    // 2 s at 6 m, at 0.25 per second, is half of the way to being spotted.
    EXPECT_NEAR(step->suspicion, 0.5, 0.06);
    // The fact mirrors the field exactly, hence the strict equality.
    EXPECT_EQ(fact("soupcon"), step->suspicion);
    const double before = step->suspicion;
    (void)run_for<ObjFollow>(3, {-20, 0});
    // Far enough away, suspicion falls by 0.1 per second, so 3 s at 20 m take off 0.3. It is
    // slower to lose than to gain at 6 m.
    EXPECT_NEAR(before - step->suspicion, 0.3, 0.03);
    EXPECT_NE(step->progress().find("Suivez Paul sans vous faire voir — méfiance : "), std::string::npos);
    engine->abandon("test");
    // soupcon belongs to the running step and is removed when that ends, even when the mission is
    // abandoned.
    EXPECT_FALSE(engine->last()->facts.contains("soupcon"));
}

TEST_F(ObjFollowTest, LostFarAwayUnlessBackInTime) {
    world.spawns = false;
    const Json steps = Json::array({{{"type", "suivre"}, {"acteur", "paul"}, {"lieux", {"loin"}}, {"vitesse", 0}}, hold_step()});
    ASSERT_TRUE(play(steps, paul()));
    (void)run_for<ObjFollow>(15, {-45, 0});
    // Still running after 15 s at 45 m: being too far warns the player first and fails only later.
    ObjFollow* step = objective<ObjFollow>();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->progress(), "Suivez Paul sans vous faire voir — vous l'avez perdu de vue");
    (void)run_for<ObjFollow>(1, {-39, 0});
    // One second at 39 m clears the count fully instead of winding it down, so the limit for being
    // lost lies between 39 and 45 m.
    EXPECT_EQ(step->lost, 0.0);
    EXPECT_EQ(step->progress(), "Suivez Paul sans vous faire voir");
    (void)run_for<ObjFollow>(15, {-45, 0});
    // 30 s were spent at 45 m in all, but in two stretches of 15 s, and only an unbroken stretch
    // counts towards the failure.
    EXPECT_NE(objective<ObjFollow>(), nullptr);
    engine->abandon("test");
    // A new run starts with no time lost, so this one measures the whole delay.
    ASSERT_TRUE(play(steps, paul()));
    const double t = run_for<ObjFollow>(30, {-45, 0});
    EXPECT_EQ(last_reason(), "perdu");
    // The delay is 20 s, and the extra 0.1 is the frame that steps past it.
    EXPECT_NEAR(t, 20.1, 0.25);
}

// The world refuses walk orders here, so the step moves the person's node itself along the path.
TEST_F(ObjFollowTest, TheGhostCarriesAPersonWithoutWalkOrder) {
    ASSERT_TRUE(play(Json::array({{{"type", "suivre"}, {"acteur", "paul"}, {"lieux", {"fin"}}}, hold_step()}), paul()));
    frames(1);
    const NodeRef who = actor("paul");
    ASSERT_TRUE(who);
    EXPECT_GE(world.walk_orders, 1);  // asked, refused: asked again at every call
    (void)run_for<ObjFollow>(10, {-10, 0});
    glm::dvec2 xz;
    // Reads the node of the person and not the position kept by the step, which proves that the
    // node is really carried along.
    ASSERT_TRUE(node_xz(who, xz));
    EXPECT_NEAR(xz.x, 14.0, 0.5);  // 1.4 m/s
    EXPECT_EQ(text_of(world.target, "label"), "Paul");
    const double t = run_for<ObjFollow>(120, {-10, 0});
    EXPECT_EQ(objective<ObjFollow>(), nullptr);
    // The step ends 3 m before the last point: 97 m at 1.4 m/s take about 69.3 s, of which 10 were
    // already run.
    EXPECT_NEAR(10 + t, 97.0 / 1.4, 0.5);
    EXPECT_EQ(engine->current()->step_id(), "z");
}

TEST_F(ObjFollowTest, AnEscortedPersonWaitsForThePlayer) {
    world.walks = true;
    ASSERT_TRUE(play(Json::array({{{"type", "escorter"}, {"acteur", "paul"}, {"lieux", {"fin"}}}, hold_step()}), paul()));
    frames(3);
    const NodeRef who = actor("paul");
    ASSERT_TRUE(who);
    ObjFollow* step = objective<ObjFollow>();
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->walking);
    // An accepted order is not repeated, unlike a refused one: three frames still make one order.
    EXPECT_EQ(world.walk_orders, 1);
    EXPECT_EQ(step->progress(), "Accompagnez Paul");
    // The fake world accepts the order but moves nobody, so the test puts the person where the
    // walk would have led.
    move(who, {30, 0});
    world.pos = {15, 0};  // 15 m behind
    frames(3);
    EXPECT_FALSE(step->walking);
    EXPECT_TRUE(held(who));
    world.pos = {20, 0};  // within 12 m
    frames(3);
    EXPECT_TRUE(step->walking);
    // Starting again needs a new order, because holding the person put an end to the first.
    EXPECT_EQ(world.walk_orders, 2);
    move(who, {99, 0});
    world.pos = {79, 0};  // at the last point, the player 20 m behind
    frames(10);
    // Arriving is not enough: for an escort the step also waits until the player is near.
    EXPECT_NE(objective<ObjFollow>(), nullptr);
    world.pos = {90, 0};
    frames(3);
    EXPECT_EQ(objective<ObjFollow>(), nullptr);
    // Guards the next line: a failed mission would leave no current run to read.
    ASSERT_NE(engine->current(), nullptr);
    EXPECT_EQ(engine->current()->step_id(), "z");
}

TEST_F(ObjFollowTest, TheGhostStopsWhileTheEscortFallsBehind) {
    world.spawns = false;
    ASSERT_TRUE(play(Json::array({{{"type", "escorter"}, {"acteur", "paul"}, {"lieux", {"fin"}}}, hold_step()}), paul()));
    world.pos = {0, 0};
    frames(100);  // the person walks off and waits 12 m away
    ObjFollow* step = objective<ObjFollow>();
    ASSERT_NE(step, nullptr);
    // At 1.4 m/s, 10 s would give 14 m. The person stops at 12 because the player stayed at 0.
    EXPECT_NEAR(step->actor_xz().x, 12.0, 0.3);
    (void)run_for<ObjFollow>(5, {-5, 0});
    // With the player 5 m behind, the walk resumes: 5 s add about 7 m to the 12, giving about 19.
    EXPECT_GT(step->actor_xz().x, 17.0);
}

TEST_F(ObjFollowTest, AWalkingPersonIsHeldAtTheStepsEnd) {
    world.walks = true;
    const NodeRef who = end_mid_run({{"type", "suivre"}, {"acteur", "paul"}, {"lieux", {"loin"}}});
    EXPECT_TRUE(held(who));
    // The group ended but the mission did not, so the fact must be gone from the run that goes on.
    EXPECT_FALSE(engine->current()->facts.contains("soupcon"));
}

using ObjCatchTest = OnFootFixture;

TEST_F(ObjCatchTest, CaughtOnFootWithTheLineNotFromACar) {
    world.walks = true;
    ASSERT_TRUE(play(Json::array({{{"type", "rattraper"}, {"acteur", "paul"}, {"lieux", {"fin"}},
                                   {"replique", {{"qui", "Paul"}, {"texte", "D'accord, d'accord !"}}}},
                                  hold_step()}),
                     paul()));
    frames(3);
    const NodeRef who = actor("paul");
    ASSERT_TRUE(who);
    EXPECT_EQ(world.walk_orders, 1);
    // Compared with the constant of the step, so a change of speed there needs no change here.
    EXPECT_EQ(world.walk_speed, ObjCatch::SPEED);
    move(who, {40, 0});
    // The position passed in decides: 2 m from the person is within reach, and 3 m on the next
    // line is not.
    EXPECT_EQ(engine->action_hint({38, 0}), "arrêter Paul");
    EXPECT_EQ(engine->action_hint({37, 0}), "");
    world.vehicle = make_car({38, 0});
    EXPECT_EQ(engine->action_hint({38, 0}), "");
    // The key must be refused along with the hint, or a player could catch somebody from the
    // driver's seat.
    EXPECT_FALSE(engine->interact({38, 0}));
    world.vehicle = NodeRef{};
    ASSERT_TRUE(engine->interact({38, 0}));
    // Held at the key press itself, before another frame runs, so the person does not walk on
    // during the line.
    EXPECT_TRUE(held(who));
    EXPECT_EQ(engine->line_text(), "D'accord, d'accord !");
    frames(3);
    EXPECT_EQ(objective<ObjCatch>(), nullptr);
    EXPECT_EQ(engine->current()->step_id(), "z");
}

TEST_F(ObjCatchTest, ThePathsEndOutOfReachIsAnEscape) {
    ASSERT_TRUE(play(Json::array({{{"type", "rattraper"}, {"acteur", "paul"}, {"lieux", {"fin"}}}, hold_step()}), paul()));
    frames(5);
    EXPECT_GE(world.walk_orders, 2);  // refused, asked again
    const NodeRef who = actor("paul");
    ASSERT_TRUE(who);
    world.car = make_car({98, 0});  // right beside, but in a car
    // One metre before fin already counts as the end of the path, as the 3 m margin of a followed
    // person does.
    move(who, {99, 0});
    frames(3);
    EXPECT_EQ(last_state(), State::FAILED);
    EXPECT_EQ(last_reason(), "enfui");
}

TEST_F(ObjCatchTest, AFightMustBeWon) {
    world.fights = true;
    // The line is given so that its absence at the end means something.
    ASSERT_TRUE(play(Json::array({{{"type", "rattraper"}, {"acteur", "paul"}, {"combat", true},
                                   {"replique", {{"texte", "Aïe."}}}},
                                  hold_step()}),
                     paul()));
    frames(2);
    ASSERT_TRUE(engine->interact({1, 0}));
    frames(10);
    ObjCatch* step = objective<ObjCatch>();
    // One second after the key the step still runs: with combat the key starts the fight and does
    // not catch.
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->fighting);
    EXPECT_EQ(engine->action_hint({1, 0}), "");
    world.won = true;
    frames(3);
    EXPECT_EQ(objective<ObjCatch>(), nullptr);
    // A person beaten in a fight is neither held nor made to say the line, unlike one caught with
    // the key.
    EXPECT_TRUE(world.held.empty());
    EXPECT_TRUE(engine->line_text().empty());
}

using ObjFleeTest = OnFootFixture;

TEST_F(ObjFleeTest, AKnockedOutPursuerNoLongerCounts) {
    add_place("poste", {120, 0});
    world.pos = {110, 0};
    ASSERT_TRUE(play(Json::array({{{"type", "fuir"}, {"lieu", "depart"}, {"acteurs", {"vigile"}}}, hold_step()}),
                     Json::array({{{"role", "vigile"}, {"nom", "le vigile"}, {"lieu", "poste"}}})));
    frames(5);
    ObjFlee* step = objective<ObjFlee>();
    ASSERT_NE(step, nullptr);
    // 90 is the 100 m required less the 10 m to the guard. Distance from depart is no longer the
    // obstacle, as the player is already 110 m from there.
    EXPECT_EQ(step->progress(), "Éloignez-vous (90 m)");
    // An alerted guard still counts as a pursuer. Only hors_combat takes him out of the reckoning.
    world.hostile_states[actor("vigile").object_id()] = "alerte";
    frames(5);
    EXPECT_NE(objective<ObjFlee>(), nullptr);
    world.hostile_states[actor("vigile").object_id()] = "hors_combat";
    frames(5);
    EXPECT_EQ(objective<ObjFlee>(), nullptr);
}

TEST_F(ObjFleeTest, FromWhereThePlayerStoodWithinTheDelay) {
    world.pos = {500, 500};
    // Without a lieu, the distance is measured from where the player stood when the step began: 30
    // m of the 50 are done after the move, so 20 remain.
    ASSERT_TRUE(play(Json::array({{{"type", "fuir"}, {"distance", 50}, {"delai", 5}}, hold_step()})));
    world.pos = {530, 500};
    frames(30);
    EXPECT_EQ(objective<ObjFlee>()->progress(), "Éloignez-vous (20 m)");
    // Brings the total to 6 s, past the delay of 5.
    frames(30);
    EXPECT_EQ(last_reason(), "rattrape");
}

// Puts Bruno 10 m from Albert, so that a key press beside one is out of reach of the other.
struct ObjNeutraliseTest : OnFootFixture {
    ObjNeutraliseTest() { add_place("bar", {10, 0}); }
    static Json pair() {
        return Json::array({{{"role", "albert"}, {"nom", "Albert"}, {"lieu", "depart"}},
                            {{"role", "bruno"}, {"nom", "Bruno"}, {"lieu", "bar"}}});
    }
    static Json step() {
        return Json{{"type", "neutraliser"}, {"acteurs", {"albert", "bruno"}}, {"vue", 12}, {"provoque", true}};
    }
};

TEST_F(ObjNeutraliseTest, WithoutFightsBothAreMasteredPeacefully) {
    world.pos = {4, 0};
    ASSERT_TRUE(play(Json::array({step(), hold_step()}), pair()));
    frames(3);
    ObjNeutralise* n = objective<ObjNeutralise>();
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(world.hostile_states.empty());  // both stay calm
    EXPECT_EQ(n->progress(), "Maîtrisez Albert, Bruno (0/2)");
    EXPECT_EQ(text_of(world.target, "label"), "Albert");
    EXPECT_EQ(engine->action_hint({2, 0}), "maîtriser Albert");
    // Albert is 4 m away and Bruno 6, both too far for the key.
    EXPECT_EQ(engine->action_hint({4, 0}), "");
    world.vehicle = make_car({2, 0});
    EXPECT_EQ(engine->action_hint({2, 0}), "");
    world.vehicle = NodeRef{};
    ASSERT_TRUE(engine->interact({2, 0}));
    frames(3);
    EXPECT_EQ(fact("neutralises"), 1);
    // Only those still to be mastered are listed, which also keeps Albert from answering the key
    // again below.
    EXPECT_EQ(n->remaining(), std::vector<std::string>{"bruno"});
    EXPECT_EQ(engine->action_hint({2, 0}), "");
    EXPECT_EQ(engine->action_hint({8, 0}), "maîtriser Bruno");
    ASSERT_TRUE(engine->interact({8, 0}));
    frames(3);
    EXPECT_EQ(objective<ObjNeutralise>(), nullptr);
    // The count stays in the facts after the step has ended, unlike soupcon, so later steps can
    // read it.
    EXPECT_EQ(engine->current()->facts["neutralises"], 2);
}

TEST_F(ObjNeutraliseTest, FightsTakeTheOptionsAndEndCalm) {
    world.hostiles_on = true;
    // The step ends while the mission goes on: a group that ends with its first finished step.
    ASSERT_TRUE(play(Json::array({{{"type", "groupe"}, {"mode", "un_parmi"},
                                   {"etapes", {step(), {{"type", "recherche"}, {"rester_sous", 1}, {"secondes", 2}}}}},
                                  hold_step()}),
                     pair()));
    frames(3);
    EXPECT_EQ(world.hostile_states.size(), 2U);
    // Exact equality: the options of the step reach the world, and nothing else is added to them.
    EXPECT_EQ(world.hostile_opts, (Json{{"vue", 12}, {"provoque", true}}));
    EXPECT_EQ(engine->action_hint({1, 0}), "");  // a hostile is not mastered with a key
    const NodeRef albert = actor("albert");
    const NodeRef bruno = actor("bruno");
    world.hostile_states[albert.object_id()] = "hors_combat";
    frames(3);
    EXPECT_EQ(fact("neutralises"), 1);
    // With the 6 frames before, 2.6 s have passed, and the 2 s step has ended the group with Bruno
    // still standing.
    frames(20);
    ASSERT_EQ(engine->current()->step_id(), "z");
    EXPECT_FALSE(world.hostile_states.contains(bruno.object_id()));  // calmed
    EXPECT_TRUE(held(bruno));
    // The clean-up leaves a knocked-out person as he is. Calming or holding him would put him back
    // on his feet.
    EXPECT_EQ(world.hostile_states[albert.object_id()], "hors_combat");
    EXPECT_FALSE(held(albert));
}

using ObjIntimidateTest = OnFootFixture;

TEST_F(ObjIntimidateTest, BlowsWhereFightsExistTheKeyElsewhere) {
    for (const bool fights : {true, false}) {
        SCOPED_TRACE(fights ? "adulte" : "tout_public");
        world.hostiles_on = fights;
        // Both passes share one world, so what the first left behind must go before the second is
        // checked.
        world.hostile_states.clear();
        world.held.clear();
        ASSERT_TRUE(play(Json::array({{{"type", "intimider"}, {"acteur", "paul"}, {"coups", 2},
                                       {"replique", {{"texte", "C'est bon, je parle."}}}},
                                      hold_step()}),
                         paul()));
        frames(3);
        const NodeRef who = actor("paul");
        ASSERT_TRUE(who);
        ObjIntimidate* step = objective<ObjIntimidate>();
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->armed, fights);
        if (fights) {
            EXPECT_EQ(world.hostile_opts, (Json{{"passif", true}, {"resistance", 99}}));
            EXPECT_EQ(engine->action_hint({1, 0}), "");
            world.hit_counts[who.object_id()] = 1;
            // One blow of the two required changes nothing.
            frames(3);
            EXPECT_NE(objective<ObjIntimidate>(), nullptr);
            world.hit_counts[who.object_id()] = 2;
        } else {
            EXPECT_EQ(engine->action_hint({1, 0}), "impressionner Paul");
            EXPECT_EQ(engine->action_hint({3, 0}), "");
            // A single key press is enough where there are no fights: coups counts blows only.
            ASSERT_TRUE(engine->interact({1, 0}));
        }
        frames(3);
        EXPECT_EQ(objective<ObjIntimidate>(), nullptr);
        EXPECT_EQ(fact("intimide"), 1);
        // Giving in also ends the hostility, so that the person can be held and speak.
        EXPECT_TRUE(world.hostile_states.empty());
        EXPECT_TRUE(held(who));
        EXPECT_EQ(engine->line_text(), "C'est bon, je parle.");
        // Ends the run, which hold_step would keep going, before the next pass plays its own.
        engine->abandon("test");
    }
}

TEST_F(ObjIntimidateTest, AnArmedActorThatDidNotGiveInIsCalmed) {
    world.hostiles_on = true;
    const NodeRef who = end_mid_run({{"type", "intimider"}, {"acteur", "paul"}});
    EXPECT_TRUE(world.hostile_states.empty());
    // Calmed but not held: only a person who gave in is made to stay.
    EXPECT_FALSE(held(who));
    EXPECT_FALSE(engine->current()->facts.contains("intimide"));
}

// Moves the player between two fixed spots, 5 m from depart and inside the zone, or 40 m away and
// outside it.
struct ObjHoldZoneTest : OnFootFixture {
    // Frames of 0.25 s: one call each, and times that add up exactly.
    void in(double seconds) {
        world.pos = {5, 0};
        // Adding 0.5 rounds to the nearest frame: 9.75 s give 39.5, cut to 39 frames.
        frames(static_cast<int>(seconds * 4 + 0.5), 0.25);
    }
    void out(double seconds) {
        world.pos = {40, 0};
        frames(static_cast<int>(seconds * 4 + 0.5), 0.25);
    }
    // Needs a running step, so tests check that the objective still exists where it may have
    // ended.
    [[nodiscard]] std::string text() { return engine->current()->objective->progress(); }
};

TEST_F(ObjHoldZoneTest, HeldTimeAddsUpAndShortExitsAreAllowed) {
    ASSERT_TRUE(play(Json::array({{{"type", "tenir_zone"}, {"lieu", "depart"}, {"secondes", 30}}, hold_step()})));
    out(60);  // never entered: never fails
    ASSERT_NE(objective<ObjHoldZone>(), nullptr);
    EXPECT_EQ(text(), "Tenez la position");
    EXPECT_EQ(text_of(world.target, "label"), "le départ");
    in(20);
    // 20 of the 30 s are held, so 10 remain.
    EXPECT_EQ(text(), "Tenez la position (10 s)");
    // The marker guides the player to the zone and is taken away once he is inside.
    EXPECT_TRUE(world.target.empty());
    out(5);
    EXPECT_EQ(text(), "Tenez la position : revenez dans la zone");
    // The 20 s from before the exit were kept: 29.75 s are now held, one frame short of 30.
    in(9.75);
    ASSERT_NE(objective<ObjHoldZone>(), nullptr);
    in(0.25);
    EXPECT_EQ(objective<ObjHoldZone>(), nullptr);
    EXPECT_EQ(engine->current()->step_id(), "z");
}

TEST_F(ObjHoldZoneTest, NineSecondsOutFails) {
    ASSERT_TRUE(play(Json::array({{{"type", "tenir_zone"}, {"lieu", "depart"}}, hold_step()})));
    in(5);
    out(7.75);
    ASSERT_NE(objective<ObjHoldZone>(), nullptr);
    // Makes 9 s outside in a row. 7.75 were still allowed, so the limit lies between the two.
    out(1.25);
    EXPECT_EQ(last_reason(), "zone_quittee");
}

TEST_F(ObjHoldZoneTest, AttackersArmedOnEntryAndAllDownEndsIt) {
    world.hostiles_on = true;
    add_place("coin", {20, 0});
    ASSERT_TRUE(play(Json::array({{{"type", "tenir_zone"}, {"lieu", "depart"}, {"acteurs", {"voyou"}}}, hold_step()}),
                     Json::array({{{"role", "voyou"}, {"nom", "le voyou"}, {"lieu", "coin"}}})));
    out(2);
    EXPECT_TRUE(world.hostile_states.empty());  // not before the player enters
    in(1);
    const NodeRef thug = actor("voyou");
    ASSERT_TRUE(world.hostile_states.contains(thug.object_id()));
    EXPECT_EQ(world.hostile_opts, (Json{{"provoque", true}, {"laisse", 45.0}}));
    world.hostile_states[thug.object_id()] = "hors_combat";
    // Ends after about 1.5 s in the zone: with no attacker left standing, the time to hold no
    // longer matters.
    in(0.5);
    EXPECT_EQ(objective<ObjHoldZone>(), nullptr);
}

TEST_F(ObjHoldZoneTest, AttackersStillFightingAreCalmedAndHeldAtTheStepsEnd) {
    world.hostiles_on = true;
    // The helper does not move the player and expects an armed actor after three frames, so the
    // player must start inside the zone.
    const NodeRef who = end_mid_run({{"type", "tenir_zone"}, {"lieu", "depart"}, {"acteurs", {"paul"}}});
    EXPECT_TRUE(world.hostile_states.empty());
    EXPECT_TRUE(held(who));
}

}  // namespace
}  // namespace game::missions
