// The step types that carry people and the player: passengers, cab rides and transit lines.

#include <gtest/gtest.h>

#include "people_fixture.h"
#include "src/missions/moteur/objectives/obj_drop_off.h"
#include "src/missions/moteur/objectives/obj_order_ride.h"
#include "src/missions/moteur/objectives/obj_pick_up.h"
#include "src/missions/moteur/objectives/obj_transit.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {
namespace {

using testing::hold_step;
using testing::PeopleFixture;
using State = MissionRun::State;

// A client waiting at the origin and a station 500 m to the east. The purse starts empty so that
// later checks on money see only what the mission gave.
struct PassengerFixture : PeopleFixture {
    PassengerFixture() {
        add_place("arret", {0, 0}, "l'arrêt de Paul");
        add_place("gare", {500, 0}, "la gare");
        world.cents = 0;
    }
    static Json client() { return Json::array({{{"role", "client"}, {"nom", "Paul"}, {"lieu", "arret"}}}); }
    // Plays pick-up, drop-off and a last step that holds the run.
    bool play_ride() {
        // The reply has no speaker of its own, so the name shown with it has to come from the
        // client's actor.
        return play(Json::array({{{"type", "prendre_passager"}, {"acteur", "client"}, {"lieu", "arret"},
                                  {"replique", {{"texte", "Merci d'être venu."}}}},
                                 {{"type", "deposer_passager"}, {"acteur", "client"}, {"lieu", "gare"}},
                                 hold_step()}),
                    client());
    }
    // Stops `car` near the pick-up point until the boarding starts, then seats the client.
    void board(NodeRef car) {
        world.car = car;
        // Fifteen frames are 1.5 s, a little more than the stop needed for boarding to start.
        frames(15);
        // This expects the count to start from zero, so a test that boards more than once has to
        // reset it. A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(world.boards, 1);
        world.boarded();
        frames(3);
    }
};

using ObjPickUpTest = PassengerFixture;

TEST_F(ObjPickUpTest, StoppingNearTheClientBoardsItAndKeepsTheLine) {
    ASSERT_TRUE(play_ride());
    const NodeRef car = make_car({10, 0});
    world.car = car;
    frames(5);
    ObjPickUp* step = objective<ObjPickUp>();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->phase, ObjPickUp::Phase::TO_PICKUP);
    EXPECT_EQ(world.waits, 1);  // the client was sent to the point once
    EXPECT_EQ(text_of(world.target, "label"), "Paul");
    EXPECT_EQ(text_of(world.target, "mode"), "route");
    frames(8);  // 1.3 s stopped within 15 m
    ASSERT_EQ(step->phase, ObjPickUp::Phase::BOARDING);
    EXPECT_EQ(world.boards, 1);
    // Nodes are compared by object id: the client must be boarding the very car that stopped.
    EXPECT_EQ(world.board_car.object_id(), car.object_id());
    EXPECT_EQ(step->progress(), "Paul monte à bord");
    // Boarding ends when the world reports the client seated, not after a fixed time.
    world.boarded();
    frames(3);
    EXPECT_EQ(objective<ObjPickUp>(), nullptr);
    MissionRun* run = engine->current();
    ASSERT_NE(run, nullptr);
    // The car and the role are kept in the run because the pick-up step is gone by now, and the
    // drop-off step needs to know which car carries whom.
    EXPECT_EQ(run->passenger_car.object_id(), car.object_id());
    EXPECT_EQ(run->passenger_role, "client");
    EXPECT_EQ(engine->line_who(), "Paul");
    EXPECT_EQ(engine->line_text(), "Merci d'être venu.");
    frames(100);  // an untimed line stays
    EXPECT_EQ(engine->line_text(), "Merci d'être venu.");
    // Once the client has sat down, the end of the pick-up must not cancel the handler.
    EXPECT_EQ(world.cancels, 0);
}

TEST_F(ObjPickUpTest, DrivingAwayBeforeSeatedSendsTheClientBackToWait) {
    ASSERT_TRUE(play_ride());
    const NodeRef car = make_car({10, 0});
    world.car = car;
    frames(15);
    ObjPickUp* step = objective<ObjPickUp>();
    ASSERT_EQ(step->phase, ObjPickUp::Phase::BOARDING);
    // At 25 m the car is beyond the 15 m of the pick-up while the client is still outside, so the
    // step goes back to its first phase.
    move(car, {25, 0});
    frames(3);
    EXPECT_EQ(step->phase, ObjPickUp::Phase::TO_PICKUP);
    // The client is sent to the point a second time and the stopping time restarts from zero:
    // coming back means making a full stop again.
    EXPECT_EQ(world.waits, 2);
    EXPECT_EQ(step->stop_s, 0.0);
    EXPECT_FALSE(step->guide().empty());
    EXPECT_EQ(step->progress(), "Passez prendre Paul");
    world.car = NodeRef{};
    frames(2);
    EXPECT_EQ(step->progress(), "Passez prendre Paul — montez en voiture");
    engine->abandon("test");
    EXPECT_EQ(world.cancels, 1);  // a handler whose client never sat is dropped
    EXPECT_EQ(world.dismissals, 0);
}

