// The step types that shape a mission's course: dialogue and parler_a, choix, chrono, groupe.

#include <string>

#include <gtest/gtest.h>

#include "src/missions/moteur/objectives/obj_choice.h"
#include "src/missions/moteur/objectives/obj_chrono.h"
#include "src/missions/moteur/objectives/obj_dialogue.h"
#include "src/missions/moteur/objectives/obj_group.h"
#include "src/missions/moteur/objectives/obj_pass_by.h"
#include "step_fixture.h"

namespace game::missions {
namespace {

using testing::StepFixture;
using State = MissionRun::State;

// Forty characters, five of them written on two bytes.
const std::string FORTY = "Le pont à été refait l'année dernière !!";

Json line(const std::string& who, const std::string& text) { return Json{{"qui", who}, {"texte", text}}; }

using ObjDialogueTest = StepFixture;

TEST_F(ObjDialogueTest, GiverTalksAtOnceALaterTalkWaitsForTheActor) {
    // Pins the encoding of the text: 45 bytes for 40 characters, so a duration computed from bytes
    // would differ from one computed from characters.
    ASSERT_EQ(FORTY.size(), 45U);
    const Json steps = Json::array({{{"type", "parler_a"}, {"acteur", "lea"}, {"lignes", {line("Léa", FORTY)}}},
                                    {{"type", "parler_a"}, {"acteur", "lea"}, {"lignes", {line("Léa", "Encore toi ?")}}}});
    catalogue.add(Json{{"id", "M01"}, {"titre", "Mission"}, {"publics", {"tout_public"}}, {"etapes", steps},
                       {"acteurs", Json::array({{{"role", "lea"}, {"nom", "Léa"}}})}});
    nodes.push_back(std::make_unique<engine::Node3D>("Lea"));
    nodes.back()->set_global_position({10.0F, 0.0F, 0.0F});
    const NodeRef lea(nodes.back().get());
    // The mission is started with Léa's role and node as its giver. The player is therefore
    // already talking to her, and the first step goes straight to its lines without an approach.
    ASSERT_TRUE(engine->start("M01", {{"role", "lea"}}, lea));
    ObjDialogue* talk = objective<ObjDialogue>();
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->phase, ObjDialogue::Phase::LINES);
    ASSERT_EQ(world.lines.size(), 1U);
    EXPECT_EQ(world.lines[0], FORTY);
    EXPECT_DOUBLE_EQ(talk->line_left, 4.3);
    // Sixteen frames make 4.0 s, just short of the 4.3 s of the line; the two that follow reach
    // 4.5 s and let the step end.
    frames(16, 0.25);  // 4 s
    ASSERT_EQ(engine->current()->step_index, 0) << "the line lasts 4.3 s";
    frames(2, 0.25);
    ASSERT_EQ(engine->current()->step_index, 1);

