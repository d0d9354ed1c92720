/*
 * Checks how places are read from a JSON list, found by position, paid, announced and recorded in
 * the progress. The fixture writes the list to disk and puts a MissionDiscoveries under a
 * MissionEngine in a scene tree. Tests then either call check() with a position, which does not
 * wait for a timed tick, or set world.pos and run frames so that the ticks do the finding. The
 * results are read from the world (payments and saves) and from the engine (the spoken line and
 * the progress).
 */
#include "src/missions/jeu/mission_discoveries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/terrain_manager.h"
#include "tests/src/missions/mission_fixture.h"
#include "tests/support/log_lines.h"

namespace game::missions {
namespace {

using testing::CodeCatalogue;
using testing::EngineFixture;
using testing::ScriptedObjective;

// Two overlapping places, A at the origin (30 m) and B 20 m east (25 m by default), and a far
// one paying nothing; the engine on the stand-alone world, the discoveries under it.
class MissionDiscoveriesScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The reference position is static state that outlives the fixture, hence the clear() in
        // TearDown.
        TerrainManager::set_reference_position({0.25, 0.25});
        world.places["tp:a"] = Json{{"nom", "Quai A"}, {"xz", {0.0, 0.0}}};
        world.places["tp:b"] = Json{{"xz", {20.0, 0.0}}};
        world.places["tp:loin"] = Json{{"xz", {500.0, 0.0}}};
        world.places["tp:grands"] = Json{{"xz", {900.0, 0.0}}};
        // The entries differ on purpose: b has no radius and one text per audience, loin has no
        // reward, and grands has a text for adults alone, which gives the child audience a place
        // with nothing to read out.
        write_list(Json{{"lieux",
                         {Json{{"id", "a"}, {"lieu", "tp:a"}, {"rayon", 30}, {"texte", "Le quai."}, {"euros", 300}},
                          Json{{"id", "b"}, {"lieu", "tp:b"}, {"nom", "Le B"},
                               {"texte", {{"enfant", "Pour les petits."}, {"tout_public", "Pour tous."}, {"adulte", "Pour les grands."}}},
                               {"euros", 200}},
                          Json{{"id", "loin"}, {"lieu", "tp:loin"}, {"texte", "Loin."}},
                          Json{{"id", "grands"}, {"lieu", "tp:grands"}, {"texte", {{"adulte", "Pour les grands."}}}}}}});
        // This objective stays RUNNING, so a started M01 lasts until the test abandons it.
        registry.set("attendre", [] {
            return std::make_unique<ScriptedObjective>([](ScriptedObjective&, double) { return MissionObjective::Status::RUNNING; });
        });
        catalogue.add(EngineFixture::mission("M01", {"attendre"}));
        service = tree.root()->emplace_child<MissionEngine>(registry, catalogue, &world);
        found = service->emplace_child<MissionDiscoveries>(list);
    }
    void TearDown() override { TerrainManager::clear(); }

    void write_list(const Json& doc) {
        std::ofstream(list) << doc.dump();
    }
    // Game time in frames of 0.1 s.
    void run_for(double seconds) {
        // Rounding keeps a product that falls just under a whole number from losing a frame; 8.5 s
        // gives 85 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 10.0)); ++i) tree.iteration(0.1);
    }