TEST_F(ObjPickUpTest, AClientSeatedAsTheRunEndsIsLetOut) {
    ASSERT_TRUE(play_ride());
    world.car = make_car({10, 0});
    frames(15);
    ASSERT_EQ(world.boards, 1);
    // The run ends before the step has had a frame to notice that the client sat down. The end
    // must therefore ask for the client's real state: someone seated is let out, where someone
    // still outside would be cancelled.
    world.boarded();  // seated, not yet seen by the step
    engine->abandon("test");
    EXPECT_EQ(world.cancels, 0);
    EXPECT_EQ(world.dismissals, 1);
}

TEST_F(ObjPickUpTest, NobodyBoardsWithoutTheClientOrAHandler) {
    struct Case {
        const char* what;
        bool spawns;
        bool handlers;
        size_t warnings;
    };
    // The warning is about the handler. A client who is merely absent may still appear and is
    // waited for in silence; without a handler nobody can ever board, and this is said whether or
    // not the client is there.
    const Case cases[] = {{"client absent", false, true, 0}, {"no handler", true, false, 1}, {"neither", false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.spawns = c.spawns;
        world.handlers = c.handlers;
        world.boards = 0;
        warnings.clear();
        ASSERT_TRUE(play_ride());
        world.car = make_car({5, 0});
        // Ten seconds at 5 m would be more than enough to board. The step stays in its first phase
        // without failing, and the warning is given once instead of at each frame.
        frames(100);
        ObjPickUp* step = objective<ObjPickUp>();
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->phase, ObjPickUp::Phase::TO_PICKUP);
        EXPECT_EQ(world.boards, 0);
        EXPECT_FALSE(engine->current()->passenger_car);
        size_t said = 0;
        // Each comparison adds 0 or 1, so this counts the matching messages and leaves out any
        // others.
        for (const std::string& w : warnings) said += w.find("Missions : M01, étape « a » : aucun passager possible") != std::string::npos;
        EXPECT_EQ(said, c.warnings);
        engine->abandon("test");
    }
}

using ObjDropOffTest = PassengerFixture;

TEST_F(ObjDropOffTest, OnlyThePassengersCarCounts) {
    ASSERT_TRUE(play_ride());
    const NodeRef car = make_car({10, 0});
    board(car);
    ASSERT_NE(objective<ObjDropOff>(), nullptr);
    EXPECT_EQ(text_of(world.target, "label"), "la gare");
    // Another car stopped 5 m from the station, while the client's own car is still near the
    // pick-up point.
    const NodeRef other = make_car({505, 0});
    world.car = other;
    frames(30);
    ObjDropOff* step = objective<ObjDropOff>();
    EXPECT_EQ(step->phase, ObjDropOff::Phase::TO_DROPOFF);
    // Time spent stopped in the wrong car must not count, otherwise the client would be set down
    // from a car that is somewhere else.
    EXPECT_EQ(step->stop_s, 0.0);
    EXPECT_EQ(step->progress(), "Remontez dans la voiture de Paul");
    EXPECT_EQ(world.alights, 0);
    EXPECT_FALSE(engine->current()->facts.contains("note"));
}

TEST_F(ObjDropOffTest, TheRightCarWritesTheNoteAndEndsWithin15Seconds) {
    for (const bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "the client reports out" : "no report");
        // The boarding helper checks for exactly one boarding, so both counters restart for each
        // pass.
        world.boards = 0;
        world.alights = 0;
        ASSERT_TRUE(play_ride());
        const NodeRef car = make_car({10, 0});
        board(car);
        move(car, {490, 0});
        frames(12);
        ObjDropOff* step = objective<ObjDropOff>();
        ASSERT_NE(step, nullptr);
        ASSERT_EQ(step->phase, ObjDropOff::Phase::ALIGHTING);
        EXPECT_EQ(world.alights, 1);
        // The note is written as soon as the client starts to get out, so it exists even if the
        // exit is never reported.
        EXPECT_EQ(fact("note"), 5);
        EXPECT_EQ(step->progress(), "Paul descend de la voiture");
        int ticks = 0;
        if (reports) world.out();
        // The cap of 200 frames keeps the loop finite should the step never end.
        while (objective<ObjDropOff>() && ticks < 200) {
            frames(1);
            ++ticks;
        }
        // With a report the step ends within three frames. Without one it gives up after about 15
        // s, or 150 frames; the lower bound of 145 leaves room for those already spent in this
        // phase before the loop.
        EXPECT_LE(ticks, reports ? 3 : 151);
        EXPECT_GE(ticks, reports ? 0 : 145);
        ASSERT_NE(engine->current(), nullptr);
        EXPECT_FALSE(engine->current()->passenger_car);
        engine->abandon("test");
    }
}

