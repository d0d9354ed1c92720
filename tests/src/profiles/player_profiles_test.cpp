/*
 * Checks the store of player profiles, a single Json document that holds the records, the id of
 * the active one and the lock for the parental code. A document comes from empty() or load_data(),
 * create and set_code change it in memory, and nothing reaches the disk until write_data. Loading
 * filters what it reads and leaves the file alone, so a damaged store is dealt with only at the
 * next write. Ids get the closest checks because each one becomes the name of a save file.
 */
#include "src/profiles/player_profiles.h"

#include <gtest/gtest.h>

#include "engine/io/atomic_file.h"
#include "engine/io/hashing.h"
#include "profiles_fixture.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::io::Json;

class PlayerProfilesTest : public ProfilesTest {
protected:
    // Spelled out here and not asked of PlayerProfiles, so a change of the file's name makes the
    // tests fail.
    [[nodiscard]] fs::path store() const { return user_dir() / "profils.json"; }
};

TEST_F(PlayerProfilesTest, CreateCleansTheNameAndNumbersRepeatedIds) {
    Json d = PlayerProfiles::empty();
    // create works in two ways at once: it returns the new record and also adds it to the document
    // passed in.
    const Json first = PlayerProfiles::create(d, "  Léa  ", "enfant");
    EXPECT_EQ(first["prenom"], "Léa");
    EXPECT_EQ(first["id"], "léa");
    EXPECT_EQ(first["type"], "enfant");
    EXPECT_TRUE(is_timestamp(first["cree"].get<std::string>())) << first["cree"];
    EXPECT_EQ(PlayerProfiles::create(d, "Léa", "adulte")["id"], "léa_2");
    // Lowering the case gives "léa" again; with "léa" and "léa_2" both taken, the next free number
    // is 3.
    EXPECT_EQ(PlayerProfiles::create(d, "LÉA", "tout_public")["id"], "léa_3");
    // The profile created last becomes the active one.
    EXPECT_EQ(d["actif"], "léa_3");
    EXPECT_EQ(d["profils"].size(), 3u);
}

TEST_F(PlayerProfilesTest, CreateMakesIdsThatNameOneFile) {
    struct Case {
        std::string prenom, id, stored;
    };
    // The id is the name in lower case, cut to 12 characters, with spaces, tabs and characters
    // that file names may refuse each turned into one underscore: "Jean Baptiste Y" gives
    // "jean_baptiste_y", then "jean_baptist". The displayed name keeps its characters and is cut
    // at 20. An id of ".." is harmless as a name because the extension follows it, giving
    // "...json".
    const std::vector<Case> cases = {
        {"Jean Baptiste Y", "jean_baptist", "Jean Baptiste Y"},                    // 15 characters
        {"Marie-Christine-Anne-Sophie", "marie-christ", "Marie-Christine-Anne"},  // 25 characters
        {"Zoé Ÿvain", "zoé_ÿvain", "Zoé Ÿvain"},
        {"a/b\\c:d?e*f", "a_b_c_d_e_f", "a/b\\c:d?e*f"},
        {"\"|%<>", "_____", "\"|%<>"},
        {"..", "..", ".."},
        {"Tab\tIn", "tab_in", "Tab\tIn"},
        {"ΑΛΕΞ", "αλεξ", "ΑΛΕΞ"},
        {"ԱՐԱՄ", "արամ", "ԱՐԱՄ"},        // Armenian
        {"NGUYỄN Ỳ", "nguyễn_ỳ", "NGUYỄN Ỳ"},  // Latin beyond the first blocks
    };
    for (const Case& c : cases) {
        Json d = PlayerProfiles::empty();
        const Json p = PlayerProfiles::create(d, c.prenom, "tout_public");
        EXPECT_EQ(p["id"], c.id) << c.prenom;
        EXPECT_EQ(p["prenom"], c.stored) << c.prenom;
        // Ids made by create must pass the check that loading applies, or the profile would be
        // dropped the next time the store is read.
        EXPECT_TRUE(PlayerProfiles::valid_id(p["id"].get<std::string>())) << c.prenom;
        const std::optional<fs::path> save = PlayerProfiles::save_path(p["id"].get<std::string>());
        ASSERT_TRUE(save) << c.prenom;
        // A separator left in the id would move the file to another parent folder, which this
        // comparison would show.
        EXPECT_EQ(save->parent_path(), user_dir() / "profils") << c.prenom;
    }
}

