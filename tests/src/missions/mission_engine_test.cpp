/*
 * Steps a mission engine by hand through its whole life: availability, start, step changes,
 * failure, retry and the ways a run ends. The cases put definitions into the catalogue and change
 * the public fields of the world, then read back current(), last(), the progress entries and the
 * names collected in world.saves. Objectives are scripts made by the registry, so a case that
 * needs another behaviour sets its factory before start. The last case puts the engine in a scene
 * tree, where frames and the world jump reach it through the tree and its group.
 */
#include "src/missions/moteur/mission_engine.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "mission_fixture.h"

namespace game::missions {
namespace {

using testing::EngineFixture;
using testing::ScriptedObjective;
using Status = MissionObjective::Status;

// Counts one name among the saves asked, so a case can check it whatever other saves were asked
// around it.
int count_of(const std::vector<std::string>& list, const std::string& value) {
    return static_cast<int>(std::count(list.begin(), list.end(), value));
}

using MissionEngineRuns = EngineFixture;

// M01 stays on its first step because the fact "fin" is never written. The refused start leaves
// the run in progress untouched.
TEST_F(MissionEngineRuns, OneRunAtATime) {
    catalogue.add(mission("M01", {"attendre"}));
    catalogue.add(mission("M02", {"attendre"}));
    ASSERT_TRUE(engine->start("M01"));
    EXPECT_EQ(engine->availability("M02"), "mission");
    EXPECT_FALSE(engine->start("M02"));
    EXPECT_EQ(engine->current()->id, "M01");
}

// The calls that pass a flag show what it gets round: "reprise" does not lift the profile refusal,
// while "force" does. A mission may start when the returned reason is empty.
TEST_F(MissionEngineRuns, RefusalsInTheirOrder) {
    catalogue.add(mission("M01", {"attendre"}));
    catalogue.add(mission("M02", {"attendre"}));
    catalogue.invalid.insert("M02");
    EXPECT_EQ(engine->availability("M09"), "inconnue");
    EXPECT_EQ(engine->availability("M02"), "invalide");
    EXPECT_EQ(engine->availability("M01", {{"rejouer", true}}), "jamais_reussie");
    // The world's own reason comes back word for word.
    world.busy_reason = "course";
    EXPECT_EQ(engine->availability("M01"), "course");
    world.busy_reason.clear();
    // The mission's "publics" holds only "tout_public", so a world of kind "enfant" is refused it.
    world.kind = "enfant";
    EXPECT_EQ(engine->availability("M01", {{"reprise", true}}), "profil");
    EXPECT_EQ(engine->availability("M01", {{"force", true}}), "");
    // availability() is a pure question: after all these calls no save has been asked.
    EXPECT_EQ(world.saves.size(), 0U);
}

// With nothing left to play, the run ends before start() returns. The call still answers true,
// although current() is already null, and the save for a launch is left out while the one for a
// success is asked.
TEST_F(MissionEngineRuns, EveryStepSkippedSucceedsInsideStart) {
    Json def = mission("M01", {"attendre", "attendre"});
    // A list of one condition that the fixture's world does not meet; both steps share it.
    const Json never = Json::array({{{"fait", "argent"}, {"op", ">"}, {"valeur", 1000}}});
    def["etapes"][0]["si"] = never;
    def["etapes"][1]["si"] = never;
    catalogue.add(def);
    EXPECT_TRUE(engine->start("M01"));
    EXPECT_EQ(engine->current(), nullptr);
    EXPECT_EQ(engine->last()->state, MissionRun::State::SUCCEEDED);
    EXPECT_EQ(count_of(world.saves, "mission_lancee"), 0);
    EXPECT_EQ(count_of(world.saves, "mission_reussie"), 1);
}

// Step 0 is passed over because its condition fails, so the run begins at index 1.
TEST_F(MissionEngineRuns, FirstStepWhoseConditionsHold) {
    Json def = mission("M01", {"aller_a", "attendre"});
    def["etapes"][0]["si"] = Json::array({{{"fait", "argent"}, {"op", ">"}, {"valeur", 1000}}});
    catalogue.add(def);
    ASSERT_TRUE(engine->start("M01"));
    EXPECT_EQ(engine->current()->step_index, 1);
}

// The first case has all three causes at once and each following case drops the strongest one, so
// the reason reported shows which cause wins: death, then arrest, then the mission's own rule (3
// stars against a maximum of 1).
TEST_F(MissionEngineRuns, FailureCausesInTheirOrder) {
    struct Case {
        const char* what;
        bool dead;
        int arrests;
        int stars;
        const char* reason;
    };
    const Case cases[] = {
        {"dead and arrested", true, 1, 3, "mort"},
        {"arrested over the rules", false, 1, 3, "arrete"},
        {"the rule", false, 0, 3, "etoiles"},
    };
    std::string failed;
    engine->mission_failed.connect([&](const std::string& r) { failed = r; });
    for (const Case& c : cases) {
        // Emptied on each pass, otherwise the reason of the case before could satisfy the check
        // when no signal came.
        failed.clear();
        Json def = mission("M01", {"attendre"});
        def["echecs"] = Json::array({{{"type", "etoiles"}, {"max", 1}}});
        catalogue.add(def);
        // The causes are cleared before start and set after it, so that they arise during the run
        // and not before.
        world.dead = false;
        world.arrest_count = 0;
        world.stars = 0;
        ASSERT_TRUE(engine->start("M01", {{"force", true}})) << c.what;
        world.dead = c.dead;
        world.arrest_count = c.arrests;
        world.stars = c.stars;
        // One short frame is enough: failures do not wait for the objective's slower rhythm.
        engine->step(0.016);
        EXPECT_EQ(failed, c.reason) << c.what;
        EXPECT_EQ(engine->last()->result["raison"], c.reason) << c.what;
        EXPECT_FALSE(engine->running()) << c.what;
    }
}

// The objective is stepped less often than the engine, but no time is lost: it receives the sum of
// the frames since its last step. Of four frames of 0.1 s it sees the first (0.1), then the next
// three together (0.3).
TEST_F(MissionEngineRuns, ObjectiveGetsTheWholePendingTime) {
    catalogue.add(mission("M01", {"attendre"}));
    ASSERT_TRUE(engine->start("M01"));
    ScriptedObjective* objective = last_objective;
    frames(4, 0.1);
    ASSERT_EQ(objective->given.size(), 2U);
    EXPECT_NEAR(objective->given[0], 0.1, 1e-9);
    EXPECT_NEAR(objective->given[1], 0.3, 1e-9);  // the third frame after its first step
    engine->step(0.05);
    // wake() brings the objective's step forward to the next frame. That step gets 0.05 + 0.05 =
    // 0.1 s, the time from before the call included.
    engine->wake();
    engine->step(0.05);
    ASSERT_EQ(objective->given.size(), 3U);
    EXPECT_NEAR(objective->given[2], 0.1, 1e-9);
}

// Steps a, b, c, d have the indexes 0 to 3. Option 0 names d and gives 3; option 1 names nothing,
// so the step's own "c" gives 2; option 2 names an unknown step and gives 1, the next in order,
// and not "c".
TEST_F(MissionEngineRuns, ChoiceTargetBeatsTheStepsNext) {
    registry.set("choix", [] {
        return std::make_unique<ScriptedObjective>([](ScriptedObjective& self, double) {
            // Until choose() is called the index is -1, which must not reach the cast below.
            if (self.chosen < 0) return Status::RUNNING;
            const Json& option = self.params()["options"][static_cast<size_t>(self.chosen)];
            // The target is written on the run before DONE is returned, since the engine picks the
            // next step on that answer.
            self.run()->next_step = text_of(option, "suivant");
            return Status::DONE;
        });
    });
    Json def = mission("M01", {"choix", "attendre", "attendre", "attendre"});
    def["etapes"][0]["suivant"] = "c";
    def["etapes"][0]["options"] = Json::array({{{"suivant", "d"}}, Json::object(), {{"suivant", "zz"}}});
    catalogue.add(def);
    struct Case {
        int option;
        int step;
    };
    // The option's own next, the step's next, a next that names no step (the next in order).
    for (const Case c : {Case{0, 3}, Case{1, 2}, Case{2, 1}}) {
        ASSERT_TRUE(engine->start("M01", {{"force", true}}));
        engine->step(0.1);
        engine->choose(c.option);
        // The choice takes effect on the very next frame, even one of 0.01 s.
        engine->step(0.01);
        EXPECT_EQ(engine->current()->step_index, c.step) << "option " << c.option;
        // Only one run may exist, so this one has to end before the next case starts.
        engine->abandon();
    }
}

// The path is a, b, c, b, c, b, c: the checkpoint b is entered three times but saved once.
TEST_F(MissionEngineRuns, LoopBackToTheCheckpointAsksOneSave) {
    int passes = 0;
    registry.set("aller_a", [&passes] {
        return std::make_unique<ScriptedObjective>([&passes](ScriptedObjective& self, double) {
            // Step c loops back to b twice, then lets the run end.
            if (self.params()["id"] == "c" && ++passes < 3) self.run()->next_step = "b";
            return Status::DONE;
        });
    });
    Json def = mission("M01", {"aller_a", "aller_a", "aller_a"});
    def["points_de_reprise"] = Json::array({"b"});
    catalogue.add(def);
    ASSERT_TRUE(engine->start("M01"));
    frames(20, 0.3);
    EXPECT_EQ(engine->last()->state, MissionRun::State::SUCCEEDED);
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(count_of(world.saves, "point_de_reprise"), 1);
}

// A retry starts again at the checkpoint b (index 1) with the facts of the failed run, here
// "note". What was met is forgotten, in the facts and in run->met alike, so the two stay in
// agreement.
TEST_F(MissionEngineRuns, RetryKeepsPlainFactsAtTheCheckpoint) {
    Json def = mission("M01", {"aller_a", "attendre", "attendre"});
    def["points_de_reprise"] = Json::array({"b"});
    def["rencontres"] = Json::array({{{"id", "r1"}, {"lieu", "pont"}}});
    catalogue.add(def);
    world.places["pont"] = Json{{"xz", {0.0, 0.0}}};
    ASSERT_TRUE(engine->start("M01"));
    frames(3, 0.3);
    MissionRun* run = engine->current();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->step_index, 1);
    ASSERT_TRUE(run->facts.contains("rencontre"));
    run->facts["note"] = 4;
    EXPECT_FALSE(engine->retry());  // only a failed run
    engine->fail("objectif");
    // Cleared here so that the final check sees only what retry() asks.
    world.saves.clear();
    ASSERT_TRUE(engine->retry());
    // Fetched again, because the earlier pointer belongs to the run that failed.
    run = engine->current();
    EXPECT_EQ(run->step_index, 1);
    EXPECT_EQ(run->via, "reprise");
    EXPECT_EQ(run->facts["note"], 4);
    EXPECT_FALSE(run->facts.contains("rencontre"));
    EXPECT_TRUE(run->met.empty());
    EXPECT_EQ(world.saves, (std::vector<std::string>{"point_de_reprise"}));
}

// A world jump ends the run without a save, while giving up asks one. Both send the finished
// signal with their reason, and both count in "fois".
TEST_F(MissionEngineRuns, EndsAndTheirSaves) {
    catalogue.add(mission("M01", {"attendre"}));
    std::vector<std::string> reasons;
    engine->mission_finished.connect([&](const Json& r) { reasons.push_back(r["raison"].get<std::string>()); });
    ASSERT_TRUE(engine->start("M01"));
    world.saves.clear();
    engine->on_world_jump();
    EXPECT_TRUE(world.saves.empty());
    EXPECT_FALSE(world.locked);
    // Accepted without "force": a run cut by a jump does not close the mission.
    ASSERT_TRUE(engine->start("M01"));
    world.saves.clear();
    engine->abandon();
    EXPECT_EQ(world.saves, (std::vector<std::string>{"mission_finie"}));
    EXPECT_EQ(reasons, (std::vector<std::string>{"saut_de_monde", "abandon"}));
    EXPECT_FALSE(engine->retry());  // an abandoned run
    engine->abandon();              // nothing runs: nothing happens
    EXPECT_EQ(reasons.size(), 2U);
    EXPECT_EQ(engine->progress().entry("M01")["fois"], 2);
}

// The script ends the run from inside its own step. The engine must clean the objective up at once
// but destroy it only after the step has returned.
TEST_F(MissionEngineRuns, ObjectiveEndingTheRunInsideItsStep) {
    registry.set("attendre", [this] {
        auto o = std::make_unique<ScriptedObjective>([this](ScriptedObjective& self, double) {
            // The counter is static and shared by the tests, so only differences mean something.
            const int before = ScriptedObjective::destroyed;
            engine->fail("objectif");
            // Still alive and already cleaned up.
            EXPECT_EQ(ScriptedObjective::destroyed, before);
            EXPECT_EQ(self.cleanups, 1);
            // Writes to the object after fail(): this would touch freed memory if the objective
            // had been destroyed too early.
            self.given.push_back(-1.0);
            // This answer arrives when the run is already over and must not end it a second time.
            return Status::FAILED;
        });
        last_objective = o.get();
        return o;
    });
    catalogue.add(mission("M01", {"attendre"}));
    ASSERT_TRUE(engine->start("M01"));
    const int before = ScriptedObjective::destroyed;
    engine->step(0.1);
    EXPECT_EQ(ScriptedObjective::destroyed, before + 1);
    EXPECT_EQ(engine->last()->state, MissionRun::State::FAILED);
    EXPECT_EQ(engine->progress().entry("M01")["fois"], 1);  // ended once
}

TEST(MissionEngineScene, JoinsTheGroupAndEndsItsRunOnAWorldJump) {
    // The engine keeps using the catalogue and the registry, so both are declared before the tree
    // that owns it and are destroyed after it.
    testing::CodeCatalogue catalogue;
    MissionRegistry registry;
    registry.set("attendre", [] {
        return std::make_unique<ScriptedObjective>([](ScriptedObjective&, double) { return Status::RUNNING; });
    });
    catalogue.add(EngineFixture::mission("M01", {"attendre"}));
    engine::SceneTree tree;
    auto* engine_node = tree.root()->add(std::make_unique<MissionEngine>(registry, catalogue));
    ASSERT_NE(engine_node->world(), nullptr);  // a stand-alone world made on entering
    EXPECT_EQ(catalogue.world, engine_node->world());
    ASSERT_TRUE(engine_node->start("M01"));
    for (int i = 0; i < 3; ++i) tree.iteration(0.1);
    EXPECT_GT(engine_node->current()->elapsed, 0.0);
    std::string reason;
    engine_node->mission_finished.connect([&](const Json& r) { reason = r["raison"]; });
    // The jump is sent to the group and not to the engine itself, which proves that the node
    // joined "missions".
    tree.for_each_in_group<WorldJumpListener>("missions", [](WorldJumpListener& l) { l.on_world_jump(); });
    EXPECT_EQ(reason, "saut_de_monde");
    // With no run left, one more frame finds the engine no longer processing.
    tree.iteration(0.1);
    EXPECT_FALSE(engine_node->is_processing());
}

}  // namespace
}  // namespace game::missions