using ObjOrderRideTest = PassengerFixture;

TEST_F(ObjOrderRideTest, ACabRideIsNeededOnlyFromFarAway) {
    struct Case {
        double start;  // m west of the destination
        bool needs_ride;
    };
    for (const Case c : {Case{300, false}, Case{2000, true}}) {
        SCOPED_TRACE(c.start);
        // The need for a ride is decided from the distance at the start of the step: 300 m can be
        // walked, 2000 m cannot.
        world.pos = {500 - c.start, 0};
        ASSERT_TRUE(play(Json::array({{{"type", "commander_course"}, {"lieu", "gare"}}, hold_step()})));
        ObjOrderRide* step = objective<ObjOrderRide>();
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->progress(), c.needs_ride ? "Commandez une course Roulivo vers la gare" : "Rejoignez la gare");
        // The player is now 60 m from the station in both cases. This completes the short trip,
        // but for the long one arriving without a cab is not enough.
        world.pos = {440, 0};  // walked within 80 m
        frames(10);
        EXPECT_EQ(objective<ObjOrderRide>() == nullptr, !c.needs_ride);
        // The step pointer is used only in this branch: in the other case the objective has
        // already been replaced.
        if (c.needs_ride) {
            const NodeRef cab = make_car({440, 0}, 0.0, "roulivo");
            world.vehicle = cab;
            frames(10);
            EXPECT_EQ(step->progress(), "En route vers la gare");
            EXPECT_NE(objective<ObjOrderRide>(), nullptr);  // still in the cab
            // Getting out is what completes the ride; being near the station inside the cab does
            // not.
            world.vehicle = NodeRef{};
            frames(10);
            EXPECT_EQ(objective<ObjOrderRide>(), nullptr);
        }
        ASSERT_NE(engine->current(), nullptr);
        engine->abandon("test");
    }
}

TEST_F(ObjOrderRideTest, TheAdvanceIsGivenOncePerMission) {
    world.cents = 1000;
    const Json steps = Json::array({{{"type", "commander_course"}, {"lieu", "gare"}, {"avance", 2500}}, hold_step()});
    ASSERT_TRUE(play(steps));
    // The advance tops the purse up to 2500 instead of adding 2500: the player had 1000, so 1500
    // is paid.
    EXPECT_EQ(world.cents, 2500);
    EXPECT_EQ(world.paid, 1500);
    // The unlock is kept by the engine and survives the abandoned run. It is what stops the second
    // start from paying again, even with an empty purse.
    EXPECT_TRUE(engine->has_unlock("avance_course_M01"));
    engine->abandon("test");
    world.cents = 0;
    ASSERT_TRUE(play(steps));
    EXPECT_EQ(world.paid, 1500);
    EXPECT_EQ(world.cents, 0);
}