TEST_F(PlayerProfilesTest, CreateRefusesEmptyNamesAndUnknownTypes) {
    Json d = PlayerProfiles::empty();
    EXPECT_TRUE(PlayerProfiles::create(d, "    ", "enfant").empty());
    EXPECT_TRUE(PlayerProfiles::create(d, "", "enfant").empty());
    EXPECT_TRUE(PlayerProfiles::create(d, "Paul", "polar").empty());
    // A refusal leaves the document exactly as it was, the active id included.
    EXPECT_EQ(d, PlayerProfiles::empty());
}

TEST_F(PlayerProfilesTest, IdsFromTheFileMustBeOfTheGamesOwnForm) {
    struct Case {
        std::string id;
        bool valid;
    };
    // The accepted form is what create can produce: at most 12 lower-case characters, then
    // possibly a number from 2 up without a leading zero. So "jean_baptist_17" passes, while
    // "jean_baptiste" has 13 characters and "_1" and "_02" are never handed out. Bytes that are
    // not valid UTF-8 are refused too.
    const std::vector<Case> cases = {
        {"lea", true},          {"léa_2", true},          {"jean_baptist", true},
        {"jean_baptist_17", true}, {"joueur", true},      {"..", true},
        {"", false},            {"../../etc/x", false},   {"a/b", false},
        {"a\\b", false},        {"Lea", false},           {"a b", false},
        {"jean_baptiste", false}, {"jean_baptist_1", false}, {"jean_baptist_02", false},
        {"\xff\xfe", false},      {"tab\tx", false},
        {"a:b", false},         {"percent%", false},
        {"արամ", true},         {"ԱՐԱՄ", false},
        {"\xc0\xaf", false},    {"\xed\xa0\x80", false},  // an overlong form, a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(PlayerProfiles::valid_id(c.id), c.valid) << c.id;
    // The explicit length of 5 keeps the zero byte and the "x" after it; without it the string
    // would stop at "nul".
    EXPECT_FALSE(PlayerProfiles::valid_id(std::string("nul\0x", 5)));
    EXPECT_FALSE(PlayerProfiles::save_path("../../etc/x"));
}

TEST_F(PlayerProfilesTest, ParentalCodes) {
    for (const char* code : {"0000", "1234", "0071"}) EXPECT_TRUE(PlayerProfiles::valid_code(code)) << code;
    // "+123", "-123" and " 123" have the right length and would pass a number parser, so each
    // character has to be a digit.
    for (const char* code : {"123", "12345", "12a4", "abcd", "+123", "-123", " 123", "12 3", ""})
        EXPECT_FALSE(PlayerProfiles::valid_code(code)) << code;

    Json d = PlayerProfiles::empty();
    EXPECT_FALSE(PlayerProfiles::has_code(d));
    // Having no code is not the same as having "0000": until one is set, the check fails.
    EXPECT_FALSE(PlayerProfiles::check_code(d, "0000"));
    EXPECT_FALSE(PlayerProfiles::set_code(d, "12a4"));
    EXPECT_FALSE(PlayerProfiles::has_code(d));

    ASSERT_TRUE(PlayerProfiles::set_code(d, "0042"));
    EXPECT_TRUE(PlayerProfiles::has_code(d));
    const std::string salt = d["verrou"]["sel"];
    EXPECT_EQ(salt.size(), 16u);
    EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos) << salt;
    // The lock keeps the salt beside the hash, so a code is checked by hashing salt, colon and
    // code again. With the salt 0011223344556677 the hashed text would be 0011223344556677:0042.
    EXPECT_EQ(d["verrou"]["hache"], engine::io::sha256_hex(salt + ":0042"));
    EXPECT_EQ(d.dump().find("0042"), std::string::npos);
    EXPECT_TRUE(PlayerProfiles::check_code(d, "0042"));
    // Codes are compared as text: the leading zero counts, and a trailing space is not trimmed.
    for (const char* wrong : {"0043", "4200", "042", "0042 "}) EXPECT_FALSE(PlayerProfiles::check_code(d, wrong));

    const Json first_lock = d["verrou"];
    // Setting the same code again draws a new salt, so the hash differs as well.
    ASSERT_TRUE(PlayerProfiles::set_code(d, "0042"));
    EXPECT_NE(d["verrou"]["sel"], first_lock["sel"]);
    EXPECT_NE(d["verrou"]["hache"], first_lock["hache"]);
    // There is one lock only: a new code replaces the old one, which stops working at once.
    ASSERT_TRUE(PlayerProfiles::set_code(d, "9999"));
    EXPECT_FALSE(PlayerProfiles::check_code(d, "0042"));
}

