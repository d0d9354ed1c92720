/*
 * Checks the rules behind the phone's grid of tiles without drawing anything: how a JSON table
 * becomes entries, which tiles are shown, which one is preselected and how the selection moves.
 * Entries come from the table reader or from a helper that ties one straight to a node, and fakes
 * play the nodes. A rule in an entry names a method, the fake answers it with a string from its
 * `answers` map, and the rule looks that string up. Tests change a fake between two calls to show
 * that the result follows its current state.
 */
#include "src/ui/phone_apps.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/src/ui/phone_app_fakes.h"
#include "tests/support/log_lines.h"

namespace game {
namespace {

using engine::io::Json;
using test::FakePhoneApp;

// Fills an entry by hand, without the table reader. The id doubles as the name, so a test that
// must tell the two apart sets `nom` itself. `node` may be null, which stands for a tile whose
// node is gone.
PhoneAppEntry visible(const char* id, engine::Node* node) {
    PhoneAppEntry e;
    e.id = id;
    e.nom = id;
    e.has_noeud = true;
    e.node = node;
    return e;
}

TEST(PhoneApps, GridMovesStayInsideWithoutWrapping) {
    // Three tiles: 0 and 1 on the first row, 2 below 0.
    struct Case {
        size_t from;
        int dx, dy;
        size_t to;
    };
    // From 1, down would be index 3, which three tiles do not have, so the selection stays. From
    // 2, left would be index 1 by plain subtraction, but that tile is on the row above, so it
    // stays too.
    const Case cases[] = {{1, 1, 0, 1}, {1, 0, 1, 1}, {0, 0, 1, 2}, {2, 0, -1, 0}, {2, -1, 0, 2},
                          {0, 1, 0, 1}, {1, -1, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {2, 1, 0, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(PhoneApps::move(c.from, 3, 2, c.dx, c.dy), c.to) << c.from << " by " << c.dx << "," << c.dy;
    }
    // An empty grid has no valid index; the expected result is 0.
    EXPECT_EQ(PhoneApps::move(0, 0, 2, 1, 0), 0u);
}

TEST(PhoneApps, TheTableKeepsWholeEntriesAndWarnsOncePerRead) {
    const Json doc = Json::parse(R"({"applis": [
        {"id": "lieux", "nom": "Lieux", "noeud": "PhonePlaces"},
        {"id": "", "nom": "Vide", "noeud": "X"},
        {"id": "sans_nom", "noeud": "X"},
        {"id": "nulle_part", "nom": "Nulle part"},
        "texte",
        {"id": "logement", "nom": "Chez moi", "groupe": "logement", "couleur": "pas une couleur"},
        {"id": "deux", "nom": "Élan", "noeud": "PhoneApp", "groupe": "logement", "couleur": "#FF0000"}]})");
    // Seven items go in and three come out. The four others (empty id, no name, neither "noeud"
    // nor "groupe", not an object) share a single warning, so the whole log holds one line.
    test_support::LogLines log;
    const std::vector<PhoneAppEntry> table = PhoneApps::read_table(doc, "t.json");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(log.count("PhoneApps : entrée ignorée (t.json"), 1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(table[0].lettre, "L");
    EXPECT_TRUE(PhoneApps::opens(table[0]));
    // A group tile never opens; an unreadable colour is grey.
    EXPECT_FALSE(PhoneApps::opens(table[1]));
    // The tolerance leaves room for an 8-bit grey: 128 / 255 is about 0.502.
    EXPECT_NEAR(table[1].couleur.r, 0.5f, 0.01f);
    EXPECT_NEAR(table[1].couleur.g, 0.5f, 0.01f);
    EXPECT_NEAR(table[1].couleur.b, 0.5f, 0.01f);
    // "noeud" decides over "groupe"; the first letter is a whole character.
    EXPECT_TRUE(PhoneApps::opens(table[2]));
    // The letter comes from the name, not from the id "deux". "É" takes two bytes in UTF-8, so
    // cutting after one byte would fail here.
    EXPECT_EQ(table[2].lettre, "É");
    EXPECT_FLOAT_EQ(table[2].couleur.r, 1.0f);
    EXPECT_FLOAT_EQ(table[2].couleur.g, 0.0f);
}

TEST(PhoneApps, AMissingOrUnreadableTableGivesNoTileAndSaysSo) {
    const auto dir = test_support::scratch_dir("phone_apps");
    // Each temporary stream closes at the end of its statement, so the text is on disk before the
    // load. The first file is cut short, the second is valid JSON of the wrong shape, and
    // "absente.json" is not written at all.
    std::ofstream(dir / "cassee.json") << "{\"applis\": [";
    std::ofstream(dir / "liste.json") << "[1, 2]";
    for (const char* name : {"absente.json", "cassee.json", "liste.json"}) {
        test_support::LogLines log;
        EXPECT_TRUE(PhoneApps::load_table((dir / name).string()).empty()) << name;
        EXPECT_EQ(log.count("PhoneApps : table des applis illisible ("), 1) << name;
    }
}

TEST(PhoneApps, TheShippedTableHasTheThreeAppsTheGameOpens) {
    test_support::LogLines log;
    const std::vector<PhoneAppEntry> table = PhoneApps::load_table(std::string(BRUMALINE_DATA_DIR) + "/telephone_applis.json");
    EXPECT_TRUE(log.lines.empty());
    const std::map<std::string, std::string> wanted{{"roulivo", "PhoneApp"}, {"missions", "MissionsApp"}, {"lieux", "PhonePlaces"}};
    int found = 0;
    for (const PhoneAppEntry& e : table) {
        if (const auto it = wanted.find(e.id); it != wanted.end()) {
            EXPECT_EQ(e.noeud, it->second);
            ++found;
        }
    }
    // The loop walks the table, so it cannot notice an app that is absent from it; this count
    // does. Other ids in the table are ignored.
    EXPECT_EQ(found, 3);
}

TEST(PhoneApps, RulesMatchOnlyAnAnswerAmongTheValues) {
    FakePhoneApp app("App");
    app.answers = {{"has_home", "true"}, {"count", "3"}};
    struct Case {
        const char* rule;
        bool matches;
    };
    const Case cases[] = {
        {R"({"methode": "has_home", "valeurs": ["true"]})", true},
        {R"({"methode": "has_home", "valeurs": ["false"]})", false},
        {R"({"methode": "count", "valeurs": ["1", "3"]})", true},
        {R"({"methode": "absente", "valeurs": ["true"]})", false},
        {R"({"methode": "has_home"})", false},
        {R"(["has_home", "true"])", false},
        {R"(null)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PhoneApps::matches(&app, Json::parse(c.rule)), c.matches) << c.rule;
    // This rule matched above, so the null node alone makes the difference.
    EXPECT_FALSE(PhoneApps::matches(nullptr, Json::parse(cases[0].rule)));
}

TEST(PhoneApps, BadgesActiveTilesAndMessages) {
    FakePhoneApp ride("PhoneApp");
    FakePhoneApp plain("Plain");
    test::FakeQueried studio("Studio", "logement");
    studio.answers = {{"rent_due", "true"}, {"inside", "false"}};

    PhoneAppEntry own = visible("roulivo", &ride);
    ride.badge = "Course";
    EXPECT_EQ(PhoneApps::badge_of(own), "Course");
    ride.badge = "";  // its own empty badge wins over the rule
    own.pastille = Json::parse(R"({"methode": "x", "valeurs": ["1"]})");
    // The rule would match now, so the empty result shows that it was not consulted.
    ride.answers = {{"x", "1"}};
    EXPECT_EQ(PhoneApps::badge_of(own), "");

    PhoneAppEntry rent = visible("logement", &studio);
    rent.pastille = Json::parse(R"({"methode": "rent_due", "valeurs": ["true"], "texte": "Loyer"})");
    EXPECT_EQ(PhoneApps::badge_of(rent), "Loyer");
    rent.pastille.erase("texte");
    EXPECT_EQ(PhoneApps::badge_of(rent), "!");
    studio.answers["rent_due"] = "false";
    EXPECT_EQ(PhoneApps::badge_of(rent), "");

    rent.messages = Json::parse(R"({"methode": "inside", "textes": {"true": "Chez vous.", "false": "Rentrez."}})");
    rent.nom = "Chez moi";
    EXPECT_EQ(PhoneApps::message_of(rent), "Rentrez.");
    // An answer with no entry in "textes" falls back to the tile's name, and so does a method that
    // gives no answer, below.
    studio.answers["inside"] = "peut-être";
    EXPECT_EQ(PhoneApps::message_of(rent), "Chez moi");
    studio.answers.erase("inside");
    EXPECT_EQ(PhoneApps::message_of(rent), "Chez moi");

    // The first active tile is preselected; none active gives the first.
    std::vector<PhoneAppEntry> shown{visible("a", &plain), own, visible("c", &plain)};
    EXPECT_EQ(PhoneApps::preselect(shown), 0u);
    ride.active = true;
    EXPECT_EQ(PhoneApps::preselect(shown), 1u);
    EXPECT_TRUE(PhoneApps::active_of(shown[1]));
    EXPECT_FALSE(PhoneApps::active_of(visible("gone", nullptr)));
    EXPECT_EQ(PhoneApps::badge_of(visible("gone", nullptr)), "");
}

TEST(PhoneApps, AvailableKeepsResolvedTilesThatNoRuleHides) {
    const Json doc = Json::parse(R"({"applis": [
        {"id": "a", "nom": "A", "noeud": "A"},
        {"id": "absente", "nom": "B", "noeud": "B"},
        {"id": "c", "nom": "C", "noeud": "C", "masquee_si": {"methode": "has_home", "valeurs": ["false"]}}]})");
    const std::vector<PhoneAppEntry> table = PhoneApps::read_table(doc, "t");
    FakePhoneApp a("A");
    FakePhoneApp c("C");
    c.answers = {{"has_home", "false"}};
    // Null means that no such node exists; entry "absente" is dropped for that reason, not by a
    // rule.
    const auto resolve = [&](const PhoneAppEntry& e) -> engine::Node* {
        if (e.noeud == "A") return &a;
        if (e.noeud == "C") return &c;
        return nullptr;
    };
    std::vector<PhoneAppEntry> shown = PhoneApps::available(table, resolve);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].node.get(), &a);
    // The table is not read again: the hiding rule is asked at each call, so the tile comes back
    // as soon as the answer changes.
    c.answers["has_home"] = "true";
    shown = PhoneApps::available(table, resolve);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].id, "c");
}

}  // namespace
}  // namespace game
