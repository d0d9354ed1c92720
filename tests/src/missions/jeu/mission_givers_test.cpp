/*
 * Checks when mission givers appear, can be talked to and go away, as the player moves and the
 * missions on offer change. Givers show up in three places: a dot on the fake minimap, a ring
 * among the service's world markers, and a pedestrian spawned through FakePedestrians. Most tests
 * first tick with the player very far away, which builds the entries and dots without any
 * pedestrian, then read a giver's position from its entry and move the player there. Tests mostly
 * call tick() by hand; the last one lets frames trigger it.
 */
#include "src/missions/jeu/mission_givers.h"

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "src/missions/jeu/mission_service.h"
#include "src/profiles/content_policy.h"
#include "src/socle/startup_profile.h"
#include "tests/src/missions/jeu/jeu_fakes.h"
#include "tests/src/missions/mission_fixture.h"
#include "tests/support/log_lines.h"

namespace game::missions {
namespace {

using testing::CodeCatalogue;
using testing::FakeMinimap;
using testing::FakePlayer;
using testing::ScriptedObjective;
using Status = MissionObjective::Status;

// Pedestrians that stand exactly where they are asked, except over the test's water.
class FakePedestrians : public MissionGivers::Pedestrians {
public:
    explicit FakePedestrians(engine::Node* home) : home_(home) {}
    [[nodiscard]] bool available(const engine::Node&) const override { return true; }
    [[nodiscard]] glm::dvec3 standing_point(glm::dvec3 p) const override { return p; }
    NodeRef spawn(engine::Node&, glm::dvec3 at, double /*yaw*/, uint64_t seed) override {
        // Recorded before the water check, so refused attempts are counted too.
        seeds.push_back(seed);
        // An empty reference is how a failed spawn is reported.
        if (water) return {};
        // The pedestrian belongs to the street node, not to the givers, so it can outlive its
        // entry.
        auto* n = home_->emplace_child<engine::Node3D>("Pieton");
        n->set_global_position(glm::vec3(at));
        return NodeRef(n);
    }
    void release(engine::Node&, NodeRef person) override {
        ++released;
        // The reference may no longer lead to a node; the release is counted either way.
        if (engine::Node* n = person.get()) n->queue_free();
    }
    [[nodiscard]] bool over_water(const engine::Node&, glm::dvec3) const override { return water; }

    bool water = false;
    std::vector<uint64_t> seeds;
    int released = 0;

private:
    engine::Node* home_;
};

Json giver_mission(const std::string& id, const std::string& lieu, const std::string& nom, Json publics = {"tout_public"}) {
    // The role, the actor's name and the seed vary by mission so that the fallbacks are reached:
    // an empty nom leaves the key out, and only M01 has a seed.
    Json actor = {{"role", "donneur_" + id}};
    if (!nom.empty()) actor["nom"] = nom;
    if (id == "M01") actor["graine"] = 7;
    // The giver's place is indirect: "@ici" points to the entry in lieux, which holds the given
    // coordinates.
    return Json{{"id", id},
                {"titre", "Mission " + id},
                {"publics", std::move(publics)},
                {"donneur", {{"type", "pnj"}, {"acteur", "donneur_" + id}, {"lieu", "@ici"}}},
                {"lieux", {{"ici", lieu}}},
                {"acteurs", Json::array({actor})},
                {"etapes", Json::array({Json{{"id", "a"}, {"type", "attendre"}}})}};
}

class MissionGiversTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ticks build nothing until this mark is set. It is static state, and one test resets it.
        StartupProfile::mark(MissionGivers::WORLD_PLACED);
        policy = tree.root()->emplace_child<ContentPolicy>(engine::os::UserArgs(std::vector<std::string>{}));
        minimap = tree.root()->emplace_child<FakeMinimap>();
        player = tree.root()->emplace_child<FakePlayer>();
        street = tree.root()->emplace_child<engine::Node>("Rue");
    }