TEST_F(PlayerProfilesTest, StoreRoundTrip) {
    Json d = PlayerProfiles::empty();
    (void)PlayerProfiles::create(d, "Léa", "enfant");
    (void)PlayerProfiles::create(d, "Max", "adulte");
    ASSERT_TRUE(PlayerProfiles::set_code(d, "2468"));
    ASSERT_TRUE(PlayerProfiles::write_data(d));
    // Loading requires this format marker; the tab shows that the file is written indented.
    EXPECT_NE(read_text(store()).find("\n\t\"format\": \"tarvenol-profils\""), std::string::npos);
    EXPECT_FALSE(fs::exists(user_dir() / "profils.json.tmp"));

    const Json back = PlayerProfiles::load_data();
    EXPECT_EQ(back, d);
    // "Max" was created last, and the active id survives the trip through the file.
    EXPECT_EQ(PlayerProfiles::active(back)["prenom"], "Max");
    EXPECT_EQ(PlayerProfiles::find(back, "léa")["type"], "enfant");
    // An id that matches no record gives an empty value and does not throw.
    EXPECT_TRUE(PlayerProfiles::find(back, "personne").empty());
    EXPECT_TRUE(PlayerProfiles::check_code(back, "2468"));
}

TEST_F(PlayerProfilesTest, LoadKeepsOnlyValidRecords) {
    write_file(store(), R"({"format": "tarvenol-profils", "version": 7,
        "profils": [
            {"id": "lea", "prenom": "Léa", "type": "enfant", "cree": "2026-01-02T03:04:05", "extra": 1},
            {"id": "lea", "prenom": "Autre Léa", "type": "adulte"},
            {"id": "../../../pirate", "prenom": "Pirate", "type": "adulte"},
            {"id": "max", "prenom": "   ", "type": "adulte"},
            {"id": "tom", "prenom": "Tom", "type": "polar"},
            {"id": 5, "prenom": "Cinq", "type": "enfant"},
            "texte",
            {"id": "zoe", "prenom": " Zoé ", "type": "tout_public"}
        ],
        "actif": "max",
        "verrou": {"sel": "0011223344556677", "hache": "ab", "autre": 1}})");
    const Json d = PlayerProfiles::load_data();
    // Of the eight entries only "lea" and "zoe" pass. The others repeat an id, have a refused,
    // numeric or missing one, a blank name or an unknown type. Fields that are not part of a
    // record, such as "extra", are dropped from those kept.
    ASSERT_EQ(d["profils"].size(), 2u);
    EXPECT_EQ(d["profils"][0], Json::parse(R"({"id": "lea", "prenom": "Léa", "type": "enfant",
                                                "cree": "2026-01-02T03:04:05"})"));
    // Loading rejects a blank name but does not trim a usable one, unlike create.
    EXPECT_EQ(d["profils"][1]["prenom"], " Zoé ");
    EXPECT_EQ(d["profils"][1]["cree"], "");
    // "max" was dropped above, so the active id is cleared and cannot point at a missing record.
    EXPECT_EQ(d["actif"], "");
    EXPECT_EQ(d["verrou"], Json::parse(R"({"sel": "0011223344556677", "hache": "ab"})"));
    // Dropping single records is silent; the warning is for a file that cannot be read as a store.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PlayerProfilesTest, DamagedStoresLoadEmptyAndStayOnDisk) {
    struct Case {
        std::string text;
        bool warns;
    };
    // A wrong format marker or a root that is not an object makes the whole file unreadable. With
    // the right marker, sections of the wrong type are just replaced by empty ones, without a
    // warning. The last text nests 5000 arrays, which must end as an unreadable file and not as a
    // crash.
    const std::vector<Case> cases = {
        {R"x({"format": "tarvenol-profils", "profils": [{"id": "lea", "prenom": "Léa", "type": "enf)x", true},
        {R"({"format": "tarvenol", "profils": []})", true},
        {R"([1, 2])", true},
        {"", true},
        {R"({"format": "tarvenol-profils", "profils": {"a": 1}, "actif": 3, "verrou": "x"})", false},
        {std::string(5000, '[') + std::string(5000, ']'), true},
    };
    for (const Case& c : cases) {
        write_file(store(), c.text);
        // Cleared for each case, or a warning from the previous one would satisfy the check.
        warnings.clear();
        EXPECT_EQ(PlayerProfiles::load_data(), PlayerProfiles::empty()) << c.text.substr(0, 40);
        EXPECT_EQ(warned("PlayerProfiles : fichier des profils illisible, ignoré (" + store().string() + ")"),
                  c.warns)
            << c.text.substr(0, 40);
        EXPECT_EQ(read_text(store()), c.text);
    }
    // A missing file is the normal state before any profile exists, so it loads empty without a
    // warning.
    fs::remove(store());
    warnings.clear();
    EXPECT_EQ(PlayerProfiles::load_data(), PlayerProfiles::empty());
    EXPECT_TRUE(warnings.empty());
}

