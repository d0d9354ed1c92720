/*
 * Checks how a save is written to disk, chosen among its copies, validated, brought up to the
 * current version and summed up in one line of text. A write ends with the new save in the main
 * file and the previous one in ".bak"; a read tries the main file, then ".tmp", then ".bak". The
 * file tests place these copies by hand or inject write faults, and recognise the copy they got
 * back by its "place". The validation tests work on values in memory. Both kinds share the
 * warnings gathered by the fixture, which are cleared before a step whose messages are compared
 * exactly.
 */
#include "src/profiles/save_game.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/format.h"
#include "engine/io/atomic_file.h"
#include "profiles_fixture.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::io::Json;

// A usable save text of the given version, with a marker to tell copies apart.
std::string save_text(const std::string& marker, int version = 3, double lon = -1.5536) {
    // The marker is pasted in without escaping, so it must not contain quotes or backslashes.
    // Version and longitude are parameters because changing either one is enough to get the save
    // refused.
    return engine::format(
        R"({"format": "tarvenol", "version": %d, "player": {"lon": %.7f, "lat": 47.2131, "alt": 0, "yaw": 0},
            "place": "%s", "wallet": {"cents": 4200}})",
        version, lon, marker.c_str());
}

// The three paths are the ones SaveGame uses when no path is given, so files put there by a test
// are found by a plain read().
class SaveGameFiles : public ProfilesTest {
protected:
    [[nodiscard]] fs::path main() const { return user_dir() / "sauvegarde.json"; }
    [[nodiscard]] fs::path tmp() const { return user_dir() / "sauvegarde.json.tmp"; }
    [[nodiscard]] fs::path bak() const { return user_dir() / "sauvegarde.json.bak"; }

    // Has no format, version or date: write adds them. The player entry is needed, since a save
    // without a position is refused.
    [[nodiscard]] static Json content(const std::string& marker) {
        return Json{{"player", {{"lon", -1.5536}, {"lat", 47.2131}, {"alt", 0.0}, {"yaw", 0.0}}},
                    {"place", marker}};
    }
    // Gives "" for an empty result as well as for a save with no place, so a refused read can be
    // compared like any other.
    [[nodiscard]] static std::string place_of(const Json& save) {
        return save.is_object() && save.contains("place") ? save["place"].get<std::string>() : "";
    }
};

TEST(SaveGameEnabled, AutomationOptionsTurnSavingOff) {
    struct Case {
        std::vector<std::string> args;
        bool enabled;
    };
    // A longer word is not enough to match "--perf": "--performance" and "--perfect" leave saving
    // on, while "--perf" alone or followed by "=", "-" or "_" turns it off. "--scenarios" does
    // turn it off, though it is longer than "--scenario". The last row shows that one such option
    // among others is sufficient.
    const std::vector<Case> cases = {
        {{}, true},
        {{"--profil=enfant"}, true},
        {{"--performance"}, true},
        {{"--performance", "--quality=ultra"}, true},
        {{"--perfect"}, true},
        {{"--perf"}, false},
        {{"--perf=ab"}, false},
        {{"--perf-vues=4"}, false},
        {{"--perf_ab"}, false},
        {{"--scenario=pont"}, false},
        {{"--scenarios"}, false},
        {{"--capture"}, false},
        {{"--capture-chargement"}, false},
        {{"--quit-after-startup"}, false},
        {{"--quit-after-map"}, false},
        {{"--profil=adulte", "--capture=vues"}, false},
    };
    for (const Case& c : cases) {
        // The empty list needs its own label because back() on an empty vector is undefined.
        EXPECT_EQ(SaveGame::enabled(engine::os::UserArgs(c.args)), c.enabled)
            << (c.args.empty() ? "(none)" : c.args.back());
    }
}