TEST(ObjTransit, AcceptsTheLineInAnyCaseThenTheNetwork) {
    struct Case {
        Json info;
        Json step;
        bool ok;
    };
    // A criterion the step leaves out accepts anything, and those it gives must all match: line C1
    // on the bus is refused when the tram is asked for. Line names ignore case but are compared
    // whole, so C12 is not C1. A vehicle with no known network cannot satisfy a step that names
    // one.
    const Case cases[] = {
        {{{"reseau", "tram"}, {"ligne", "C1"}}, {{"ligne", "c1"}}, true},
        {{{"reseau", "bus"}, {"ligne", "C1"}}, {{"reseau", "tram"}, {"ligne", "c1"}}, false},
        {{{"reseau", "tram"}, {"ligne", "2"}}, {{"ligne", "c1"}}, false},
        {{{"reseau", "tram"}, {"ligne", "C12"}}, {{"ligne", "c1"}}, false},
        {{{"reseau", "bus"}, {"ligne", ""}}, {{"reseau", "bus"}}, true},
        {Json::object(), Json::object(), true},
        {Json::object(), {{"reseau", "train"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.dump() + " for " + c.step.dump());
        EXPECT_EQ(ObjTransit::accepts(c.info, c.step), c.ok);
    }
}

struct ObjTransitTest : PassengerFixture {};

TEST_F(ObjTransitTest, WrongLineThenRideThenWalkToTheStop) {
    add_place("commerce", {0, 0}, "Commerce");
    add_place("chantiers", {1500, 0}, "Chantiers");
    ASSERT_TRUE(play(Json::array({{{"type", "prendre_transport"}, {"monter", "commerce"}, {"descendre", "chantiers"},
                                   {"reseau", "tram"}, {"ligne", "c1"}},
                                  hold_step()})));
    ObjTransit* step = objective<ObjTransit>();
    ASSERT_NE(step, nullptr);
    frames(2);
    EXPECT_EQ(step->progress(), "Prenez le tram c1 à Commerce");
    EXPECT_EQ(text_of(world.target, "label"), "Commerce");
    const NodeRef bus = make_car({0, 0}, 10.0, "bus");
    // The bus has the right line name on the wrong network, so the refusal can only come from the
    // network.
    world.transport_lines[bus.object_id()] = Json{{"reseau", "bus"}, {"ligne", "C1"}};
    world.ride = bus;
    frames(6);
    EXPECT_TRUE(step->wrong);
    EXPECT_EQ(step->progress(), "Ce n'est pas la bonne ligne : descendez");
    // Time in a wrong vehicle must not count as the ride; otherwise getting off would send the
    // player walking to the destination.
    EXPECT_FALSE(step->rode);
    const NodeRef tram = make_car({0, 0}, 10.0, "tram");
    world.transport_lines[tram.object_id()] = Json{{"reseau", "tram"}, {"ligne", "C1"}};
    world.ride = tram;
    frames(6);
    EXPECT_FALSE(step->wrong);
    EXPECT_EQ(step->phase, ObjTransit::Phase::RIDE);
    EXPECT_EQ(step->progress(), "Descendez à Chantiers");
    world.ride = NodeRef{};
    // The ride is over but Chantiers, at x = 1500, is still 500 m away. The step turns into a walk
    // rather than failing or asking for another tram.
    world.pos = {1000, 0};  // off 500 m early
    frames(6);
    EXPECT_EQ(step->phase, ObjTransit::Phase::WALK);
    EXPECT_EQ(step->progress(), "Rejoignez Chantiers");
    EXPECT_EQ(text_of(world.target, "label"), "Chantiers");
    // Being 50 m from the stop is close enough to finish.
    world.pos = {1450, 0};
    frames(6);
    EXPECT_EQ(objective<ObjTransit>(), nullptr);
    EXPECT_NE(engine->current(), nullptr);
}

// Steps that name a place that does not resolve fail instead of passing at once.
using StepRulesTest = PassengerFixture;

TEST_F(StepRulesTest, UnknownPlacesFailTheStep) {
    // One row for each step type that needs a place. The transit row has a valid boarding stop, so
    // only its destination is unknown, and the two routes have no point that resolves.
    const Json steps[] = {
        {{"type", "prendre_passager"}, {"acteur", "client"}, {"lieu", "nulle_part"}},
        {{"type", "deposer_passager"}, {"acteur", "client"}, {"lieu", "nulle_part"}},
        {{"type", "commander_course"}, {"lieu", "nulle_part"}},
        {{"type", "prendre_transport"}, {"monter", "arret"}, {"descendre", "nulle_part"}},
        {{"type", "photographier"}, {"lieu", "nulle_part"}},
        {{"type", "tenir_zone"}, {"lieu", "nulle_part"}},
        {{"type", "suivre"}, {"acteur", "client"}, {"lieux", {"nulle_part"}}},
        {{"type", "escorter"}, {"acteur", "client"}, {"lieux", {"nulle_part", "ailleurs"}}},
    };
    for (const Json& s : steps) {
        SCOPED_TRACE(s.dump());
        // Emptied for each row so that the first message read below comes from this step and not
        // from the one before.
        warnings.clear();
        ASSERT_TRUE(play(Json::array({s, hold_step()}), client()));
        frames(5);
        EXPECT_EQ(last_state(), State::FAILED);
        // All the types share one reason, so a failure caused by a missing place can be recognised
        // whatever the step.
        EXPECT_EQ(last_reason(), step_rules::UNKNOWN_PLACE);
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.front().find("introuvable"), std::string::npos);
        if (engine->current()) engine->abandon("test");
    }
}

}  // namespace
}  // namespace game::missions