// A store cut short still holds what a person could recover: the first write over it keeps
// it aside, says where, and never covers a copy kept aside earlier.
TEST_F(PlayerProfilesTest, ADamagedStoreIsKeptAsideBeforeTheFirstWriteOverIt) {
    Json d = PlayerProfiles::empty();
    (void)PlayerProfiles::create(d, "Léa", "enfant");
    (void)PlayerProfiles::create(d, "Max", "adulte");
    ASSERT_TRUE(PlayerProfiles::set_code(d, "1234"));
    ASSERT_TRUE(PlayerProfiles::write_data(d));
    const std::string whole = read_text(store());
    // Half of the text leaves the outer object unclosed, so it can no longer be parsed.
    const std::string cut = whole.substr(0, whole.size() / 2);
    const fs::path aside = user_dir() / "profils.json.bak";
    const fs::path second = user_dir() / "profils.json.bak.2";

    // The first pass finds "profils.json.bak" free; the second finds it taken and has to move on
    // to ".bak.2".
    for (const fs::path& expected : {aside, second}) {
        SCOPED_TRACE(expected.filename().string());
        write_file(store(), cut);
        Json fresh = PlayerProfiles::load_data();
        EXPECT_EQ(fresh, PlayerProfiles::empty());
        (void)PlayerProfiles::create(fresh, "Zoé", "tout_public");
        // load_data has already warned about the damage; clearing leaves only what write_data
        // says, which is compared in full.
        warnings.clear();
        ASSERT_TRUE(PlayerProfiles::write_data(fresh));
        EXPECT_EQ(warnings, std::vector<std::string>{"PlayerProfiles : fichier des profils illisible gardé de côté : " +
                                                     expected.string()});
        EXPECT_EQ(read_text(expected), cut);
        EXPECT_EQ(PlayerProfiles::load_data()["profils"].size(), 1u);
    }
    EXPECT_EQ(read_text(aside), cut) << "the first copy is still there";

    // A sound store is written over without a copy.
    warnings.clear();
    ASSERT_TRUE(PlayerProfiles::write_data(d));
    EXPECT_TRUE(warnings.empty());
    // The two passes above used ".bak" and ".bak.2", so a needless copy would have landed here.
    EXPECT_FALSE(fs::exists(user_dir() / "profils.json.bak.3"));

    // With no free name left, the damaged store stays and nothing is written.
    for (int n = 3; n <= PlayerProfiles::MAX_ASIDE_COPIES; ++n) {
        // Together with the two copies already there, these fill every name the store may use.
        write_file(user_dir() / ("profils.json.bak." + std::to_string(n)), "x");
    }
    write_file(store(), cut);
    warnings.clear();
    EXPECT_FALSE(PlayerProfiles::write_data(d));
    // Losing the new data is preferred to destroying the only copy of the old.
    EXPECT_EQ(read_text(store()), cut);
    EXPECT_TRUE(warned("plus de nom libre pour le garder de côté"));
}

