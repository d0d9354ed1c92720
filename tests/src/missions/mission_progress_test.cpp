/*
 * Checks that mission progress survives a save and a load, from the cleaning of single entries up
 * to a run that resumes at its checkpoint. The first cases use the record alone; the later ones
 * take the section written by one engine and give it to a second engine with its own world,
 * sharing just the registry and the catalogue. Loading and resuming are two stages: from_save
 * leaves a resume pending, and either the next frame of the scene tree or a call to resume carries
 * it out.
 */
#include "src/missions/moteur/mission_progress.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "library_fixture.h"
#include "mission_fixture.h"
#include "src/profiles/save_game.h"
#include "src/world/lieu.h"
#include "tests/support/log_lines.h"

namespace game::missions {
namespace {

using testing::EngineFixture;
using testing::ScriptedObjective;

// The keys are the mission ids that from_save accepts. M09 is well formed but not listed here, so
// it disappears from both the history and the recent list.
const Json KNOWN{{"M01", true}, {"M02", true}};

TEST(MissionProgress, SavedEntriesAreNormalisedOnLoad) {
    MissionProgress p;
    const Json section{
        {"historique",
         {{"M01", {{"reussites", 2}, {"note", 9}, {"fois", -3}, {"gain", -5}, {"meilleur_temps", "vite"}}},
          {"M02", {{"reussites", 1.7}, {"derniere", "2026-06-21 14:30"}}},
          {"M09", {{"reussites", 4}}},
          {"M03", "pas un objet"}}},
        {"deblocages", {"cle", 3, "cle", "porte"}},
        {"recentes", {"M02", "M02", 7, "M09", "M01"}},
        {"propositions", {{"graine", 4.0}, {"ids", {"M01", "M01", 2}}, {"jusqu_a_h", "demain"}}},
        {"decouvertes", "pas une liste"}};
    // Bad values are repaired field by field and do not cost the whole entry: a note of 9 is cut
    // to 5, negative counts become 0, 1.7 becomes 1 and text in place of a time becomes 0. Lists
    // lose their duplicates and whatever is not a string.
    p.from_save(section, KNOWN);
    const Json first = p.entry("M01");
    EXPECT_EQ(first["reussites"], 2);
    EXPECT_EQ(first["note"], 5);
    EXPECT_EQ(first["fois"], 0);
    EXPECT_EQ(first["gain"], 0);
    EXPECT_EQ(first["meilleur_temps"], 0.0);
    EXPECT_EQ(first["derniere_h"], -1.0);  // neither the hour nor a readable stamp
    EXPECT_EQ(p.entry("M02")["reussites"], 1);
    // M02 was saved with a date stamp and no hour, so the hour is worked out from the stamp.
    EXPECT_DOUBLE_EQ(p.entry("M02")["derniere_h"].get<double>(), 495014.5);
    EXPECT_FALSE(p.history.contains("M09"));
    EXPECT_FALSE(p.history.contains("M03"));
    EXPECT_EQ(p.unlocks, (std::vector<std::string>{"cle", "porte"}));
    EXPECT_EQ(p.recent, (std::vector<std::string>{"M02", "M01"}));
    EXPECT_EQ(p.offers, Json({{"graine", 4}, {"ids", {"M01"}}, {"jusqu_a_h", 0.0}}));
    EXPECT_TRUE(p.discoveries.empty());

    // Offers without their ids are dropped whole, where a bad field inside complete offers was
    // repaired above.
    p.from_save(Json{{"propositions", {{"graine", 4}}}}, KNOWN);
    EXPECT_EQ(p.offers, Json::object());
    p.from_save(Json("pas un objet"), KNOWN);
    EXPECT_TRUE(p.history.empty());
}

TEST(MissionProgress, DateStampsAndGameHours) {
    EXPECT_DOUBLE_EQ(MissionProgress::hours_of("2026-06-21 14:30"), 495014.5);
    EXPECT_DOUBLE_EQ(MissionProgress::hours_of("  2026-06-21 14:30  "), 495014.5);
    EXPECT_DOUBLE_EQ(MissionProgress::hours_of("1970-01-02"), 24.0);
    EXPECT_EQ(MissionProgress::stamp_of(495014.5), "2026-06-21 14:30");
    EXPECT_EQ(MissionProgress::stamp_of(-1.0), "");
    for (const char* bad : {"", "hier", "2026-06", "an-06-21 10:00"}) {
        EXPECT_EQ(MissionProgress::hours_of(bad), -1.0) << bad;
    }
}

TEST(MissionProgress, EndsAndSuccessesKeepTheRecord) {
    MissionProgress p;
    for (const char* id : {"M1", "M2", "M3", "M4", "M5", "M6"}) p.record_end(id, "2026-06-21 10:00");
    EXPECT_EQ(p.recent, (std::vector<std::string>{"M6", "M5", "M4", "M3", "M2"}));

    p.record_success("M1", false, 1500, 3, 60.0, 1000.0, Json::array({"cle"}));
    // The replay is faster, so 40 replaces 60, but its lower note leaves the 3 in place and its
    // gain of 9999 is ignored.
    p.record_success("M1", true, 9999, 2, 40.0, 2000.0, Json::array({"autre"}));
    const Json e = p.entry("M1");
    EXPECT_EQ(e["meilleur_temps"], 40.0);
    EXPECT_EQ(e["gain"], 1500);
    EXPECT_EQ(e["derniere_h"], 1000.0);
    EXPECT_EQ(e["reussites"], 1);
    EXPECT_EQ(e["rejouees"], 1);
    EXPECT_EQ(e["note"], 3);
    EXPECT_EQ(p.unlocks, std::vector<std::string>{"cle"});
}

// --- the engine's section

struct MissionEngineSave : EngineFixture {
    // The steps get the ids a, b and c in order. aller_a finishes by itself within a frame while
    // attendre holds the run, so M01 comes to rest on c, one step past its checkpoint b.
    MissionEngineSave() {
        Json def = mission("M01", {"aller_a", "aller_a", "attendre"});
        def["points_de_reprise"] = {"b"};
        catalogue.add(def);
        catalogue.add(mission("M02", {"aller_a"}));
    }
};

TEST_F(MissionEngineSave, ARunSavedAfterItsCheckpointResumesThereOneFrameAfterTheLoad) {
    ASSERT_TRUE(engine->start("M01", {{"faits", {{"cle", "rouge"}}}}));
    frames(3);
    ASSERT_EQ(engine->current()->step_id(), "c");
    const Json section = engine->to_save();
    // The run stands on c, but the section names b: a load goes back to the last checkpoint
    // passed, with the facts of the run kept.
    EXPECT_EQ(section["en_cours"], Json({{"id", "M01"},
                                         {"etape", "b"},
                                         {"variante_n", 0},
                                         {"rejouer", false},
                                         {"faits", {{"cle", "rouge"}}}}));

    engine::SceneTree tree;
    MissionWorld other;
    auto* loaded = tree.root()->add(std::make_unique<MissionEngine>(registry, catalogue, &other));
    loaded->from_save(section);
    EXPECT_FALSE(loaded->running());
    EXPECT_TRUE(loaded->resume_pending());
    tree.iteration(0.1);
    ASSERT_TRUE(loaded->running());
    EXPECT_EQ(loaded->current()->step_id(), "b");
    EXPECT_EQ(loaded->current()->via, "reprise");
    EXPECT_EQ(text_of(loaded->current()->facts, "cle"), "rouge");
    // The resumed run records its checkpoint and no mission_lancee, so it does not count as a new
    // launch.
    EXPECT_EQ(other.saves, std::vector<std::string>{"point_de_reprise"});
}

TEST_F(MissionEngineSave, ALoadDropsWhatTheCatalogueNoLongerHolds) {
    engine->from_save(Json{{"en_cours", {{"id", "M77"}, {"etape", "a"}}}, {"historique", {{"M77", {{"fois", 1}}}}}});
    EXPECT_FALSE(engine->resume_pending());
    EXPECT_FALSE(engine->resume());
    engine->from_save(Json{{"en_cours", {{"id", "M01"}, {"etape", "zz"}, {"variante_n", "x"}, {"rejouer", 1}}}});
    // An unknown step falls back to the first one, and rejouer given as a number is not taken for
    // true. An unknown mission, as above, leaves nothing to resume.
    ASSERT_TRUE(engine->resume());
    EXPECT_EQ(engine->current()->step_index, 0);
    EXPECT_FALSE(engine->current()->replay);
    // A load during a run abandons it first.
    engine->from_save(Json::object());
    EXPECT_FALSE(engine->running());
    EXPECT_EQ(engine->last(), nullptr);
    EXPECT_EQ(engine->to_save()["en_cours"], Json(nullptr));
}

TEST_F(MissionEngineSave, DiscoveriesPayOnceAndResetForgetsEverything) {
    int made = 0;
    engine->discovery_made.connect([&made](const std::string&, int64_t) { ++made; });
    EXPECT_TRUE(engine->discover("pont", 500));
    EXPECT_FALSE(engine->discover("pont", 500));
    EXPECT_FALSE(engine->discover("", 500));
    EXPECT_EQ(world.paid, 500);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(world.saves, std::vector<std::string>{"decouverte"});
    // M02 runs to its end to fill the history and M01 is left running, so that reset has a record,
    // a discovery and a live run to clear.
    ASSERT_TRUE(engine->start("M02"));
    frames(1);
    ASSERT_TRUE(engine->start("M01"));
    engine->reset();
    EXPECT_FALSE(engine->running());
    EXPECT_TRUE(engine->progress().history.empty());
    EXPECT_TRUE(engine->progress().discoveries.empty());
}

TEST_F(MissionEngineSave, TheSectionGoesThroughTheSaveFile) {
    ASSERT_TRUE(engine->start("M02"));
    frames(1);
    ASSERT_TRUE(engine->discover("pont"));
    engine->progress().grant("cle");
    (void)engine->featured();
    ASSERT_TRUE(engine->start("M01"));
    frames(3);
    const std::filesystem::path path = test_support::scratch_dir("MissionEngineSave_fichier") / "sauvegarde.json";
    const glm::dvec2 start = Lieu::depart_gps();
    const Json data{{"player", {{"lon", start.x}, {"lat", start.y}, {"alt", 0.0}, {"yaw", 0.0}}},
                    {"missions", engine->to_save()}};
    ASSERT_TRUE(SaveGame::write(data, path));
    const Json read = SaveGame::read(path);
    ASSERT_TRUE(read.contains("missions"));

    MissionWorld other;
    MissionEngine loaded(registry, catalogue, &other);
    SaveGame::restore_missions(read, &loaded);
    EXPECT_EQ(loaded.progress().wins("M02"), 1);
    EXPECT_EQ(loaded.progress().unlocks, std::vector<std::string>{"cle"});
    EXPECT_EQ(loaded.progress().discoveries, std::vector<std::string>{"pont"});
    EXPECT_EQ(loaded.progress().offers, engine->progress().offers);
    ASSERT_TRUE(loaded.resume());
    EXPECT_EQ(loaded.current()->step_id(), "b");

    Json old = data;
    old["format"] = SaveGame::FORMAT;
    // The file still carries a missions section, yet for version 2 the reader gives back an empty
    // one and keeps the player.
    old["version"] = 2;
    const std::filesystem::path old_path = path.parent_path() / "ancienne.json";
    testing::LibraryFixture::write_file(old_path, old.dump());
    const Json old_read = SaveGame::read(old_path);
    ASSERT_TRUE(old_read.contains("player"));
    EXPECT_EQ(old_read["missions"], Json::object());
}

}  // namespace
}  // namespace game::missions