TEST_F(SaveGameFiles, WriteStampsTheFileAndKeepsThePreviousOne) {
    EXPECT_FALSE(SaveGame::exists());
    ASSERT_TRUE(SaveGame::write(content("A")));
    EXPECT_TRUE(SaveGame::exists());
    // The first write has no previous save to keep, so no backup may appear.
    EXPECT_FALSE(fs::exists(bak()));
    const std::string text = read_text(main());
    // rfind with start 0 can match only at the beginning, which makes this a "starts with" test.
    // It fixes the tab indentation and the order of the first three keys.
    EXPECT_EQ(text.rfind("{\n\t\"format\": \"tarvenol\",\n\t\"version\": 3,\n\t\"saved_at\": \"", 0), 0u);
    const Json written = Json::parse(text);
    EXPECT_TRUE(is_timestamp(written["saved_at"].get<std::string>())) << written["saved_at"];

    ASSERT_TRUE(SaveGame::write(content("B")));
    EXPECT_EQ(place_of(Json::parse(read_text(main()))), "B");
    EXPECT_EQ(place_of(Json::parse(read_text(bak()))), "A");
    // After A, B and C the main file holds C and the backup B: one earlier save is kept, and A is
    // gone.
    ASSERT_TRUE(SaveGame::write(content("C")));
    EXPECT_EQ(place_of(Json::parse(read_text(bak()))), "B");
    // The temporary file has been renamed into place, so a successful write leaves none behind.
    EXPECT_FALSE(fs::exists(tmp()));

    // A profile's save goes to a folder that the write makes.
    const fs::path own = user_dir() / "profils" / "lea.json";
    ASSERT_TRUE(SaveGame::write(content("L"), own));
    EXPECT_EQ(place_of(SaveGame::read(own)), "L");
}

TEST_F(SaveGameFiles, ReadFallsBackOnlyWhenTheMainFileIsUnreadable) {
    // For the three files, nullopt means the file does not exist and "" means it exists but is
    // empty. Warnings are compared in order, and "MAIN" in them is replaced by the real path,
    // known only at run time.
    struct Case {
        const char* what;
        std::optional<std::string> p, p_tmp, p_bak;
        std::string expected_place;  // "" for {}
        std::vector<std::string> expected_warnings;
    };
    // Cut off in the middle of a key, as after an interrupted write, so it cannot be parsed.
    const std::string garbage = R"({"format": "tarvenol", "version": 3, "player": {"lo)";
    // The rows fall into two kinds. A main file that is absent, unparsable or not an object lets
    // the read go on to ".tmp" and then ".bak". A main file that parses but is refused for its
    // format, version or position ends the read with {}, even with a good backup beside it. A
    // refused ".tmp" does not stop the search: in the row with longitude -0.9 the backup is still
    // reached.
    const std::vector<Case> cases = {
        {"nothing", std::nullopt, std::nullopt, std::nullopt, "", {}},
        {"main alone", save_text("P"), std::nullopt, std::nullopt, "P", {}},
        {"main with a tmp beside", save_text("P"), save_text("T"), save_text("B"), "P", {}},
        {"main missing, tmp", std::nullopt, save_text("T"), save_text("B"), "T",
         {"SaveGame : sauvegarde reprise de sauvegarde.json.tmp"}},
        {"main missing, backup", std::nullopt, std::nullopt, save_text("B"), "B",
         {"SaveGame : sauvegarde reprise de sauvegarde.json.bak"}},
        {"main damaged, backup", garbage, std::nullopt, save_text("B"), "B",
         {"SaveGame : sauvegarde illisible, ignorée (MAIN)",
          "SaveGame : sauvegarde reprise de sauvegarde.json.bak"}},
        {"main not an object", "[1, 2, 3]", save_text("T"), std::nullopt, "T",
         {"SaveGame : sauvegarde illisible, ignorée (MAIN)",
          "SaveGame : sauvegarde reprise de sauvegarde.json.tmp"}},
        {"main damaged, tmp refused, backup", garbage, save_text("T", 3, -0.9), save_text("B"), "B",
         {"SaveGame : sauvegarde illisible, ignorée (MAIN)",
          "SaveGame : position du joueur absente ou hors de la carte, sauvegarde ignorée",
          "SaveGame : sauvegarde reprise de sauvegarde.json.bak"}},
        {"all damaged", garbage, "", "{", "",
         {"SaveGame : sauvegarde illisible, ignorée (MAIN)", "SaveGame : sauvegarde illisible, ignorée (MAIN.tmp)",
          "SaveGame : sauvegarde illisible, ignorée (MAIN.bak)"}},
        {"other format", R"({"format": "autre", "version": 3})", std::nullopt, save_text("B"), "",
         {"SaveGame : fichier d'un autre format, ignoré"}},
        {"newer version", save_text("P", 4), std::nullopt, save_text("B"), "",
         {"SaveGame : sauvegarde d'une version plus récente du jeu (4), ignorée"}},
        {"version as text", R"({"format": "tarvenol", "version": "3"})", std::nullopt, save_text("B"), "",
         {"SaveGame : version absente, sauvegarde ignorée"}},
        {"version zero", save_text("P", 0), std::nullopt, save_text("B"), "",
         {"SaveGame : sauvegarde trop ancienne (0), ignorée"}},
        {"player off the map", save_text("P", 3, -2.1), std::nullopt, save_text("B"), "",
         {"SaveGame : position du joueur absente ou hors de la carte, sauvegarde ignorée"}},
        {"player of the wrong type", R"({"format": "tarvenol", "version": 3, "player": "ici", "wallet": {"cents": 1}})", std::nullopt,
         save_text("B"), "", {"SaveGame : position du joueur absente ou hors de la carte, sauvegarde ignorée"}},
    };
    for (const Case& c : cases) {
        // The first pair fixes the element type and the braced ones convert to it. Each file is
        // removed before it is perhaps written, so no copy from the previous row remains.
        for (const auto& [path, text] : {std::pair{main(), c.p}, {tmp(), c.p_tmp}, {bak(), c.p_bak}}) {
            fs::remove(path);
            if (text) write_file(path, *text);
        }
        warnings.clear();
        const Json save = SaveGame::read();
        EXPECT_EQ(place_of(save), c.expected_place) << c.what;
        // An empty expected place also demands that the whole result is empty, not merely that it
        // lacks a place.
        EXPECT_EQ(save.empty(), c.expected_place.empty()) << c.what;
        std::vector<std::string> expected;
        for (std::string w : c.expected_warnings) {
            // Only the four letters are replaced, so "MAIN.bak" becomes the full main path
            // followed by ".bak". The loop takes w by value because it is edited here.
            if (const size_t at = w.find("MAIN"); at != std::string::npos) w.replace(at, 4, main().string());
            expected.push_back(w);
        }
        EXPECT_EQ(warnings, expected) << c.what;
        // Reading never rewrites what is on disk.
        if (c.p) {
            EXPECT_EQ(read_text(main()), *c.p) << c.what;
        }
    }
}