TEST_F(PlayerProfilesTest, FailedWriteLeavesTheStoreAsItWas) {
    Json d = PlayerProfiles::empty();
    (void)PlayerProfiles::create(d, "Léa", "enfant");
    ASSERT_TRUE(PlayerProfiles::write_data(d));
    const std::string before = read_text(store());

    (void)PlayerProfiles::create(d, "Max", "tout_public");
    // The new text goes to a temporary file that takes the store's place only at the end, so a
    // failure at any of these stages must leave the old text whole.
    for (const auto fault : {engine::io::AtomicWriteFault::midway, engine::io::AtomicWriteFault::sync,
                             engine::io::AtomicWriteFault::rename}) {
        engine::io::set_atomic_write_fault_for_tests(fault);
        EXPECT_FALSE(PlayerProfiles::write_data(d));
        // The fault is global and would otherwise also hit the last write of this test, which must
        // fail for its own reason.
        engine::io::set_atomic_write_fault_for_tests(engine::io::AtomicWriteFault::none);
        EXPECT_EQ(read_text(store()), before);
    }
    EXPECT_TRUE(warned("PlayerProfiles : écriture impossible"));

    // A folder where the temporary file should go: it cannot be opened.
    fs::create_directories(user_dir() / "profils.json.tmp");
    EXPECT_FALSE(PlayerProfiles::write_data(d));
    EXPECT_EQ(read_text(store()), before);
}

TEST_F(PlayerProfilesTest, LegacySaveMovesOnlyIntoAFreeProfile) {
    const fs::path legacy = user_dir() / "sauvegarde.json";
    const fs::path own = user_dir() / "profils" / "lea.json";
    // With no old save to move, the answer is false.
    EXPECT_FALSE(PlayerProfiles::adopt_legacy_save("lea"));

    write_file(legacy, "ancienne");
    write_file(user_dir() / "sauvegarde.json.bak", "sa copie");
    // The "profils" folder does not exist yet, so the move has to create it.
    ASSERT_TRUE(PlayerProfiles::adopt_legacy_save("lea"));
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(read_text(own), "ancienne");
    EXPECT_TRUE(fs::exists(user_dir() / "sauvegarde.json.bak"));

    write_file(legacy, "seconde");
    // The profile has owned a save since the first move; neither file may be overwritten or
    // removed.
    EXPECT_FALSE(PlayerProfiles::adopt_legacy_save("lea"));
    EXPECT_EQ(read_text(legacy), "seconde");
    EXPECT_EQ(read_text(own), "ancienne");

    EXPECT_FALSE(PlayerProfiles::adopt_legacy_save("../evade"));
    // "lea2" is a valid id with no save yet, so the refusal can only come from the second
    // argument.
    EXPECT_FALSE(PlayerProfiles::adopt_legacy_save("lea2", "../dehors.json"));
    EXPECT_TRUE(fs::exists(legacy));
}

TEST(PlayerProfilesTypes, LabelsAndCodeNeeds) {
    EXPECT_EQ(PlayerProfiles::label("enfant"), "Roviz Ozuzoro");
    EXPECT_EQ(PlayerProfiles::label("adulte"), "Adulte");
    EXPECT_EQ(PlayerProfiles::description("tout_public"), "Aventures, défis et courses en ville.");
    // An unknown type gives an empty label, not a default one.
    EXPECT_EQ(PlayerProfiles::label("polar"), "");
    EXPECT_TRUE(PlayerProfiles::needs_code("adulte"));
    EXPECT_FALSE(PlayerProfiles::needs_code("tout_public"));
    EXPECT_FALSE(PlayerProfiles::needs_code("enfant"));
}

}  // namespace
}  // namespace game