    // The service with these missions (M01 and M02 about 2.3 m apart; M03 far off, by phone).
    MissionGivers& givers_of(std::vector<Json> defs) {
        auto registry = std::make_unique<MissionRegistry>();
        registry->set("attendre", [] {
            // The objective ends as soon as the run's facts hold the key "fin", whatever its
            // value, which lets a test win a mission on demand.
            return std::make_unique<ScriptedObjective>([](ScriptedObjective& self, double) {
                return self.run()->facts.contains("fin") ? Status::DONE : Status::RUNNING;
            });
        });
        for (Json& d : defs) catalogue.add(std::move(d));
        service = tree.root()->add(std::make_unique<MissionService>(std::move(registry), catalogue));
        // The service creates its own givers node, so it is looked up by name instead of being
        // built here.
        givers = dynamic_cast<MissionGivers*>(service->find_child(MissionGivers::NODE_NAME));
        EXPECT_NE(givers, nullptr);
        auto fake = std::make_unique<FakePedestrians>(street);
        people = fake.get();
        // The givers take ownership and people stays as a plain pointer for the tests. This comes
        // before any tick, so every spawn goes through the fake.
        givers->set_pedestrians(std::move(fake));
        return *givers;
    }

    MissionGivers& two_close_givers() {
        // The two longitudes differ by 0.00003 degrees. At latitude 47.21 that is about 0.00003 x
        // 111,300 m x 0.68 = 2.3 m, close enough for both givers to be in talking range at once.
        return givers_of({giver_mission("M01", "gps:-1.55000,47.21", "Lou"), giver_mission("M02", "gps:-1.55003,47.21", ""),
                          Json{{"id", "M03"}, {"titre", "Au bout du fil"}, {"publics", {"tout_public"}},
                               {"donneur", {{"type", "telephone"}}}, {"etapes", Json::array({Json{{"id", "a"}, {"type", "attendre"}}})}}});
    }

    // Needs a tick first: at() throws while there are no entries.
    [[nodiscard]] glm::dvec2 xz_of_entry(size_t i) const {
        return givers->entries().at(i).xz;
    }
    void stand_at(glm::dvec2 xz) { player->at = glm::dvec3(xz.x, 0.0, xz.y); }
    [[nodiscard]] int rings() const {
        int n = 0;
        // Counts the rings in the service's world adapter; the minimap dots are kept elsewhere
        // under another kind.
        for (const auto& [id, m] : service->world_adapter().markers) n += text_of(m, "kind") == "donneur" ? 1 : 0;
        return n;
    }
    [[nodiscard]] bool standing(size_t i) const { return static_cast<bool>(givers->entries().at(i).npc); }

    engine::SceneTree tree;
    CodeCatalogue catalogue;
    ContentPolicy* policy = nullptr;
    FakeMinimap* minimap = nullptr;
    FakePlayer* player = nullptr;
    engine::Node* street = nullptr;
    MissionService* service = nullptr;
    MissionGivers* givers = nullptr;
    FakePedestrians* people = nullptr;
};

TEST_F(MissionGiversTest, EachPedestrianGiverGetsADotAndStandsUnder120MetresUntilBeyond170) {
    MissionGivers& g = two_close_givers();
    // Far from both givers, so the first tick gives the entries and dots but spawns nobody.
    stand_at({1e6, 1e6});
    g.tick();
    ASSERT_EQ(g.entries().size(), 2U) << "the phone's mission has no giver";
    EXPECT_EQ(g.entries()[0].id, "M01");
    EXPECT_EQ(g.entries()[0].nom, "Lou");
    EXPECT_EQ(g.entries()[1].nom, "donneur_M02") << "no name: the role";
    ASSERT_EQ(minimap->markers.count("giver_M01"), 1U);
    const testing::RecordedMarker& dot = minimap->markers["giver_M01"];
    EXPECT_EQ(dot.kind, "mission_giver");
    EXPECT_EQ(text_of(dot.data, "label"), "Lou");
    EXPECT_NEAR(dot.xz.x, xz_of_entry(0).x, 1e-6);
    EXPECT_EQ(minimap->markers.size(), 2U);

    const glm::dvec2 at = xz_of_entry(0);
    struct Case {
        double east_m;
        bool standing;
        int rings;
    };
    // Away, then in, then the band between 120 and 170 m, then out, then the band again.
    const std::vector<Case> cases = {{200.0, false, 0}, {110.0, true, 2}, {150.0, true, 2},
                                     {171.0, false, 0}, {150.0, false, 0}, {115.0, true, 2}};
    for (const Case& c : cases) {
        stand_at(at + glm::dvec2(c.east_m, 0.0));
        g.tick();
        EXPECT_EQ(standing(0), c.standing) << c.east_m << " m";
        EXPECT_EQ(rings(), c.rings) << c.east_m << " m";
    }
    // Entries spawn in order, M01 then M02, so the first two seeds are theirs.
    EXPECT_EQ(people->seeds.front(), 7U) << "the actor's seed";
    EXPECT_EQ(people->seeds.at(1), 1U) << "seed 1 by default";
    // Both were released once, at 171 m; the pair spawned again at 115 m is still standing.
    EXPECT_EQ(people->released, 2);
    EXPECT_EQ(minimap->markers.size(), 2U) << "the dots stay whatever the distance";
}