    // A folder of each test's own: CTest runs them side by side.
    std::filesystem::path list =
        test_support::scratch_dir(std::string("decouvertes_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
        "decouvertes.json";
    engine::SceneTree tree;
    MissionWorld world;
    CodeCatalogue catalogue;
    MissionRegistry registry;
    // Both pointers refer to nodes held by the tree.
    MissionEngine* service = nullptr;
    MissionDiscoveries* found = nullptr;
};

// Eight entries go in, two come out and five are reported; the one with an empty id is dropped
// without a line. A radius that is not a number falls back to the default, and an unknown key does
// no harm. A text for children alone does not keep an entry, whereas the fixture's text for adults
// alone does.
TEST_F(MissionDiscoveriesScene, TheListIsReadWithItsDefaultsAndItsFaultsSaid) {
    write_list(Json{{"lieux",
                     {Json{{"id", "a"}, {"lieu", "tp:a"}, {"texte", "Le quai."}},
                      Json{{"id", "b"}, {"lieu", "tp:b"}, {"texte", "B."}, {"rayon", "large"}, {"euros", 150}, {"autre", 1}},
                      Json{{"id", "nulle_part"}, {"lieu", "tp:nulle_part"}, {"texte", "Rien."}},
                      Json{{"id", "muette"}, {"lieu", "tp:a"}, {"texte", {{"enfant", "Pour les petits."}}}},
                      Json{{"id", "sans_lieu"}, {"texte", "Rien."}},
                      Json{{"id", ""}, {"lieu", "tp:a"}, {"texte", "Rien."}},
                      Json(42),
                      Json{{"id", 7}, {"lieu", "tp:a"}, {"texte", "Rien."}}}}});
    test_support::LogLines log;
    const std::vector<DiscoveryEntry> entries = MissionDiscoveries::load_entries(list, *service);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, "a");
    EXPECT_EQ(entries[0].nom, "Quai A");  // the place's name
    EXPECT_EQ(entries[0].rayon, MissionDiscoveries::DEFAULT_RADIUS);
    EXPECT_EQ(entries[0].euros, 0);
    EXPECT_EQ(entries[1].nom, "b");  // nameless place: the id
    EXPECT_EQ(entries[1].xz, glm::dvec2(20.0, 0.0));
    EXPECT_EQ(entries[1].rayon, MissionDiscoveries::DEFAULT_RADIUS);
    EXPECT_EQ(entries[1].euros, 150);
    // An entry without a text id is named by the start of its text.
    for (const char* id : {"nulle_part", "muette", "sans_lieu", "42", "{\"id\":7"}) {
        EXPECT_EQ(log.count(std::string("Découvertes : « ") + id), 1) << id;
    }
    EXPECT_EQ(log.count("écartée (lieu non résolu ou texte manquant)"), 5);

    // Missing or unreadable: nothing, and nothing said.
    std::ofstream(list) << "{ pas du json";
    EXPECT_TRUE(MissionDiscoveries::load_entries(list, *service).empty());
    EXPECT_TRUE(MissionDiscoveries::load_entries(list.parent_path() / "absent.json", *service).empty());
    EXPECT_EQ(log.count("Découvertes"), 5);
}

// The point x = 10 is 10 m from both A (radius 30) and B (default radius 25), so list order
// decides: the first check gives a, the second b, the third nothing. The total paid goes 300, then
// 500, and stays there for the unpaid places.
TEST_F(MissionDiscoveriesScene, OnePlacePerCheckInListOrderPaidRecordedAndNamed) {
    world.kind = "enfant";
    EXPECT_EQ(found->check(*service, {10.0, 0.0}), "a");
    EXPECT_EQ(world.paid, 300);
    EXPECT_EQ(service->line_who(), "Quai A");
    EXPECT_EQ(service->line_text(), "Le quai.\nLieu découvert : Quai A");
    EXPECT_EQ(world.saves, std::vector<std::string>{"decouverte"});
    EXPECT_EQ(found->check(*service, {10.0, 0.0}), "b");  // the overlapping one, at the next check
    EXPECT_EQ(service->line_text(), "Pour les petits.\nLieu découvert : Le B");
    EXPECT_EQ(world.paid, 500);
    EXPECT_EQ(found->check(*service, {10.0, 0.0}), "");  // both already found
    // A NaN position matches no place and leaves the progress as it was.
    EXPECT_EQ(found->check(*service, {std::nan(""), 0.0}), "");
    EXPECT_EQ(found->check(*service, {500.0, 0.0}), "loin");
    EXPECT_EQ(world.paid, 500);  // no reward: recorded all the same
    EXPECT_EQ(found->check(*service, {900.0, 0.0}), "grands");
    EXPECT_EQ(service->line_text(), "Lieu découvert : grands");  // no text for a child: the name alone
    EXPECT_EQ(service->progress().discoveries, (std::vector<std::string>{"a", "b", "loin", "grands"}));
}

TEST_F(MissionDiscoveriesScene, APlaceOfTheLoadedProgressIsNeverShownAgain) {
    service->from_save(Json{{"decouvertes", {"a"}}});
    // A frame of zero length lets the tree process without any game time passing.
    tree.iteration(0.0);
    ASSERT_EQ(service->progress().discoveries, std::vector<std::string>{"a"});
    // This point is 10 m from A but 30 m from B, beyond its 25 m, so an empty answer can come only
    // from A being already found.
    EXPECT_EQ(found->check(*service, {-10.0, 0.0}), "");  // in A only
}

TEST_F(MissionDiscoveriesScene, TheLineIsClearedAfterNineSecondsOnlyWhileStillCurrent) {
    // The line must still disappear with this node's processing off, so its countdown cannot
    // depend on the node's own ticks.
    found->set_process(false);  // the checks are the test's
    ASSERT_EQ(found->check(*service, {0.0, 0.0}), "a");
    run_for(8.5);
    EXPECT_NE(service->line_text(), "");
    // This makes 9.5 s in all, half a second past the limit, as the check before it was half a
    // second short.
    run_for(1.0);
    EXPECT_EQ(service->line_text(), "");

    ASSERT_EQ(found->check(*service, {20.0, 0.0}), "b");
    run_for(4.0);
    service->say("Léa", "Par ici !");
    // Ten seconds after b was found its delay has run out, but the line now belongs to someone
    // else and must survive.
    run_for(6.0);
    EXPECT_EQ(service->line_text(), "Par ici !");
}

// The origin lies inside both A and B (20 m from its centre). Each blocked stretch lasts 6 s,
// three times the two seconds a discovery may take, so an empty result means the ticks were
// skipped and not merely late.
TEST_F(MissionDiscoveriesScene, TheTicksSkipVehiclesRidesAndRunsAndFindWithinTwoSeconds) {
    world.pos = {0.0, 0.0};
    engine::Node3D car("Voiture");
    world.vehicle = NodeRef(&car);
    run_for(6.0);
    EXPECT_TRUE(service->progress().discoveries.empty());
    world.vehicle.reset();
    world.ride = NodeRef(&car);
    run_for(6.0);
    EXPECT_TRUE(service->progress().discoveries.empty());
    world.ride.reset();  // out, inside the place
    run_for(2.0);
    EXPECT_EQ(service->progress().discoveries, std::vector<std::string>{"a"});

    ASSERT_TRUE(service->start("M01"));
    run_for(6.0);
    EXPECT_EQ(service->progress().discoveries, std::vector<std::string>{"a"});  // b waits for the run's end
    service->abandon();
    run_for(2.0);
    EXPECT_EQ(service->progress().discoveries, (std::vector<std::string>{"a", "b"}));
}

TEST_F(MissionDiscoveriesScene, AnAutomatedRunNeverTicks) {
    const engine::os::UserArgs before = engine::os::UserArgs::current();
    // The arguments are swapped only while the second node is created, then put back at once
    // because they are shared by the whole process. The fixture's own node was built earlier with
    // the normal ones.
    engine::os::UserArgs::set_current(engine::os::UserArgs(std::vector<std::string>{"--scenario=essai"}));
    auto* automated = service->emplace_child<MissionDiscoveries>(list);
    engine::os::UserArgs::set_current(before);
    // With the ordinary node stopped, any discovery would have to come from the automated one.
    found->set_process(false);
    world.pos = {0.0, 0.0};
    run_for(10.0);
    // Not even the list has been read, although the player stood inside a place for 10 s.
    EXPECT_FALSE(automated->loaded());
    EXPECT_TRUE(service->progress().discoveries.empty());
}

}  // namespace
}  // namespace game::missions
