/*
 * Exercises StartupCheck at two levels: problem() must return the exact text for a given state of
 * the data folder, and run() must log that text and, on an automated run, ask the scene tree to
 * quit with its own exit code. User arguments, folder lookup, play zone and log sink are shared by
 * the whole process, so the tests reset what they change before asking again.
 */
#include "src/systems/startup_check.h"

#include <functional>

#include "engine/core/scene_tree.h"
#include "src/systems/play_zone.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Two tiles wide and one high: the bounds are inclusive, so x 100 and 101 with y 200 belong to the
// zone.
constexpr const char* ZONE = R"({"tiles": {"min_x": 100, "min_y": 200, "max_x": 101, "max_y": 200}})";

class StartupCheckTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        PlayZone::clear();
    }
    void TearDown() override {
        PlayZone::clear();
        DataFolderTest::TearDown();
    }
    // One byte is enough as content, because the check goes by the file's name.
    void tile(const std::string& name) const { write(fs::path(StartupCheck::TILES_DIR) / name, "x"); }
};

// Each way a data folder cannot make a city is named; a folder with one prepared tile of its
// zone passes (whether the tile reads is the map's business).
TEST_F(StartupCheckTest, NamesWhatMakesTheDataFolderUnusable) {
    const std::string tiles = (data / StartupCheck::TILES_DIR).string();
    struct Case {
        // `files` fills an emptied data folder; an empty `problem` means that the folder is
        // usable.
        const char* what;
        std::function<void()> files;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"no zone file", [] {}, "zone de jeu sans tuile (" + (data / "zone.json").string() + " absent, illisible ou vide)"},
        {"a zone file cut short", [this] { write("zone.json", R"({"tiles": {"min_x": 1)"); },
         "zone de jeu sans tuile (" + (data / "zone.json").string() + " absent, illisible ou vide)"},
        {"a zone without tiles", [this] { write("zone.json", R"({"tiles": {}})"); },
         "zone de jeu sans tuile (" + (data / "zone.json").string() + " absent, illisible ou vide)"},
        {"no tiles folder", [this] { write("zone.json", ZONE); }, "aucune tuile préparée de la zone de jeu dans " + tiles},
        {"only tiles of another place",
         [this] {
             // None of these names counts: x 102 is past max_x 101, the second differs in its
             // first number, and the last is no tile name.
             write("zone.json", ZONE);
             tile("tile_16_102_200.twm");
             tile("tile_15_100_200.twm");
             tile("notes.txt");
         },
         "aucune tuile préparée de la zone de jeu dans " + tiles},
        {"one tile of the zone",
         [this] {
             write("zone.json", ZONE);
             tile("tile_16_101_200.twm");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Folder and zone both start from nothing, otherwise a zone.json read for the previous
        // case could answer for this one.
        fs::remove_all(data);
        fs::create_directories(data);
        PlayZone::clear();
        c.files();
        EXPECT_EQ(StartupCheck::problem(), c.problem);
    }
    // The lookup is reset after the arguments change, so that the missing folder is the one
    // searched for.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + (data / "absent").string()}));
    engine::os::Folders::reset();
    PlayZone::clear();
    EXPECT_EQ(StartupCheck::problem(), "dossier de données introuvable");
}

// An automated run stops at once with its own code and says what to run; a player's run is
// told the same and goes on.
TEST_F(StartupCheckTest, AnAutomatedRunStopsAtOnceAndAPlayerIsTold) {
    const fs::path absent = data / "absent";
    struct Case {
        // `quits` follows `automated` alone; `scenarios` adds the line on stdout.
        bool automated;
        bool scenarios;
        bool quits;
        std::vector<std::string> stdout_lines;
    };
    const Case cases[] = {
        {true, false, true, {}},
        {true, true, true, {"SCENARIO FAIL démarrage: dossier de données introuvable (générer les données : ./setup.sh)"}},
        {false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.automated ? (c.scenarios ? "scenarios" : "automated") : "player");
        // "--data-dir=" names the one folder searched.
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + absent.string()}));
        engine::os::Folders::reset();
        PlayZone::clear();
        std::vector<std::string> errors;
        std::vector<std::string> reports;
        // Keeps stdout lines apart from the rest, since a run without scenarios must print nothing
        // there. The sink refers to locals of this loop turn, so it is cleared before they go.
        engine::log::set_sink([&](engine::log::Level, bool to_stdout, std::string_view line) {
            (to_stdout ? reports : errors).emplace_back(line);
        });
        engine::SceneTree tree;
        EXPECT_FALSE(StartupCheck::run(tree, c.automated, c.scenarios));
        engine::log::clear_sink();
        EXPECT_EQ(tree.quit_requested(), c.quits);
        if (c.quits) {
            EXPECT_EQ(tree.exit_code(), StartupCheck::EXIT_CODE);
        }
        EXPECT_EQ(reports, c.stdout_lines);
        // The hint is the last three lines; whatever is logged before it is left free.
        ASSERT_GE(errors.size(), 3u);
        const std::vector<std::string> hint(errors.end() - 3, errors.end());
        EXPECT_EQ(hint, StartupCheck::hint("dossier de données introuvable", {absent}));
        EXPECT_EQ(hint[1], "StartupCheck : dossiers de données cherchés : " + absent.string());
        EXPECT_NE(hint[2].find("./setup.sh"), std::string::npos) << hint[2];
    }
    // A usable folder says nothing and stops nothing.
    use_args({});
    PlayZone::clear();
    write("zone.json", ZONE);
    tile("tile_16_100_200.twm");
    logged.clear();
    // The loop replaced and then cleared the sink. Without a new one filling `logged`, the
    // emptiness check below would prove nothing.
    engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { logged.emplace_back(line); });
    engine::SceneTree tree;
    EXPECT_TRUE(StartupCheck::run(tree, true, true));
    EXPECT_FALSE(tree.quit_requested());
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace game