TEST_F(MissionGiversTest, TheNearerOfTwoGiversWithin3MetresIsNamedAndTalkedTo) {
    MissionGivers& g = two_close_givers();
    stand_at({1e6, 1e6});
    g.tick();
    const glm::dvec2 a = xz_of_entry(0);
    const glm::dvec2 b = xz_of_entry(1);
    ASSERT_GT(glm::distance(a, b), 1.5);
    ASSERT_LT(glm::distance(a, b), 3.0);
    stand_at(a);
    g.tick();
    ASSERT_TRUE(standing(0) && standing(1));

    // One fifth of the way from b to a: about 0.45 m from b and 1.8 m from a. Both are in range,
    // so picking M02 shows that distance counts and not list order.
    const glm::dvec2 near_b = b + (a - b) * 0.2;
    EXPECT_EQ(g.hint(near_b), "donneur_M02");
    EXPECT_EQ(service->talk_hint(near_b), "donneur_M02") << "the service's idle hint";
    // The offset is at right angles to the line between the givers, so b is further still, about
    // 4.2 m.
    EXPECT_EQ(g.hint(a + glm::dvec2(0.0, 3.5)), "") << "beyond 3 m";

    // Taken before talking, since the entry gives up its reference when the mission starts.
    engine::Node* person = g.entries()[1].npc.get();
    ASSERT_TRUE(service->try_talk(near_b)) << "the interact key reaches the givers";
    ASSERT_TRUE(service->running());
    EXPECT_EQ(service->current()->id, "M02");
    EXPECT_EQ(service->current()->via, "pnj");
    EXPECT_FALSE(standing(1)) << "it belongs to the run now";
    // M02's ring goes at once, while M01's waits for the next tick.
    EXPECT_EQ(rings(), 1);

    g.tick();
    EXPECT_TRUE(g.entries().empty()) << "no giver while a run is current";
    EXPECT_TRUE(minimap->markers.empty());
    EXPECT_EQ(rings(), 0);
    EXPECT_FALSE(person->is_queued_for_deletion()) << "the started mission's giver stays as its actor";
}

TEST_F(MissionGiversTest, AfterARunTheGiversStillOfferedComeBackButNotTheWonMission) {
    MissionGivers& g = two_close_givers();
    stand_at({1e6, 1e6});
    g.tick();
    // Started directly and not through a giver, with nobody standing, so the next tick has only
    // entries and dots to remove.
    ASSERT_TRUE(service->start("M01"));
    g.tick();
    EXPECT_TRUE(g.entries().empty());
    EXPECT_TRUE(minimap->markers.empty());

    service->current()->facts["fin"] = true;
    // The single step finishes, which wins the mission and ends the run.
    service->step(0.1);
    ASSERT_FALSE(service->running());
    g.tick();
    ASSERT_EQ(g.entries().size(), 1U);
    EXPECT_EQ(g.entries()[0].id, "M02");
    EXPECT_EQ(minimap->markers.count("giver_M01"), 0U);
    EXPECT_EQ(minimap->markers.count("giver_M02"), 1U);
}

TEST_F(MissionGiversTest, ARefusedStartLeavesTheGiverAndItsRing) {
    MissionGivers& g = two_close_givers();
    stand_at({1e6, 1e6});
    g.tick();
    const glm::dvec2 a = xz_of_entry(0);
    stand_at(a);
    g.tick();
    // Marked invalid after the tick, so M01 already has its entry and its pedestrian.
    catalogue.invalid.insert("M01");  // offered, but the start is refused
    EXPECT_FALSE(g.try_talk(a));
    EXPECT_FALSE(service->running());
    EXPECT_TRUE(standing(0));
    EXPECT_EQ(rings(), 2);
    // A refused start does not ask for the givers to be rebuilt.
    EXPECT_FALSE(g.dirty());
}

