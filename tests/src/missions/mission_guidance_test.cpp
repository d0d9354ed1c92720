/*
 * Checks what a run puts around the player: actors, encounters, spoken lines, the target and the
 * progress text. PeopleWorld takes the place of the fixture's world and records what the engine
 * asks of it, so the tests move the player, let frames pass and read its lists. Frames are passed
 * in groups because this work is not done on every frame. The last test derives from the engine to
 * watch the hooks used when no run is going.
 */
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/rng.h"
#include "mission_fixture.h"

namespace game::missions {
namespace {

using testing::EngineFixture;
using testing::ScriptedObjective;
using Status = MissionObjective::Status;

// A world that makes plain nodes for actors and keeps them.
class PeopleWorld : public MissionWorld {
public:
    // The place and the seed are stored at the same index. The node stays owned by this world, and
    // the engine receives only a reference.
    NodeRef spawn_actor(const Json& where, uint64_t seed) override {
        spawned.push_back(where);
        seeds.push_back(seed);
        people.push_back(std::make_unique<engine::Node>("Acteur"));
        return NodeRef(people.back().get());
    }
    // Only noted: the node stays alive in people, so the reference can still be compared after the
    // run.
    void release_actor(NodeRef person) override { released.push_back(person); }

    std::vector<std::unique_ptr<engine::Node>> people;
    std::vector<Json> spawned;
    std::vector<uint64_t> seeds;
    std::vector<NodeRef> released;
};

struct MissionEngineGuidance : EngineFixture {
    // From here on the engine looks at people. The fixture's own world no longer counts, so tests
    // must change people and not world.
    MissionEngineGuidance() { engine->set_world(&people); }
    PeopleWorld people;
};

// At 151 m nobody appears in 2 s; at 149 m the actor does. The second actor's place is unknown, so
// it is never made and the count stays at 1.
TEST_F(MissionEngineGuidance, ActorsAppearWithinTheirRadius) {
    Json def = mission("M01", {"attendre"});
    def["acteurs"] = Json::array({{{"role", "ami"}, {"lieu", "banc"}}, {{"role", "perdu"}, {"lieu", "nulle_part"}}});
    catalogue.add(def);
    people.places["banc"] = Json{{"xz", {0.0, 0.0}}};
    people.pos = {151.0, 0.0};
    ASSERT_TRUE(engine->start("M01"));
    frames(20, 0.1);
    EXPECT_TRUE(people.spawned.empty());
    people.pos = {149.0, 0.0};
    frames(5, 0.1);
    ASSERT_EQ(people.spawned.size(), 1U);
    // The actor receives the audience of the mission, which its own entry does not state.
    EXPECT_EQ(people.spawned[0]["publics"], Json::array({"tout_public"}));
    EXPECT_TRUE(engine->current()->actor("ami"));
    people.pos = {500.0, 0.0};
    frames(10, 0.1);
    EXPECT_TRUE(engine->current()->actor("ami"));  // kept when the player walks away
    // Taken before abandon(), after which there is no current run to ask.
    const NodeRef ami = engine->current()->actor("ami");
    engine->abandon();
    EXPECT_EQ(people.released, (std::vector<NodeRef>{ami}));
    EXPECT_EQ(people.spawned.size(), 1U);
}

// The first entry belongs to a step the mission lacks and the last to an unknown place, so neither
// is met, not even with a radius of 1e9. The second has no id and is filed under its index, "1".
TEST_F(MissionEngineGuidance, EncountersMetOnceInTheirStepsAndRadius) {
    Json def = mission("M01", {"attendre"});
    def["rencontres"] = Json::array({
        {{"id", "ailleurs"}, {"lieu", "banc"}, {"etapes", {"z"}}},
        {{"lieu", "banc"}, {"rayon", 10}, {"replique", {{"qui", "Lou"}, {"texte", "Salut"}}}},
        {{"id", "riche"}, {"lieu", "banc"}, {"si", {{{"fait", "argent"}, {"op", ">="}, {"valeur", 100}}}}},
        {{"id", "perdu"}, {"lieu", "nulle_part"}, {"rayon", 1.0e9}},
    });
    catalogue.add(def);
    people.places["banc"] = Json{{"xz", {0.0, 0.0}}};
    // At 11 m the radius of 10 is not reached, and without money the condition of "riche" fails
    // too.
    people.pos = {11.0, 0.0};
    ASSERT_TRUE(engine->start("M01"));
    frames(8, 0.25);
    EXPECT_TRUE(engine->current()->met.empty());
    people.pos = {9.0, 0.0};
    // The fact "argent" is in cents: 100 here meets ">= 100".
    people.cents = 100;
    frames(4, 0.25);
    EXPECT_EQ(engine->current()->met, (Json{{"1", true}, {"riche", true}}));
    EXPECT_EQ(engine->current()->facts["rencontre"], (Json{{"1", true}, {"riche", true}}));
    EXPECT_EQ(people.lines, std::vector<std::string>{"Salut"});
    frames(8, 0.25);
    EXPECT_EQ(people.lines.size(), 1U);  // nothing is met twice
}

// A "graine" is used as it is. Without one the seed is the hash of mission id and role joined,
// "M01" + "b", so the same actor gets the same seed in each run.
TEST_F(MissionEngineGuidance, ActorSeedFromTheDefinitionElseFromTheRole) {
    Json def = mission("M01", {"attendre"});
    def["acteurs"] = Json::array({{{"role", "a"}, {"lieu", "banc"}, {"graine", 42}}, {{"role", "b"}, {"lieu", "banc"}}});
    catalogue.add(def);
    people.places["banc"] = Json{{"xz", {0.0, 0.0}}};
    ASSERT_TRUE(engine->start("M01"));
    engine->step(0.1);
    EXPECT_EQ(people.seeds, (std::vector<uint64_t>{42, engine::stable_hash("M01b")}));
}

// A comment needs its time to have come and no line on screen. Both are due when the line is
// cleared, and the first in the list is said first.
TEST_F(MissionEngineGuidance, CommentWaitsItsTimeAndTheLineShown) {
    Json def = mission("M01", {"attendre"});
    def["commentaires"] = Json::array({{{"texte", "Dix secondes"}, {"apres", 10}}, {{"texte", "Ensuite"}}});
    catalogue.add(def);
    ASSERT_TRUE(engine->start("M01"));
    // Must come before the first frame, or the second comment, which has no delay, could be said
    // at once.
    engine->say("Lou", "Une longue réplique");
    frames(40, 0.25);  // 10 s, while a line shows
    EXPECT_TRUE(people.lines == std::vector<std::string>{"Une longue réplique"});
    // An empty text clears the line, which say() had put up without an end.
    engine->say("", "");
    frames(4, 0.25);
    EXPECT_EQ(engine->line_text(), "Dix secondes");  // said at 10.25 s, shown until 14.35 s
    // The second comment, due since the start, waits until that line has been cleared.
    frames(12, 0.25);
    EXPECT_EQ(engine->line_text(), "Dix secondes");
    // The clock goes from 14 s to 15.5 s, past the end of the first comment at 14.35 s.
    frames(6, 0.25);
    EXPECT_EQ(engine->line_text(), "Ensuite");
}

// The line is still there after 17 × 0.25 = 4.25 s of run time and gone after 4.5 s.
TEST_F(MissionEngineGuidance, TimedLineClearedOnRunTime) {
    catalogue.add(mission("M01", {"attendre"}));
    ASSERT_TRUE(engine->start("M01"));
    engine->say_for("Lou", "vingt caractères ici");  // 20 characters, 22 bytes
    frames(17, 0.25);
    EXPECT_EQ(engine->line_text(), "vingt caractères ici");
    frames(1, 0.25);
    EXPECT_EQ(engine->line_text(), "");
    engine->say_for("Lou", "");  // nothing for an empty text
    EXPECT_EQ(people.lines.size(), 1U);
}

TEST_F(MissionEngineGuidance, ProgressTextWithDistanceAndChrono) {
    registry.set("attendre", [] {
        auto o = std::make_unique<ScriptedObjective>([](ScriptedObjective&, double) { return Status::RUNNING; },
                                                     Json{{"xz", {1234.0, 0.0}}, {"mode", "pied"}, {"label", "Pont"}});
        return o;
    });
    Json def = mission("M01", {"attendre"});
    def["etapes"][0]["objectif"] = "Va au pont";
    catalogue.add(def);
    ASSERT_TRUE(engine->start("M01"));
    frames(1, 0.1);
    EXPECT_EQ(engine->progress_text(), "Va au pont · 1,2 km");
    EXPECT_EQ(people.target["label"], "Pont");
    // Set to the run's present time, so the chrono starts at zero: 260 frames of 0.25 s make 65 s,
    // shown as 1:05.
    engine->current()->chrono_start = engine->current()->elapsed;
    frames(260, 0.25);
    EXPECT_EQ(engine->progress_text(), "Va au pont · 1,2 km · 1:05");
    engine->abandon();
    // Ending the run empties both the text and the target, so no marker stays behind.
    EXPECT_EQ(engine->progress_text(), "");
    EXPECT_TRUE(people.target.empty());
}

TEST_F(MissionEngineGuidance, DistanceAndClockTexts) {
    // Metres are rounded to tens and negative values count as zero. The unit is chosen before the
    // rounding: 995 is under a kilometre, so it reads "1000 m" and not "1,0 km".
    const std::pair<double, const char*> distances[] = {{-5, "0 m"}, {4, "0 m"}, {995, "1000 m"}, {1234, "1,2 km"}, {1500, "1,5 km"}};
    for (const auto& [m, text] : distances) EXPECT_EQ(MissionEngine::distance_text(m), text) << m;
    // Seconds are cut and not rounded, 65.9 giving 1:05, and a negative time shows as zero.
    const std::pair<double, const char*> clocks[] = {{-1, "0:00"}, {65.9, "1:05"}, {600, "10:00"}};
    for (const auto& [s, text] : clocks) EXPECT_EQ(MissionEngine::clock_text(s), text) << s;
}

// Counts the calls to the idle hook and accepts each one, so a call during a run would show.
class GiverEngine : public MissionEngine {
public:
    using MissionEngine::MissionEngine;
    int idle_calls = 0;

protected:
    bool _idle_interact(glm::dvec2 /*at*/) override {
        ++idle_calls;
        return true;
    }
    [[nodiscard]] std::string _idle_hint(glm::dvec2 /*at*/) const override { return "Lou"; }
};

// With no run, talking goes to the idle hook and the hint takes its name from it. During a run the
// objective alone is asked; it refuses by default, and that refusal is final, so the count stays
// at 1.
TEST_F(MissionEngineGuidance, TalkDuringARunNeverReachesTheIdleHooks) {
    catalogue.add(mission("M01", {"attendre"}));
    GiverEngine giver(registry, catalogue, &people);
    EXPECT_EQ(giver.action_hint({0, 0}), "Parler à Lou");
    EXPECT_TRUE(giver.try_talk({0, 0}));
    ASSERT_TRUE(giver.start("M01"));
    EXPECT_FALSE(giver.try_talk({0, 0}));  // the objective declines
    EXPECT_EQ(giver.talk_hint({0, 0}), "");
    EXPECT_EQ(giver.idle_calls, 1);
}

}  // namespace
}  // namespace game::missions