    // The engine has moved to the second step, so the objective has to be fetched again: the
    // earlier pointer belonged to the first one.
    talk = objective<ObjDialogue>();
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->phase, ObjDialogue::Phase::APPROACH);
    EXPECT_EQ(talk->progress(), "Allez parler à Léa");
    EXPECT_EQ(talk->guide()["label"], "Léa");
    EXPECT_EQ(talk->action_hint({5, 0}), "");
    EXPECT_FALSE(engine->try_talk({5, 0})) << "6.5 m from her";
    // Léa stands at x = 10, so she is 3 m away here. The hint, the name of the person and the talk
    // itself all depend on the position passed in, not on the player's position in the world.
    EXPECT_EQ(talk->action_hint({7, 0}), "parler à Léa");
    EXPECT_EQ(talk->talk_target({7, 0}), "Léa");
    EXPECT_TRUE(engine->try_talk({7, 0}));
    EXPECT_EQ(world.lines.back(), "Encore toi ?");
    EXPECT_EQ(talk->progress(), "") << "no objective line while the lines are said";
    // The same key first opens the talk and then skips its line. As this was the only line, one
    // frame is enough to end the step and the mission.
    EXPECT_TRUE(engine->try_talk({7, 0})) << "the key skips the line";
    frames(1);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

TEST_F(ObjDialogueTest, KeyShowsTheNextLineAndTheLastClears) {
    std::vector<std::string> shown;
    // Connected before the mission starts, because the first line is announced during the start
    // itself.
    engine->line_changed.connect([&shown](const std::string&, const std::string& text) { shown.push_back(text); });
    ASSERT_TRUE(play(Json::array({{{"type", "dialogue"}, {"acteur", "lea"},
                                   {"lignes", {line("Léa", "Un"), line("Max", "Deux"), line("Léa", "Trois")}}}})));
    EXPECT_EQ(shown, (std::vector<std::string>{"Un"}));
    // A plain dialogue has no approach phase, so the key acts wherever the player stands.
    EXPECT_TRUE(engine->try_talk({0, 0}));
    frames(1);
    EXPECT_EQ(shown.back(), "Deux");
    // Skipping directly on the objective has the same effect as the key; the next line appears
    // once frames have run.
    objective<ObjDialogue>()->skip();
    frames(3);
    EXPECT_EQ(shown.back(), "Trois");
    // Five seconds without a key press: the last line runs out by itself, and an empty text is
    // sent to clear the display.
    frames(20, 0.25);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
    EXPECT_EQ(shown.back(), "") << "the line is cleared after the last";
}

using ObjChoiceTest = StepFixture;

TEST_F(ObjChoiceTest, AnswerIsRecordedAndItsNextStepFollowed) {
    // The three options cover an answer with only an id, one that names the step to go to, and one
    // with no id at all.
    const Json options = Json::array({{{"id", "gauche"}, {"texte", "À gauche"}},
                                      {{"id", "droite"}, {"texte", "À droite"}, {"suivant", "fin"}},
                                      {{"texte", "Tout droit"}}});
    ASSERT_TRUE(play(Json::array({{{"type", "choix"}, {"qui", "Léa"}, {"question", "Par où ?"}, {"options", options}},
                                  {{"type", "attendre"}, {"secondes", 100}},
                                  {{"id", "fin"}, {"type", "chrono"}}})));
    ObjChoice* choice = objective<ObjChoice>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(engine->choice_options(), (std::vector<std::string>{"À gauche", "À droite", "Tout droit"}));
    EXPECT_EQ(choice->progress(), "Choisissez une réponse (3 possibles)");
    engine->choose(7);
    frames(3);
    ASSERT_EQ(engine->current()->step_index, 0) << "an index out of the options is ignored";
    // Both calls come before any frame. The first valid answer is kept, so "droite" must survive
    // the second call.
    engine->choose(1);
    engine->choose(0);
    EXPECT_EQ(engine->current()->facts["choix"], "droite") << "a second choice is ignored";
    // Three frames are far less than the 100 s of the waiting step, so success proves that the run
    // jumped to "fin", where the chrono step completes at once.
    frames(3);
    EXPECT_EQ(last_state(), State::SUCCEEDED) << "the answer's next step skipped the wait";
    EXPECT_TRUE(engine->choice_options().empty());
}

TEST_F(ObjChoiceTest, AnswerWithoutIdWritesItsIndex) {
    ASSERT_TRUE(play(Json::array({{{"type", "choix"}, {"options", {{{"texte", "Oui"}}, {{"texte", "Non"}}}}}})));
    // No frame is needed before reading the fact: it is written by the call. The index is stored
    // as text, "1" and not 1, so that the fact has the same type as an option's id.
    engine->choose(1);
    EXPECT_EQ(engine->current()->facts["choix"], "1");
}

using ObjChronoTest = StepFixture;

TEST_F(ObjChronoTest, StopWithoutStartWritesNothingAndTimesRoundToATenth) {
    MissionRun run(Json{{"id", "M01"}});
    // Each call builds a new step on the same run. The start time and the result thus have to live
    // in the run, since the step that starts the chronometer and the one that stops it are
    // different objects.
    const auto chrono = [&](const char* action) {
        ObjChrono step;
        step.start(&run, Json{{"type", "chrono"}, {"action", action}}, engine.get());
        return step.step(0.0);
    };
    run.elapsed = 5.0;
    // A stop with no start before it still completes the step, so a mission is not blocked by it;
    // it only leaves the fact unwritten.
    EXPECT_EQ(chrono("arrivee"), MissionObjective::Status::DONE);
    EXPECT_FALSE(run.facts.contains("chrono"));
    run.facts["chrono"] = 12.0;
    EXPECT_EQ(chrono("depart"), MissionObjective::Status::DONE);
    EXPECT_FALSE(run.facts.contains("chrono")) << "a start forgets the last time";
    EXPECT_EQ(run.chrono_start, 5.0);
    // The run's time goes from 5.0 to 88.26, so 83.26 s have passed, stored as 83.3.
    run.elapsed = 5.0 + 83.26;
    chrono("arrivee");
    EXPECT_DOUBLE_EQ(run.facts["chrono"].get<double>(), 83.3);
    // A negative start means that the chronometer is not running. The stop resets it, which is why
    // the later stop at 200 s does not overwrite 83.3 with 195.
    EXPECT_LT(run.chrono_start, 0.0);
    run.elapsed = 200.0;
    chrono("arrivee");
    EXPECT_DOUBLE_EQ(run.facts["chrono"].get<double>(), 83.3) << "a stopped chronometer writes nothing more";
}

using ObjGroupTest = StepFixture;

TEST_F(ObjGroupTest, AllOfTwoListsBothTargetsAndCountsTheDone) {
    add_place("p1", {0, 100}, "Graslin");
    add_place("p2", {200, 100}, "Commerce");
    const Json subs = Json::array({{{"type", "aller_a"}, {"lieu", "p1"}}, {{"type", "passer_par"}, {"lieux", {"p2"}}}});
    // With no "mode" given, the group waits for all of its children.
    ASSERT_TRUE(play(Json::array({{{"type", "groupe"}, {"etapes", subs}}})));
    ObjGroup* group = objective<ObjGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->progress(), "Rendez-vous à Graslin · Passez par Commerce");
    EXPECT_EQ(group->full_guide()["cibles"].size(), 2U);
    world.pos = {0, 100};
    frames(4);
    ASSERT_NE(objective<ObjGroup>(), nullptr);
    // A finished child keeps its place in the targets and is only marked done, so the indexes stay
    // stable. The progress text, the guide and running() on the other hand drop it and show what
    // is left.
    const Json targets = group->targets();
    ASSERT_EQ(targets.size(), 2U);
    EXPECT_TRUE(targets[0]["fait"].get<bool>());
    EXPECT_FALSE(targets[1]["fait"].get<bool>());
    EXPECT_EQ(group->progress(), "Passez par Commerce");
    EXPECT_EQ(group->guide()["label"], "Commerce");
    ASSERT_EQ(group->running().size(), 1U);
    EXPECT_NE(dynamic_cast<ObjPassBy*>(group->running()[0]), nullptr);
    world.pos = {200, 100};
    frames(4);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

TEST_F(ObjGroupTest, GoalTextCountsChildrenDone) {
    add_place("p1", {0, 100});
    add_place("p2", {200, 100});
    const Json subs = Json::array({{{"type", "aller_a"}, {"lieu", "p1"}}, {{"type", "aller_a"}, {"lieu", "p2"}}});
    ASSERT_TRUE(play(Json::array({{{"type", "groupe"}, {"objectif", "Deux lieux"}, {"etapes", subs}}})));
    // A goal text on the group replaces the joined texts of its children and is followed by the
    // count of those done.
    EXPECT_EQ(objective<ObjGroup>()->progress(), "Deux lieux (0/2)");
    world.pos = {0, 100};
    frames(4);
    EXPECT_EQ(objective<ObjGroup>()->progress(), "Deux lieux (1/2)");
}

TEST_F(ObjGroupTest, OneOfFailsOnlyWhenEveryChildFailedWithTheFirstReason) {
    add_place("p1", {0, 100});
    // The first child fails because its place was never added, the second can succeed, and the
    // third has a type the registry does not know.
    const Json subs = Json::array({{{"type", "aller_a"}, {"lieu", "perdu_1"}},
                                   {{"type", "aller_a"}, {"lieu", "p1"}},
                                   {{"type", "inconnu"}}});
    ASSERT_TRUE(play(Json::array({{{"type", "groupe"}, {"mode", "un_parmi"}, {"etapes", subs}}})));
    frames(4);
    ObjGroup* group = objective<ObjGroup>();
    ASSERT_NE(group, nullptr) << "one failure keeps the group running";
    EXPECT_EQ(group->children.size(), 2U) << "an unknown type is skipped";
    // States and children share their indexes: entry 0 is the failed child, while the group goes
    // on for the sake of the other.
    EXPECT_EQ(group->states[0], MissionObjective::Status::FAILED);
    world.pos = {0, 100};
    frames(4);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
}

TEST_F(ObjGroupTest, FailureReasonsByMode) {
    struct Case {
        const char* mode;
        const char* reason;
    };
    // Two children failing for their unknown place; the reason is the child's.
    for (const Case& c : {Case{"un_parmi", "lieu_inconnu"}, Case{"tous", "lieu_inconnu"}}) {
        SCOPED_TRACE(c.mode);
        // Each mode gets an empty catalogue and a new engine, so that nothing from the previous
        // pass is left in the results.
        catalogue = testing::StepCatalogue();
        engine = std::make_unique<MissionEngine>(registry, catalogue, &world);
        const Json subs = Json::array({{{"type", "aller_a"}, {"lieu", "x"}}, {{"type", "passer_par"}, {"lieux", {"y"}}}});
        ASSERT_TRUE(play(Json::array({{{"type", "groupe"}, {"mode", c.mode}, {"etapes", subs}}})));
        frames(4);
        ASSERT_EQ(last_state(), State::FAILED);
        EXPECT_EQ(engine->last()->fail_reason, c.reason);
    }
}

TEST_F(ObjGroupTest, TalkGoesToTheRunningDialogue) {
    const Json subs = Json::array({{{"type", "parler_a"}, {"acteur", "lea"}, {"lignes", {line("Léa", "Salut")}}},
                                   {{"type", "attendre"}, {"secondes", 100}}});
    ASSERT_TRUE(play(Json::array({{{"type", "groupe"}, {"etapes", subs}}})));
    nodes.push_back(std::make_unique<engine::Node3D>("Lea"));
    // The node is given to the actor after the mission has started, so the dialogue must look it
    // up when asked rather than once at its start.
    engine->current()->set_actor("lea", NodeRef(nodes.back().get()));
    ObjGroup* group = objective<ObjGroup>();
    // The actor was declared without a name, so its role is shown instead. The group itself has
    // nobody to talk to and passes the hint, the name and the key on to its running child.
    EXPECT_EQ(group->action_hint({1, 0}), "parler à lea");
    EXPECT_EQ(group->talk_target({1, 0}), "lea");
    EXPECT_TRUE(engine->try_talk({1, 0}));
    EXPECT_EQ(world.lines.back(), "Salut");
}

// A whole mission on the stand-alone world, played by moving the player and the clock.
using ObjMissionTest = StepFixture;

TEST_F(ObjMissionTest, PlacesWaitTimingAndChoicePlayToSuccess) {
    add_place("depart", {0, 50}, "le départ");
    add_place("p1", {100, 50});
    add_place("p2", {200, 50});
    // Two chrono steps surround the passage through p1 and p2, so the time is written on leaving
    // that step. The wait then takes place at p2, where the player already stands.
    ASSERT_TRUE(play(Json::array({{{"type", "aller_a"}, {"lieu", "depart"}},
                                  {{"type", "chrono"}},
                                  {{"type", "passer_par"}, {"lieux", {"p1", "p2"}}},
                                  {{"type", "chrono"}, {"action", "arrivee"}},
                                  {{"type", "attendre"}, {"secondes", 3}, {"lieu", "p2"}},
                                  {{"type", "choix"}, {"options", {{{"id", "oui"}}, {{"id", "non"}}}}}})));
    world.pos = {0, 50};
    frames(10);
    world.pos = {100, 50};
    frames(10);
    // Fifty frames cover three steps in a row: reaching p2, stopping the chronometer and waiting 3
    // s there, which leaves the choice as the current step.
    world.pos = {200, 50};
    frames(50);
    ASSERT_NE(objective<ObjChoice>(), nullptr);
    EXPECT_TRUE(engine->current()->facts.contains("chrono"));
    engine->choose(0);
    frames(3);
    EXPECT_EQ(last_state(), State::SUCCEEDED);
    EXPECT_EQ(world.paid, 500);
}

}  // namespace
}  // namespace game::missions