TEST_F(MissionGiversTest, AGiverOnWaterIsSaidOnceAndTriedAgainWhileItsDotStays) {
    MissionGivers& g = givers_of({giver_mission("M01", "gps:-1.55000,47.21", "Lou")});
    people->water = true;
    test_support::LogLines log;
    stand_at({1e6, 1e6});
    g.tick();
    stand_at(xz_of_entry(0));
    for (int i = 0; i < 3; ++i) g.tick();
    EXPECT_EQ(log.count("Missions : donneur Lou (M01) impossible à poser en ("), 1) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(log.count("(sur l'eau : oui)"), 1);
    // The far tick tried nothing; the three near ones each tried once, yet the message came a
    // single time.
    EXPECT_EQ(people->seeds.size(), 3U) << "tried at every tick";
    EXPECT_FALSE(standing(0));
    EXPECT_EQ(rings(), 0);
    EXPECT_EQ(minimap->markers.count("giver_M01"), 1U);

    people->water = false;
    g.tick();
    EXPECT_TRUE(standing(0));
    EXPECT_EQ(log.count("impossible à poser"), 1);
}

TEST_F(MissionGiversTest, AnAudienceThatNoLongerAllowsAMissionRemovesItsGiverAtTheNextTick) {
    // Set before the first tick, so the mission for adults is on offer to begin with.
    policy->set_kind("adulte");
    MissionGivers& g = givers_of({giver_mission("M01", "gps:-1.55000,47.21", "Lou", {"adulte"}),
                                  giver_mission("M02", "gps:-1.55003,47.21", "Zoé", {"enfant", "tout_public", "adulte"})});
    stand_at({1e6, 1e6});
    g.tick();
    ASSERT_EQ(g.entries().size(), 2U);
    stand_at(xz_of_entry(0));
    g.tick();
    ASSERT_TRUE(standing(0));

    policy->set_kind("enfant");
    // Changing the audience only flags the givers; the entries stay as they are until a tick
    // rebuilds them.
    EXPECT_TRUE(g.dirty());
    EXPECT_EQ(g.entries().size(), 2U) << "nothing before the tick";
    g.tick();
    ASSERT_EQ(g.entries().size(), 1U);
    EXPECT_EQ(g.entries()[0].id, "M02");
    EXPECT_EQ(minimap->markers.count("giver_M01"), 0U);
    // One release, so the rebuild left M02's pedestrian and ring in place.
    EXPECT_EQ(people->released, 1);
    EXPECT_EQ(rings(), 1);
}

TEST_F(MissionGiversTest, NothingIsBuiltBeforeTheWorldIsPlaced) {
    MissionGivers& g = two_close_givers();
    // SetUp has already set the mark, so it has to be taken away first.
    StartupProfile::reset();
    g.tick();
    EXPECT_TRUE(g.entries().empty());
    EXPECT_TRUE(minimap->markers.empty());
    StartupProfile::mark(MissionGivers::WORLD_PLACED);
    g.tick();
    EXPECT_EQ(g.entries().size(), 2U);
}

TEST_F(MissionGiversTest, TicksComeEveryHalfSecondOfFrames) {
    MissionGivers& g = two_close_givers();
    stand_at({1e6, 1e6});
    tree.iteration(0.125);
    EXPECT_EQ(g.entries().size(), 2U) << "the first tick at once";
    // A tick clears this flag, so it shows whether one has happened since.
    g.mark_dirty();
    // 0.125 is exact in binary, so four frames add up to exactly 0.5 s and rounding cannot shift
    // the tick by a frame.
    for (int i = 0; i < 3; ++i) tree.iteration(0.125);
    EXPECT_TRUE(g.dirty()) << "0.375 s later";
    tree.iteration(0.125);
    EXPECT_FALSE(g.dirty()) << "0.5 s later";
}

}  // namespace
}  // namespace game::missions