TEST_F(SaveGameFiles, KilledWriteLeavesThePreviousSaveReadable) {
    ASSERT_TRUE(SaveGame::write(content("avant")));
    const std::string before = read_text(main());

    // The fault stays set until it is changed, so it is put back to none right after the one write
    // it is meant for; otherwise later writes would fail too.
    engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::midway);
    EXPECT_FALSE(SaveGame::write(content("après")));
    engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::none);
    EXPECT_TRUE(warned("SaveGame : écriture impossible"));
    // Compares the whole text, so not even the date stamp of the previous save may have changed.
    EXPECT_EQ(read_text(main()), before);
    EXPECT_EQ(place_of(SaveGame::read()), "avant");

    // A half-written companion left by a crash is skipped while the main file is good.
    write_file(tmp(), before.substr(0, before.size() / 2));
    EXPECT_EQ(place_of(SaveGame::read()), "avant");

    // When the last rename fails the previous save is already the backup, and is found there.
    fs::remove(tmp());
    engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::rename);
    EXPECT_FALSE(SaveGame::write(content("après")));
    engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::none);
    // A read prefers ".tmp" to ".bak", so getting "avant" also shows that the failed write left no
    // readable ".tmp" holding "après" to be picked up.
    EXPECT_EQ(place_of(SaveGame::read()), "avant");
}

TEST_F(SaveGameFiles, UnwritablePlacesReturnFalse) {
    // A folder sitting at the temporary path keeps the write from creating its file there.
    fs::create_directories(user_dir() / "sauvegarde.json.tmp");
    EXPECT_FALSE(SaveGame::write(content("A")));
    // An empty path is refused by write and gives an empty save on read, rather than falling back
    // to the default file.
    EXPECT_FALSE(SaveGame::write(content("A"), fs::path()));
    EXPECT_TRUE(SaveGame::read(fs::path()).empty());
}

// These tests call validate and migrate directly and need the base fixture mainly for its
// collected warnings.
class SaveGameValidation : public ProfilesTest {};

TEST_F(SaveGameValidation, OlderVersionsAreBroughtUpToDate) {
    // The text carries 4200 cents, yet a version 1 save comes out with 20000: its wallet is
    // replaced by the starting amount. Sections it lacks are added as empty objects.
    const Json v1 = SaveGame::validate(Json::parse(save_text("P", 1)));
    EXPECT_EQ(v1["version"], 3);
    EXPECT_EQ(v1["wallet"], Json::parse(R"({"cents": 20000})"));
    EXPECT_EQ(v1["rides"], Json::object());
    EXPECT_EQ(v1["missions"], Json::object());
    EXPECT_EQ(v1["profil"], Json::object());
    // Replacing the wallet of an old version is a normal step and stays silent, unlike the invalid
    // amount further down.
    EXPECT_TRUE(warnings.empty());

    // The second argument is the version the data comes from. From version 2 the wallet and rides
    // are kept, while missions and profil are emptied even though they hold something here.
    const Json v2 = SaveGame::migrate(Json::parse(R"({"wallet": {"cents": 500.0}, "rides": {"n": 2},
        "missions": {"m": 1}, "profil": {"id": "x"}})"), 2);
    EXPECT_EQ(v2["wallet"]["cents"], 500);
    // Checked apart from the value, because comparing with 500 does not show whether 500.0 was
    // turned into an integer.
    EXPECT_TRUE(v2["wallet"]["cents"].is_number_integer());
    EXPECT_EQ(v2["rides"], Json::parse(R"({"n": 2})"));
    EXPECT_EQ(v2["missions"], Json::object());
    EXPECT_EQ(v2["profil"], Json::object());

    warnings.clear();
    // Data already at version 3 still has its sections checked: a negative amount is replaced by
    // 20000 cents, and the warning quotes the rejected value.
    const Json bad_money = SaveGame::migrate(Json::parse(R"({"wallet": {"cents": -3}})"), 3);
    EXPECT_EQ(bad_money["wallet"], Json::parse(R"({"cents": 20000})"));
    EXPECT_EQ(warnings, std::vector<std::string>{
                            R"(SaveGame : argent absent ou invalide ({"cents":-3}), 200 € rétablis)"});
}

TEST_F(SaveGameValidation, DamagedSectionsAreResetOrDropped) {
    // Each entry has a wrong type or value, to show which ones are reset, which are dropped and
    // which pass through. In "world" the fields are judged one by one; here none passes, so an
    // empty object is left.
    const Json in = Json::parse(R"({
        "wallet": 12, "rides": [], "missions": "x", "profil": null, "logement": 5,
        "cab": "laissé", "aide_touches": 7, "place": 3,
        "world": {"weather": "neige", "weather_state": [1], "time": "9h", "time_speed": true,
                  "date": "2026-06"}})");
    const Json out = SaveGame::migrate(in, 3);
    EXPECT_EQ(out["wallet"], Json::parse(R"({"cents": 20000})"));
    for (const char* key : {"rides", "missions", "profil"}) EXPECT_EQ(out[key], Json::object()) << key;
    // Dropped, not emptied like the sections above: a loader can tell that there is no home entry
    // at all.
    EXPECT_FALSE(out.contains("logement"));
    // This entry and the next two are passed on as they are, whatever their type.
    EXPECT_EQ(out["cab"], "laissé");
    EXPECT_EQ(out["aide_touches"], 7);
    EXPECT_EQ(out["place"], 3);
    EXPECT_EQ(out["world"], Json::object());

    struct WorldCase {
        const char* world;
        const char* expected;
    };
    // A date is kept if it is a text of three parts joined by dashes; the parts need not be
    // digits, so "a-b-c" stays while "2026-06-21-1" goes. A field that fails is removed and its
    // neighbours stay. A world that is not an object becomes an empty one.
    const std::vector<WorldCase> worlds = {
        {R"({"weather": "rain", "time": 9.5, "time_speed": 60, "date": "2026-06-21", "weather_state": {}})",
         R"({"weather": "rain", "time": 9.5, "time_speed": 60, "date": "2026-06-21", "weather_state": {}})"},
        {R"({"weather": "overcast", "date": "a-b-c"})", R"({"weather": "overcast", "date": "a-b-c"})"},
        {R"({"weather": 3, "date": 20260621})", R"({})"},
        {R"({"date": "2026-06-21-1"})", R"({})"},
        {R"("nuit")", R"({})"},
    };
    for (const WorldCase& w : worlds) {
        const Json migrated = SaveGame::migrate(Json{{"world", Json::parse(w.world)}}, 3);
        EXPECT_EQ(migrated["world"], Json::parse(w.expected)) << w.world;
    }
    EXPECT_TRUE(SaveGame::migrate(Json::parse(R"({"logement": {"studio": 1}})"), 3).contains("logement"));
}

TEST_F(SaveGameValidation, PlayerMustStandNearTheStart) {
    struct Case {
        double dlon, dlat;
        bool usable;
    };
    // The limit is half a degree on each axis, itself excluded: 0.49 passes and 0.5 does not. The
    // axes are checked separately, so the area is a square; the corner at -0.49 and 0.49 passes
    // although it lies about 0.69 degrees away.
    const std::vector<Case> cases = {
        {0.0, 0.0, true}, {0.49, 0.0, true}, {-0.49, 0.49, true},
        {0.5, 0.0, false}, {0.0, -0.5, false}, {0.7, 0.0, false},
    };
    for (const Case& c : cases) {
        // Has neither altitude nor yaw: longitude and latitude are enough for a save to be usable.
        const Json save{{"format", "tarvenol"},
                        {"version", 3},
                        {"player", {{"lon", START_LON + c.dlon}, {"lat", START_LAT + c.dlat}}}};
        EXPECT_EQ(!SaveGame::validate(save).empty(), c.usable) << c.dlon << " " << c.dlat;
    }
}

TEST_F(SaveGameValidation, BadCarEntryDropsTheCarOnly) {
    Json save = Json::parse(save_text("P"));
    // Longitude -3.0 is off the map. For the player that would refuse the whole save; for the car
    // it costs only this entry.
    save["vehicle"] = Json{{"lon", -3.0}, {"lat", 47.2}, {"name", "Clio"}};
    const Json off_map = SaveGame::validate(save);
    ASSERT_FALSE(off_map.empty());
    EXPECT_FALSE(off_map.contains("vehicle"));

    save["vehicle"] = "Clio";
    EXPECT_FALSE(SaveGame::validate(save).contains("vehicle"));
    // A null vehicle is left in place, so code reading the entry has to cope with null as well as
    // with no key.
    save["vehicle"] = nullptr;
    EXPECT_TRUE(SaveGame::validate(save).contains("vehicle"));
    save["vehicle"] = Json{{"lon", START_LON}, {"lat", START_LAT}, {"name", "Clio"}};
    EXPECT_EQ(SaveGame::validate(save)["vehicle"]["name"], "Clio");
    EXPECT_TRUE(SaveGame::validate(Json::array()).empty());
}

TEST(SaveGameSummary, PlaceDateAndHour) {
    struct Case {
        const char* save;
        std::string expected;
    };
    // The hour is cut, not rounded: 23.999 is 23 h and 59.94 minutes and gives "23 h 59". Months
    // are held within 1 to 12, so 13 reads as décembre and 00 as janvier. An hour is shown only
    // along with a date, hence the empty result for a time on its own.
    const std::vector<Case> cases = {
        {R"({"place": "Zazou", "world": {"date": "2026-06-21", "time": 9.75}})", "Zazou · 21 juin 2026, 9 h 45"},
        {R"({"world": {"date": "2026-02-03"}})", "3 février 2026"},
        {R"({"place": "Gare de Nantes"})", "Gare de Nantes"},
        {R"({"place": "", "world": {"time": 9.75}})", ""},
        {R"({"world": {"date": "2025-13-01", "time": 23.999}})", "1 décembre 2025, 23 h 59"},
        {R"({"world": {"date": "2025-00-09", "time": 0}})", "9 janvier 2025, 0 h 00"},
        {R"({})", ""},
        {R"([])", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveGame::summary(Json::parse(c.save)), c.expected) << c.save;
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST_F(SaveGameFiles, ASaveThatWouldBeRefusedIsNeverWritten) {
    // Two good writes put different saves in the main file and the backup, so the test can see
    // that neither was touched.
    ASSERT_TRUE(SaveGame::write(content("bonne")));
    ASSERT_TRUE(SaveGame::write(content("meilleure")));
    Json broken = content("cassée");
    // Without a player the save would be refused when read back, so write has to turn it down
    // before it moves any file.
    broken.erase("player");
    EXPECT_FALSE(SaveGame::write(broken));
    EXPECT_EQ(place_of(SaveGame::read()), "meilleure");
    EXPECT_EQ(place_of(Json::parse(read_text(bak()))), "bonne") << "the backup is not pushed out";
}

TEST_F(SaveGameFiles, TheNewestSaveLeftAsTmpByACrashSurvivesAFailedWrite) {
    ASSERT_TRUE(SaveGame::write(content("ancienne")));
    ASSERT_TRUE(SaveGame::write(content("récente")));
    // A crash between the two renames of a write leaves the newest save only as ".tmp".
    fs::rename(main(), tmp());
    ASSERT_EQ(place_of(SaveGame::read()), "récente");
    // The newest save now exists only under the temporary name, which a write uses for its own
    // file. If the failing write put its half text there, the read would fall back to "ancienne".
    engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::midway);
    EXPECT_FALSE(SaveGame::write(content("perdue")));
    engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::none);
    EXPECT_EQ(place_of(SaveGame::read()), "récente");
}

}  // namespace
}  // namespace game
